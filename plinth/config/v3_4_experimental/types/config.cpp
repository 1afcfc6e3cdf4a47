#include "plinth/config/v3_4_experimental/types/config.hpp"

namespace sorrel::plinth::v3_4_experimental {

const util::Rules& ValidationRules() {
  static const util::Rules rules = [] {
    util::Rules r;
    r.SpecVersion = SpecVersion;
    r.URLs.AcceptGS = true;
    r.Hashes.AcceptSHA256 = true;
    r.FilesystemFormats = {"xfs", "ext4", "none", "swap", "vfat", "btrfs"};
    return r;
  }();
  return rules;
}

Report Plinth::Validate(const ContextPath&, const util::Rules&) const { return {}; }
Report PlinthConfig::Validate(const ContextPath&, const util::Rules&) const { return {}; }
Report Proxy::Validate(const ContextPath&) const { return {}; }
Report TLS::Validate(const ContextPath&, const util::Rules&) const { return {}; }

}  // namespace sorrel::plinth::v3_4_experimental
