// The `skua` variant, version 1.5.0-experimental: one machine of the
// operating system we provision. Its document is the base config of base
// version 0.5-experimental plus `boot_device`, and translates to a Plinth
// config of spec version 3.4.0-experimental.
//
//   common::BytesResult r = ToPlinth3_4Bytes(common::Source{yaml}, options);
#pragma once

#include "base/v0_5_exp/schema.hpp"
#include "config/common/common.hpp"
#include "config/skua/v1_5_exp/boot_device.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"

namespace sorrel::config::skua::v1_5_exp {

struct Config : base::v0_5_exp::Config {
  v1_5_exp::BootDevice BootDevice;

  // The base translation, then the boot device expanded under it.
  util::Unvalidated<plinth::v3_4_experimental::Config> ToPlinth3_4Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<plinth::v3_4_experimental::Config> ToPlinth3_4(
      const common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(
    Config, SORREL_EMBED(base::v0_5_exp::Config),
    SORREL_YAML(BootDevice, "boot_device",
                "An encrypted root filesystem and a mirrored boot disk, laid out as storage"))
SORREL_OPERATIONS(Config, plinth::v3_4_experimental::ValidationRules,
                  SORREL_OPERATION(ToPlinth3_4Unvalidated), SORREL_OPERATION(ToPlinth3_4))

// The translator registered for skua 1.5.0-experimental.
common::BytesResult ToPlinth3_4Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options);

}  // namespace sorrel::config::skua::v1_5_exp
