// The `heron` variant, version 0.1.0: the `skua` 1.3.0 document under a
// key of its own. It adds nothing and translates exactly as skua 1.3.0, to
// a Plinth config of spec version 3.2.0.
//
//   common::BytesResult r = ToPlinth3_2Bytes(common::Source{yaml}, options);
#pragma once

#include "config/common/common.hpp"
#include "config/skua/v1_3/skua.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_2/types/config.hpp"

namespace sorrel::config::heron::v0_1 {

struct Config : skua::v1_3::Config {
  // skua 1.3.0's translation, unchanged.
  util::Unvalidated<plinth::v3_2::Config> ToPlinth3_2Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<plinth::v3_2::Config> ToPlinth3_2(const common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(skua::v1_3::Config))
SORREL_OPERATIONS(Config, plinth::v3_2::ValidationRules, SORREL_OPERATION(ToPlinth3_2Unvalidated),
                  SORREL_OPERATION(ToPlinth3_2))

// The translator registered for heron 0.1.0.
common::BytesResult ToPlinth3_2Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options);

}  // namespace sorrel::config::heron::v0_1
