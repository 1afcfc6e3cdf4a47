// The `albatross` variant, version 4.9.0: version 4.8.0 under another name.
// Its record is 4.8.0's, and its operations run 4.8.0's.
//
//   common::BytesResult r = ToConfigBytes(common::Source{yaml}, options);
#pragma once

#include "config/albatross/v4_8/albatross.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_2/types/config.hpp"

namespace sorrel::config::albatross::v4_9 {

using v4_8::MachineConfig;

struct Config : v4_8::Config {
  util::Unvalidated<MachineConfig> ToMachineConfig4_9Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<MachineConfig> ToMachineConfig4_9(const common::TranslateOptions& options) const;
  util::Unvalidated<plinth::v3_2::Config> ToPlinth3_2Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<plinth::v3_2::Config> ToPlinth3_2(const common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(v4_8::Config))
SORREL_OPERATIONS(Config, plinth::v3_2::ValidationRules,
                  SORREL_OPERATION(ToMachineConfig4_9Unvalidated),
                  SORREL_OPERATION(ToMachineConfig4_9), SORREL_OPERATION(ToPlinth3_2Unvalidated),
                  SORREL_OPERATION(ToPlinth3_2))

// The translator registered for albatross 4.9.0.
common::BytesResult ToConfigBytes(const common::Source& input,
                                  const common::TranslateBytesOptions& options);

}  // namespace sorrel::config::albatross::v4_9
