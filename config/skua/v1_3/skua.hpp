// The `skua` variant, version 1.3.0: the base config of base version 0.3
// plus `boot_device`, translated to a Plinth config of spec version 3.2.0.
// The boot device is that of the newest version, expanded into this
// version's output records.
//
//   common::BytesResult r = ToPlinth3_2Bytes(common::Source{yaml}, options);
#pragma once

#include "base/v0_3/schema.hpp"
#include "config/common/common.hpp"
#include "config/skua/v1_5_exp/boot_device.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_2/types/config.hpp"

namespace sorrel::config::skua::v1_3 {

using v1_5_exp::BootDevice;

struct Config : base::v0_3::Config {
  v1_3::BootDevice BootDevice;

  // The base translation, then the boot device expanded under it.
  util::Unvalidated<plinth::v3_2::Config> ToPlinth3_2Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<plinth::v3_2::Config> ToPlinth3_2(const common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(base::v0_3::Config), SORREL_YAML(BootDevice, "boot_device"))
SORREL_OPERATIONS(Config, plinth::v3_2::ValidationRules, SORREL_OPERATION(ToPlinth3_2Unvalidated),
                  SORREL_OPERATION(ToPlinth3_2))

// The translator registered for skua 1.3.0.
common::BytesResult ToPlinth3_2Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options);

}  // namespace sorrel::config::skua::v1_3
