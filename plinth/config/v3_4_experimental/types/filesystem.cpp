/*
 * Checks a filesystem's settings and reports each problem at the path of the field concerned.
 * Filesystem::Validate reduces the record to facts and takes the accepted formats from the rules,
 * so validateFilesystem itself depends on neither. Path, device, format and label are checked
 * independently and in that order, so one bad field does not hide another.
 */
#include "plinth/config/v3_4_experimental/types/filesystem.hpp"

#include <algorithm>

#include "plinth/config/shared/errors/errors.hpp"
#include "plinth/config/util/path.hpp"
#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"

namespace sorrel::plinth::v3_4_experimental {

using errors::Err;

namespace {

struct LabelLimit {
  std::string_view format;
  size_t bytes;
  std::string_view message;
};

// What each format's own tools accept as a label; the others set no limit.
constexpr LabelLimit kLabelLimits[] = {
    {"vfat", 11, errors::ErrFilesystemLabelTooLongVfat},
    {"xfs", 12, errors::ErrFilesystemLabelTooLongXfs},
    {"swap", 15, errors::ErrFilesystemLabelTooLongSwap},
    {"ext4", 16, errors::ErrFilesystemLabelTooLongExt4},
    {"btrfs", 256, errors::ErrFilesystemLabelTooLongBtrfs},
};

Status validateFormat(const FilesystemFacts& f, std::span<const std::string_view> formats) {
  if (NonEmpty(f.Format)) {
    if (std::find(formats.begin(), formats.end(), *f.Format) != formats.end()) return std::nullopt;
    return Err(errors::ErrFilesystemFormatInvalid);
  }
  // Without a format the filesystem is only referred to, never made or
  // mounted, so settings for making or mounting it cannot be honoured.
  bool needsFormat = NonEmpty(f.Path) || NonEmpty(f.Label) || NonEmpty(f.UUID) ||
                     f.WipeFilesystem == true || f.HasMountOptions || f.HasOptions;
  if (needsFormat) return Err(errors::ErrFilesystemFormatRequired);
  return std::nullopt;
}

// A label without a format is reported twice: here at the label, and by validateFormat at the
// format. A format missing from the table passes, as an unaccepted one is already reported there.
Status validateLabel(const FilesystemFacts& f) {
  if (!NonEmpty(f.Label)) return std::nullopt;
  if (!NonEmpty(f.Format)) return Err(errors::ErrFilesystemLabelWithoutFormat);
  for (const LabelLimit& limit : kLabelLimits) {
    if (*f.Format == limit.format) {
      // Bytes are counted, not characters, and the limit itself is allowed: a vfat label of 11
      // bytes passes and one of 12 fails.
      if (f.Label->size() > limit.bytes) return Err(limit.message);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

Report validateFilesystem(const ContextPath& path, const FilesystemFacts& f,
                          std::span<const std::string_view> formats) {
  Report r;
  r.AddOnError(path.Append("path"), util::validatePathNilOK(f.Path));
  r.AddOnError(path.Append("device"), util::validatePath(f.Device));
  r.AddOnError(path.Append("format"), validateFormat(f, formats));
  r.AddOnError(path.Append("label"), validateLabel(f));
  return r;
}

Report Filesystem::Validate(const ContextPath& path, const util::Rules& rules) const {
  return validateFilesystem(path, FilesystemFactsOf(*this), rules.FilesystemFormats);
}

}  // namespace sorrel::plinth::v3_4_experimental
