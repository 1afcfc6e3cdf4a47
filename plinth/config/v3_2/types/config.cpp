#include "plinth/config/v3_2/types/config.hpp"

#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"

namespace sorrel::plinth::v3_2 {

namespace checks = v3_4_experimental;

const util::Rules& ValidationRules() {
  static const util::Rules rules = util::Amend(v3_3::ValidationRules(), [](util::Rules& r) {
    r.SpecVersion = SpecVersion;
    r.FilesystemFormats = {"xfs", "ext4", "swap", "vfat", "btrfs"};
    r.LinkTargetRequired = false;
    r.ClevisPinRequired = false;
  });
  return rules;
}

Report Custom::Validate(const ContextPath& path, const util::Rules& rules) const {
  return checks::validateCustomClevis(path, Pin, Config, NeedsNetwork.value_or(false),
                                      rules.ClevisPinRequired);
}

Report Luks::Validate(const ContextPath& path, const util::Rules& rules) const {
  // Any custom record, whatever it holds, is the whole unlocking policy here.
  const bool conflict = Clevis && Clevis->Custom && checks::HasStandardUnlock(*Clevis);
  return checks::validateLuks(path, {Device, KeyFile.Source, Label, Name, conflict}, rules.URLs);
}

Report Link::Validate(const ContextPath& path) const {
  return checks::ValidateNode(path, *this, std::nullopt);
}

Report Raid::Validate(const ContextPath& path) const {
  return checks::validateRaid(path, std::string_view(Level), Spares, !Devices.empty());
}

}  // namespace sorrel::plinth::v3_2
