// The `skua` variant, version 1.2.0: the base config of base version 0.3,
// translated to a Plinth config of spec version 3.2.0. It has no section of
// its own: a `boot_device` here is an unused key.
//
//   common::BytesResult r = ToPlinth3_2Bytes(common::Source{yaml}, options);
#pragma once

#include "base/v0_3/schema.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_2/types/config.hpp"

namespace sorrel::config::skua::v1_2 {

struct Config : base::v0_3::Config {
  // The base translation, unchanged.
  util::Unvalidated<plinth::v3_2::Config> ToPlinth3_2Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<plinth::v3_2::Config> ToPlinth3_2(const common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(base::v0_3::Config))
SORREL_OPERATIONS(Config, plinth::v3_2::ValidationRules, SORREL_OPERATION(ToPlinth3_2Unvalidated),
                  SORREL_OPERATION(ToPlinth3_2))

// The translator registered for skua 1.2.0.
common::BytesResult ToPlinth3_2Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options);

}  // namespace sorrel::config::skua::v1_2
