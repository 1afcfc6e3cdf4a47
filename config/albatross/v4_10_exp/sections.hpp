// The two sections a cluster document adds to the operating-system one:
// `metadata`, which names the MachineConfig and carries its labels, and
// `albatross`, the settings the cluster applies outside the Plinth config.
// Both are checked by the source walk, after the sections they follow.
#pragma once

#include <optional>
#include <string>

#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "record/record.hpp"

namespace sorrel::config::albatross::v4_10_exp {

using context::ContextPath;
using context::Report;

struct Metadata {
  record::Text Name;
  record::StringMap Labels;

  // A resource needs a name, and the role label to say which machines it
  // applies to (any value, even the empty one, names a role).
  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Metadata);
};
SORREL_DESCRIBE(
    Metadata, SORREL_YAML(Name, "name", "Name of the MachineConfig resource (required)"),
    SORREL_YAML(Labels, "labels",
                "Labels of the resource; the role label, naming the machines' role, is required"))

// The kernel types a machine may ask for.
record::Accepted AcceptedKernelTypes(const record::Rules* rules);

struct Albatross {
  record::List<record::Text> KernelArguments;
  record::List<record::Text> Extensions;
  std::optional<bool> FIPS;
  record::Optional<record::Text> KernelType;  // "default", "realtime", or empty

  Report Validate(const ContextPath& path) const;
  SORREL_RECORD(Albatross);
};
SORREL_DESCRIBE(
    Albatross,
    SORREL_YAML(KernelArguments, "kernel_arguments",
                "Kernel arguments the cluster sets on the machine"),
    SORREL_YAML(Extensions, "extensions", "Operating-system extensions the cluster installs"),
    SORREL_YAML(FIPS, "fips", "Run the machine in FIPS mode; encrypted volumes get a FIPS cipher"),
    SORREL_YAML(KernelType, "kernel_type", "Kernel the machine runs: default, realtime, or empty",
                AcceptedKernelTypes))

}  // namespace sorrel::config::albatross::v4_10_exp
