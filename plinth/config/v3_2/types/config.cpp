/*
 * Builds the 3.2.0 rules by amending the 3.3.0 ones, and validates custom pins and links, whose
 * records this version declares itself, through the shared checks.
 */
#include "plinth/config/v3_2/types/config.hpp"

#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"

namespace sorrel::plinth::v3_2 {

namespace checks = v3_4_experimental;

const util::Rules& ValidationRules() {
  static const util::Rules rules = util::Amend(v3_3::ValidationRules(), [](util::Rules& r) {
    r.SpecVersion = SpecVersion;
    // Replaces the whole list; compared with the inherited one, only "none" is gone.
    r.FilesystemFormats = {"xfs", "ext4", "swap", "vfat", "btrfs"};
    r.LinkTargetRequired = false;
    r.ClevisPinRequired = false;
  });
  return rules;
}

Report Custom::Validate(const ContextPath& path, const util::Rules& rules) const {
  // An absent needsNetwork counts as false.
  return checks::validateCustomClevis(path, Pin, Config, NeedsNetwork.value_or(false),
                                      rules.ClevisPinRequired);
}

Report Link::Validate(const ContextPath& path) const {
  return checks::ValidateNode(path, *this, std::nullopt);
}

}  // namespace sorrel::plinth::v3_2
