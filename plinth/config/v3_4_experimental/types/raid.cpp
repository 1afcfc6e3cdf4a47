/*
 * Checks a RAID array's level, spare count and device paths, and lists the level spellings that
 * are accepted. Two tables of spellings drive both the list and the check, so a spelling added to
 * either table reaches both. The array check reports on the level and on a missing device list,
 * while device paths are checked one at a time by the tag of their string type.
 */
#include "plinth/config/v3_4_experimental/types/raid.hpp"

#include "plinth/config/shared/errors/errors.hpp"
#include "plinth/config/util/path.hpp"
#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"

namespace sorrel::plinth::v3_4_experimental {

using errors::Err;

namespace {

// Levels without redundancy, in every spelling the array tool takes: they
// have no use for spare devices.
constexpr std::string_view kStripedLevels[] = {"linear", "raid0", "0", "stripe"};
// These pass with whatever spare count is given. Moved to the table above, a spelling would have
// its nonzero spares refused.
constexpr std::string_view kRedundantLevels[] = {"raid1", "1",     "mirror", "raid4",  "4", "raid5",
                                                 "5",     "raid6", "6",      "raid10", "10"};

// The match is exact, case included: "raid1" is found, "RAID1" is not.
bool OneOf(std::string_view level, std::span<const std::string_view> levels) {
  for (std::string_view l : levels) {
    if (l == level) return true;
  }
  return false;
}

}  // namespace

record::Accepted AcceptedRaidLevels(const record::Rules*) {
  record::Accepted a;
  a.values.assign(std::begin(kStripedLevels), std::end(kStripedLevels));
  a.values.insert(a.values.end(), std::begin(kRedundantLevels), std::end(kRedundantLevels));
  return a;
}

Status validateRaidLevel(std::string_view level, const std::optional<int64_t>& spares) {
  if (OneOf(level, kStripedLevels)) {
    // Unset counts as 0, and a negative count is refused like a positive one: "raid0" with -1
    // fails here.
    if (spares.value_or(0) != 0) return Err(errors::ErrRaidSparesUnsupported);
    return std::nullopt;
  }
  if (OneOf(level, kRedundantLevels)) return std::nullopt;
  return Err(errors::ErrRaidLevelUnrecognized);
}

Report DeviceTag::Validate(std::string_view device, const ContextPath& path) {
  Report r;
  r.AddOnError(path, util::validatePath(device));
  return r;
}

// The checks do not stop at the first finding: an array with neither level nor devices gets two,
// the level's first.
Report validateRaid(const ContextPath& path, std::optional<std::string_view> level,
                    const std::optional<int64_t>& spares, bool has_devices) {
  Report r;
  if (!level) {
    r.AddOnError(path.Append("level"), Err(errors::ErrRaidLevelRequired));
  } else {
    r.AddOnError(path.Append("level"), validateRaidLevel(*level, spares));
  }
  if (!has_devices) r.AddOnError(path.Append("devices"), Err(errors::ErrRaidDevicesRequired));
  return r;
}

}  // namespace sorrel::plinth::v3_4_experimental
