// The resource the cluster's machine-configuration agent reads: a
// MachineConfig whose `spec.config` is the machine's Plinth config, next to
// the settings the cluster applies itself. Every version of the variant
// writes these records; only the Plinth config they hold is of the
// version's own spec version, so they take it as a parameter.
//
//   MachineConfig<plinth::v3_4_experimental::Config> mc;
//   mc.ApiVersion = common::kMachineConfigApiVersion;
//   mc.Kind = "MachineConfig";
//   mc.Spec.Config.Plinth.Version = plinth::v3_4_experimental::SpecVersion.String();
//
// Written as JSON by the encoder, in field order, and from there as YAML.
#pragma once

#include <optional>
#include <string>

#include "record/record.hpp"

namespace sorrel::config::albatross::v4_10_exp::result {

struct Metadata {
  record::Text Name;
  record::StringMap Labels;  // written in byte order of the keys
  SORREL_RECORD(Metadata);
};
SORREL_DESCRIBE(Metadata, SORREL_JSON(Name, "name"), SORREL_JSON(Labels, "labels,omitempty"))

template <typename PlinthConfig>
struct Spec {
  PlinthConfig Config;
  record::List<record::Text> KernelArguments;
  record::List<record::Text> Extensions;
  std::optional<bool> FIPS;
  record::Optional<record::Text> KernelType;
  SORREL_RECORD(Spec);
};
template <typename PlinthConfig>
SORREL_DESCRIBE(Spec<PlinthConfig>, SORREL_JSON(Config, "config"),
                SORREL_JSON(KernelArguments, "kernelArguments,omitempty"),
                SORREL_JSON(Extensions, "extensions,omitempty"),
                SORREL_JSON(FIPS, "fips,omitempty"),
                SORREL_JSON(KernelType, "kernelType,omitempty"))

template <typename PlinthConfig>
struct MachineConfig {
  record::Text ApiVersion;
  record::Text Kind;
  result::Metadata Metadata;
  result::Spec<PlinthConfig> Spec;
  SORREL_RECORD(MachineConfig);
};
template <typename PlinthConfig>
SORREL_DESCRIBE(MachineConfig<PlinthConfig>, SORREL_JSON(ApiVersion, "apiVersion"),
                SORREL_JSON(Kind, "kind"), SORREL_JSON(Metadata, "metadata"),
                SORREL_JSON(Spec, "spec"))

}  // namespace sorrel::config::albatross::v4_10_exp::result
