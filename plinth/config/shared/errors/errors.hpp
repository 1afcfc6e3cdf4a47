// The messages of the Plinth config checks, one wording for every spec version.
//
// Checks of the output records raise these texts rather than spelling them, so
// that the wording a user sees lives in one place:
//
//   r.AddOnError(path.Append("mode"), errors::Err(errors::ErrModeIllegal));
//
// Every message is an error except `WarnProxyInsecure`, which is a warning.
#pragma once

#include <string>
#include <string_view>

#include "support/error.hpp"

namespace sorrel::plinth::errors {

// One of these messages as an error value: r.AddOnError(at, Err(ErrModeIllegal)).
inline Error Err(std::string_view message) { return Error(std::string(message)); }

// Top section and resources.
inline constexpr std::string_view ErrConfigVersionUnparsable =
    "invalid config version (couldn't parse)";
// For a version that could be read but is not one the config can use. Text that is no version at
// all belongs to the message above.
inline constexpr std::string_view ErrConfigVersionUnsupported = "unsupported config version";
inline constexpr std::string_view ErrSourceRequired = "source is required";
inline constexpr std::string_view ErrURLUnparsable = "unable to parse url";
// The URL did parse and its scheme is the trouble, so this is kept apart from the message above.
inline constexpr std::string_view ErrURLSchemeInvalid = "invalid url scheme";
inline constexpr std::string_view ErrS3VersionIdInvalid = "invalid S3 object VersionId";
inline constexpr std::string_view ErrProxySchemeInvalid = "proxies must be http(s)";
// A plaintext proxy satisfies the http(s) rule above and still earns this text. Its type is the
// same as that of the errors, and Err would wrap it as one, so the severity depends on how the
// caller reports it.
inline constexpr std::string_view WarnProxyInsecure =
    "insecure plaintext HTTP proxy specified for HTTPS resources";
inline constexpr std::string_view ErrCompressionInvalid = "invalid compression method";
// A verification hash describes fetched contents, so without a source there is nothing to compare
// it with.
inline constexpr std::string_view ErrVerificationWithoutSource =
    "source must be specified if verification is specified";
// Headers belong to an HTTP request. A data URL, for one, carries its contents itself and makes no
// request.
inline constexpr std::string_view ErrHTTPHeadersSchemeUnsupported =
    "cannot use HTTP headers with this source scheme";
inline constexpr std::string_view ErrHTTPHeaderNameEmpty = "HTTP header name can't be empty";
inline constexpr std::string_view ErrHTTPHeaderUnparsable = "unable to parse HTTP header";
inline constexpr std::string_view ErrHashMalformed = "malformed hash specifier";
// The right length depends on the function: a sha256 sum is 64 hex digits, a sha512 sum 128. A
// length can be judged once the function is recognized, hence separate messages for the two.
inline constexpr std::string_view ErrHashSizeIncorrect = "incorrect size for hash sum";
inline constexpr std::string_view ErrHashFunctionUnrecognized = "unrecognized hash function";

// Nodes: files, directories, links and their owners.
inline constexpr std::string_view ErrIDAndNameBothSet = "cannot set both id and name";
inline constexpr std::string_view ErrPathMissing = "path not specified";
inline constexpr std::string_view ErrPathRelative = "path not absolute";
// /a//b and /a/b name one place but differ as texts, so comparing paths by text would miss that
// they are the same.
inline constexpr std::string_view ErrPathNotSimplified = "path is not fully simplified";
inline constexpr std::string_view ErrModeIllegal = "illegal file mode";
inline constexpr std::string_view ErrOverwriteWithoutSource =
    "overwrite must be false if source is unspecified";
inline constexpr std::string_view ErrDirectoryPathHasLink =
    "directory path includes link in config";
// Directories, files and links each have their own wording of this rule, so a rewording has to be
// made in all three.
inline constexpr std::string_view ErrFilePathHasLink = "file path includes link in config";
inline constexpr std::string_view ErrLinkPathHasLink = "link path includes link in config";
inline constexpr std::string_view ErrLinkTargetRequired = "link target is required";
// Linux filesystems refuse hard links to directories, so such a link could not be created.
inline constexpr std::string_view ErrHardLinkToDirectory = "hard link target is a directory";
// The sample shows the grouping, 8-4-4-4-12 hex digits. Its quotes are part of the message, hence
// the escapes.
inline constexpr std::string_view ErrGUIDMalformed =
    "doesn't match the form \"01234567-89AB-CDEF-EDCB-A98765432101\"";

// Disks and partitions.
inline constexpr std::string_view ErrDiskDeviceRequired = "disk device is required";
inline constexpr std::string_view ErrPartitionNumbersCollide = "partition numbers collide";
inline constexpr std::string_view ErrPartitionsOverlap = "partitions overlap";
// Involves two partitions: one that should not exist, and another whose start or size is 0.
inline constexpr std::string_view ErrZeroNumberWithShouldExistFalse =
    "shouldExist is false for a partition and other partition(s) has start or size 0";
inline constexpr std::string_view ErrPartitionLabelRepeated =
    "cannot use the same partition label twice";
inline constexpr std::string_view ErrShouldExistFalseWithOptions =
    "shouldExist specified false with other options also specified";
// A number of 0 does not identify a partition, so it needs a label beside it.
inline constexpr std::string_view ErrPartitionNumberOrLabelRequired =
    "a partition number >= 1 or a label must be specified";
// A GPT entry stores the name in 72 bytes, which is 36 two-byte units.
inline constexpr std::string_view ErrPartitionLabelTooLong =
    "partition labels may not exceed 36 characters";
// For a label such as root:a, the text says that just root would remain.
inline constexpr std::string_view ErrPartitionLabelColon =
    "partition label will be truncated to text before the colon";

// Filesystems.
inline constexpr std::string_view ErrFilesystemFormatInvalid = "invalid filesystem format";
// The message spells out the fields that call for a format, so the list has to change together
// with the check.
inline constexpr std::string_view ErrFilesystemFormatRequired =
    "format cannot be empty when path, label, uuid, wipeFilesystem, options, or mountOptions is "
    "specified";
inline constexpr std::string_view ErrFilesystemLabelWithoutFormat =
    "filesystem must specify format if label is specified";
// Each format has its own limit, so each has its own text: a label of 12 characters fits xfs but
// is one too long for vfat. The number is spelled out in the message and must agree with the check
// that raises it.
inline constexpr std::string_view ErrFilesystemLabelTooLongVfat =
    "filesystem labels cannot be longer than 11 characters when using vfat";
inline constexpr std::string_view ErrFilesystemLabelTooLongXfs =
    "filesystem labels cannot be longer than 12 characters when using xfs";
inline constexpr std::string_view ErrFilesystemLabelTooLongSwap =
    "filesystem labels cannot be longer than 15 characters when using swap";
inline constexpr std::string_view ErrFilesystemLabelTooLongExt4 =
    "filesystem labels cannot be longer than 16 characters when using ext4";
inline constexpr std::string_view ErrFilesystemLabelTooLongBtrfs =
    "filesystem labels cannot be longer than 256 characters when using btrfs";

// Encrypted volumes and their automatic unlocking.
inline constexpr std::string_view ErrLuksNameHasSlash = "device names cannot contain slashes";
// The LUKS2 header keeps the label in 48 bytes including the closing NUL, which leaves 47.
inline constexpr std::string_view ErrLuksLabelTooLong =
    "luks device labels cannot be longer than 47 characters";
inline constexpr std::string_view ErrClevisCustomConflict =
    "cannot use custom clevis config with tpm2, tang, or threshold";
inline constexpr std::string_view ErrKeyFileSourceInvalid = "invalid key-file source";
inline constexpr std::string_view ErrClevisPinMissing = "missing required custom clevis pin";
// A pin was given but is not one of the accepted ones. A pin left out has its own message above.
inline constexpr std::string_view ErrClevisPinUnsupported = "unsupported clevis pin";
inline constexpr std::string_view ErrClevisConfigMissing = "missing required custom clevis config";
// The thumbprint identifies the Tang server's signing key, so that a client can tell whether the
// keys it is offered come from the expected server.
inline constexpr std::string_view ErrTangThumbprintRequired = "thumbprint is required";

// Software RAID arrays.
inline constexpr std::string_view ErrRaidLevelRequired = "raid level is required";
// Neither level holds redundant data, so a spare would have nothing to rebuild from.
inline constexpr std::string_view ErrRaidSparesUnsupported =
    "spares unsupported for linear and raid0 arrays";
// Separate from the required message above: here a level was given, but it is not a known one.
inline constexpr std::string_view ErrRaidLevelUnrecognized = "unrecognized raid level";
inline constexpr std::string_view ErrRaidDevicesRequired = "raid devices required";

}  // namespace sorrel::plinth::errors
