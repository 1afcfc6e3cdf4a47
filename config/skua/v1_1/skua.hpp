// The `skua` variant, version 1.1.0: the base config of base version 0.2,
// translated to a Plinth config of spec version 3.1.0. It has no section of
// its own: a `boot_device` here is an unused key.
//
//   common::BytesResult r = ToPlinth3_1Bytes(common::Source{yaml}, options);
#pragma once

#include "base/v0_2/schema.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_1/types/config.hpp"

namespace sorrel::config::skua::v1_1 {

struct Config : base::v0_2::Config {
  // The base translation, unchanged.
  util::Unvalidated<plinth::v3_1::Config> ToPlinth3_1Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<plinth::v3_1::Config> ToPlinth3_1(const common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(base::v0_2::Config))
SORREL_OPERATIONS(Config, plinth::v3_1::ValidationRules, SORREL_OPERATION(ToPlinth3_1Unvalidated),
                  SORREL_OPERATION(ToPlinth3_1))

// The translator registered for skua 1.1.0.
common::BytesResult ToPlinth3_1Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options);

}  // namespace sorrel::config::skua::v1_1
