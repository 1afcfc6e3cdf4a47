// The `albatross` variant, version 4.10.0-experimental: a machine of a
// container cluster. Its document is the `skua` 1.5.0-experimental document
// plus `metadata` and `albatross`, and it translates to a MachineConfig
// resource holding a Plinth config of spec version 3.4.0-experimental,
// written as YAML; in raw mode, to the bare Plinth config as JSON.
//
//   common::BytesResult r = ToConfigBytes(common::Source{yaml}, options);
#pragma once

#include "config/albatross/v4_10_exp/result/machine_config.hpp"
#include "config/albatross/v4_10_exp/sections.hpp"
#include "config/common/common.hpp"
#include "config/skua/v1_5_exp/skua.hpp"
#include "config/util/operations.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"

namespace sorrel::config::albatross::v4_10_exp {

using MachineConfig = result::MachineConfig<plinth::v3_4_experimental::Config>;

struct Config : skua::v1_5_exp::Config {
  v4_10_exp::Metadata Metadata;
  v4_10_exp::Albatross Albatross;

  util::Unvalidated<MachineConfig> ToMachineConfig4_10Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<MachineConfig> ToMachineConfig4_10(const common::TranslateOptions& options) const;
  // Raw mode: the Plinth config inside the resource, everything above
  // included (the support checks, the FIPS cipher, no compression).
  util::Unvalidated<plinth::v3_4_experimental::Config> ToPlinth3_4Unvalidated(
      const common::TranslateOptions& options) const;
  util::Validated<plinth::v3_4_experimental::Config> ToPlinth3_4(
      const common::TranslateOptions& options) const;
  SORREL_RECORD(Config);
};
SORREL_DESCRIBE(Config, SORREL_EMBED(skua::v1_5_exp::Config),
                SORREL_YAML(Metadata, "metadata", "Name and labels of the MachineConfig resource"),
                SORREL_YAML(Albatross, "albatross",
                            "Settings the cluster applies outside the Plinth config"))
SORREL_OPERATIONS(Config, plinth::v3_4_experimental::ValidationRules,
                  SORREL_OPERATION(ToMachineConfig4_10Unvalidated),
                  SORREL_OPERATION(ToMachineConfig4_10), SORREL_OPERATION(ToPlinth3_4Unvalidated),
                  SORREL_OPERATION(ToPlinth3_4))

// The translator registered for albatross 4.10.0-experimental.
common::BytesResult ToConfigBytes(const common::Source& input,
                                  const common::TranslateBytesOptions& options);

}  // namespace sorrel::config::albatross::v4_10_exp
