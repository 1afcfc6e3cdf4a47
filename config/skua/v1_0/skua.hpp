// The `skua` variant, version 1.0.0: the base config of base version 0.1,
// translated to a Plinth config of spec version 3.0.0. It has no section of
// its own: a `boot_device` here is an unused key.
//
//   common::BytesResult r = ToPlinth3_0Bytes(common::Source{yaml}, options);
#pragma once

#include "base/v0_1/schema.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_0/types/config.hpp"

namespace sorrel::config::skua::v1_0 {

struct Config : base::v0_1::Config {
  // The base translation, unchanged.
  util::Unvalidated<plinth::v3_0::Config> ToPlinth3_0Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<plinth::v3_0::Config> ToPlinth3_0(const common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(base::v0_1::Config))
SORREL_OPERATIONS(Config, plinth::v3_0::ValidationRules, SORREL_OPERATION(ToPlinth3_0Unvalidated),
                  SORREL_OPERATION(ToPlinth3_0))

// The translator registered for skua 1.0.0.
common::BytesResult ToPlinth3_0Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options);

}  // namespace sorrel::config::skua::v1_0
