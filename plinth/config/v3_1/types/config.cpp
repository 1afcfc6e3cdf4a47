/*
 * Derives the 3.1.0 rules from the 3.2.0 ones and passes each partition or disk to the shared
 * checks as extracted facts, so those checks never depend on this version's record types.
 */
#include "plinth/config/v3_1/types/config.hpp"

#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"

namespace sorrel::plinth::v3_1 {

namespace checks = v3_4_experimental;

const util::Rules& ValidationRules() {
  static const util::Rules rules = util::Amend(v3_2::ValidationRules(), [](util::Rules& r) {
    r.SpecVersion = SpecVersion;
    r.URLs.AcceptGS = false;
  });
  return rules;
}

Report Partition::Validate(const ContextPath& path) const {
  return checks::validatePartition(path, checks::PartitionFactsOf(*this));
}

Report Disk::Validate(const ContextPath& path) const {
  return checks::validateDisk(path, Device, checks::PartitionTableFacts(Partitions));
}

}  // namespace sorrel::plinth::v3_1
