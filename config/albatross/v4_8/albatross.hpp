// The `albatross` variant, version 4.8.0: a machine of a container cluster
// whose agent knows Plinth spec version 3.2.0. Its document is the `skua`
// 1.3.0 document plus the `metadata` and `albatross` sections of the newest
// version, and it translates as the newest version does, to a MachineConfig
// resource holding a Plinth config of spec version 3.2.0 (in raw mode, the
// bare Plinth config). Its agent makes fewer support checks: it knows
// neither the filesystem format "none" nor kernel arguments in the Plinth
// config. Version 4.9.0 is this version under another name.
//
//   common::BytesResult r = ToConfigBytes(common::Source{yaml}, options);
#pragma once

#include "config/albatross/v4_10_exp/albatross.hpp"
#include "config/common/common.hpp"
#include "config/skua/v1_3/skua.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_2/types/config.hpp"

namespace sorrel::config::albatross::v4_8 {

using v4_10_exp::Albatross;
using v4_10_exp::Metadata;
using MachineConfig = v4_10_exp::result::MachineConfig<plinth::v3_2::Config>;

struct Config : skua::v1_3::Config {
  v4_8::Metadata Metadata;
  v4_8::Albatross Albatross;

  util::Unvalidated<MachineConfig> ToMachineConfig4_8Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<MachineConfig> ToMachineConfig4_8(const common::TranslateOptions& options) const;
  // Raw mode: the Plinth config inside the resource.
  util::Unvalidated<plinth::v3_2::Config> ToPlinth3_2Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<plinth::v3_2::Config> ToPlinth3_2(const common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(skua::v1_3::Config), SORREL_YAML(Metadata, "metadata"),
                SORREL_YAML(Albatross, "albatross"))
SORREL_OPERATIONS(Config, plinth::v3_2::ValidationRules,
                  SORREL_OPERATION(ToMachineConfig4_8Unvalidated),
                  SORREL_OPERATION(ToMachineConfig4_8), SORREL_OPERATION(ToPlinth3_2Unvalidated),
                  SORREL_OPERATION(ToPlinth3_2))

// The translator registered for albatross 4.8.0.
common::BytesResult ToConfigBytes(const common::Source& input,
                                  const common::TranslateBytesOptions& options);

}  // namespace sorrel::config::albatross::v4_8
