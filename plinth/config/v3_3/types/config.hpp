// The Plinth config of spec version 3.3.0: every record is the
// 3.4.0-experimental one; only the version and its rules differ.
#pragma once

#include "plinth/config/util/rules.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"
#include "semver/semver.hpp"

namespace sorrel::plinth::v3_3 {

namespace newer = v3_4_experimental;
using context::ContextPath;
using context::Report;

using newer::Clevis;
using newer::ClevisCustom;
using newer::Config;
using newer::Device;
using newer::Directory;
using newer::DirectoryEmbedded1;
using newer::Disk;
using newer::Dropin;
using newer::File;
using newer::FileEmbedded1;
using newer::Filesystem;
using newer::FilesystemOption;
using newer::Group;
using newer::HTTPHeader;
using newer::HTTPHeaders;
using newer::KernelArgument;
using newer::KernelArguments;
using newer::Link;
using newer::LinkEmbedded1;
using newer::Luks;
using newer::LuksOption;
using newer::MountOption;
using newer::Node;
using newer::NodeGroup;
using newer::NodeUser;
using newer::NoProxyItem;
using newer::Partition;
using newer::Passwd;
using newer::PasswdGroup;
using newer::PasswdUser;
using newer::Plinth;
using newer::PlinthConfig;
using newer::Proxy;
using newer::Raid;
using newer::RaidOption;
using newer::Resource;
using newer::Security;
using newer::SSHAuthorizedKey;
using newer::Storage;
using newer::Systemd;
using newer::Tang;
using newer::Timeouts;
using newer::TLS;
using newer::Unit;
using newer::Verification;

inline const semver::Version SpecVersion{3, 3, 0, "", ""};
const util::Rules& ValidationRules();

}  // namespace sorrel::plinth::v3_3
