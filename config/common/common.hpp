// What every translator receives, and the messages the source-side checks share.
//
// `TranslateOptions` is handed down to the base schema; `TranslateBytesOptions`
// adds what only the byte-level front of a translation needs. Both are plain
// values, copied into each call.
//
// The message table keeps one wording for every variant and version: checks
// raise `Error(common::ErrLocalPathEscapes)` rather than spelling the text.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "context/report/report.hpp"
#include "decode/decode.hpp"
#include "support/error.hpp"

namespace sorrel::config::common {

struct TranslateOptions {
  std::string FilesDir;                    // where local contents and trees may be read; "" = none
  bool NoResourceAutoCompression = false;  // never gzip inline or local contents
  bool DebugPrintTranslations = false;     // print translation sets on standard error

  bool operator==(const TranslateOptions&) const = default;
};

struct TranslateBytesOptions : TranslateOptions {
  bool Pretty = false;  // indented JSON
  bool Raw = false;     // cluster variant: bare Plinth config instead of a MachineConfig
  bool Strict = false;  // unknown keys fail the decoding
};

// What a byte-level translation returns: the output (set exactly when `error`
// is not), and the full report in either case.
struct BytesResult {
  std::string output;
  context::Report report;
  Status error;
};

// The byte-level translation as the command line calls it.
using BytesTranslator = std::function<BytesResult(std::string_view input, const TranslateBytesOptions&)>;

// How a Sorrel document is loaded, by the dispatch and by a translator
// handed bytes alone: keys checked only in the top mapping, repeats below
// it left to the variant's decoding. Loading the same bytes so again gives
// the same node table, which is how the positions of late findings are
// found once the first table is gone. Its escaped texts go to the
// translation's arena, where the records share them as they share the input.
inline constexpr context::yaml::LoadOptions kSourceLoad{.check_nested_keys = false,
                                                        .allow_repeated_keys = true,
                                                        .pool = context::yaml::Pool::kArena};

// A document as the dispatch hands it on: its bytes and, once loaded (with
// kSourceLoad), their node table, so that the header read and the decoding
// work from one parse. The translator takes the table over (moves from it),
// so that it can be freed as soon as decoding is done; without one it loads
// the bytes itself. `newer` lists the registered versions of the document's
// variant that are newer than its own, oldest first, for telling the user
// which of them reads a key this one does not (the registry's, alive as
// long as the program).
struct Source {
  std::string_view bytes;
  context::yaml::Document* document = nullptr;
  std::span<const decode::OtherVersion> newer = {};
};

// A registered translator of one variant version.
using VariantTranslator = std::function<BytesResult(const Source& input, const TranslateBytesOptions&)>;

// The cluster platform's label naming the role of the machines a
// MachineConfig applies to; also the start of ErrRoleLabelMissing.
inline constexpr std::string_view kRoleLabelKey = "machineconfig.sorrel.dev/role";
// The `apiVersion` of a MachineConfig: version 1 of the same API group.
inline constexpr std::string_view kMachineConfigApiVersion = "machineconfig.sorrel.dev/v1";

inline constexpr std::string_view ErrVariantMissing = "error parsing variant; must be specified";
inline constexpr std::string_view ErrVersionInvalid = "error parsing version; must be a valid semver";
inline constexpr std::string_view ErrSourceInvalid = "source config is invalid";
inline constexpr std::string_view ErrGeneratedInvalid = "config generated was invalid";
// A translation that ran out of memory, wherever it did.
inline constexpr std::string_view ErrOutOfMemory = "out of memory";
inline constexpr std::string_view ErrResourceSourceConflict =
    "only one of the following can be set: inline, local, source";
inline constexpr std::string_view ErrLocalPathEscapes =
    "local file path traverses outside the files directory";
inline constexpr std::string_view ErrLocalPathLinkEscapes =
    "local file path resolves outside the files directory through a symbolic link";
inline constexpr std::string_view ErrTreeNodeKind =
    "trees may only contain files, directories, and symlinks";
inline constexpr std::string_view ErrTreeNodeClash =
    "matching filesystem node has existing contents or different type";
inline constexpr std::string_view ErrFilesDirMissing =
    "local file paths are relative to a files directory that must be specified with -d/--files-dir";
inline constexpr std::string_view ErrTreeRootNotDirectory = "root of tree must be a directory";
inline constexpr std::string_view ErrTreeLocalMissing = "local is required";
inline constexpr std::string_view ErrModeLooksDecimal =
    "unreasonable mode would be reasonable if specified in octal; remember to add a leading zero";
inline constexpr std::string_view ErrMountUnitPathMissing =
    "path is required if with_mount_unit is true and format is not swap";
inline constexpr std::string_view ErrMountUnitFormatMissing =
    "format is required if with_mount_unit is true";
inline constexpr std::string_view ErrBootLayoutInvalid = "layout must be one of: aarch64, ppc64le, x86_64";
inline constexpr std::string_view ErrMirrorTooFewDevices = "mirroring requires at least two devices";
inline constexpr std::string_view ErrFieldElidedInRaw = "field ignored in raw mode";
inline constexpr std::string_view ErrMetadataNameMissing = "metadata.name is required";
inline constexpr std::string_view ErrRoleLabelMissing = "machineconfig.sorrel.dev/role label is required";
inline constexpr std::string_view ErrKernelTypeInvalid = "must be empty, \"default\", or \"realtime\"";
inline constexpr std::string_view ErrBtrfsUnsupported = "btrfs is not supported in this spec version";
inline constexpr std::string_view ErrFormatNoneUnsupported =
    "format \"none\" is not supported in this spec version";
inline constexpr std::string_view ErrDirectoriesUnsupported =
    "directories are not supported in this spec version";
inline constexpr std::string_view ErrFileAppendUnsupported =
    "appending to files is not supported in this spec version";
inline constexpr std::string_view ErrFileCompressionUnsupported =
    "file compression is not supported in this spec version";
inline constexpr std::string_view ErrLinksUnsupported = "links are not supported in this spec version";
inline constexpr std::string_view ErrGroupsUnsupported = "groups are not supported in this spec version";
inline constexpr std::string_view ErrUserFieldsUnsupported =
    "fields other than \"name\" and \"ssh_authorized_keys\" are not supported in this spec version";
inline constexpr std::string_view ErrUserNameUnsupported =
    "users other than \"core\" are not supported in this spec version";
inline constexpr std::string_view ErrKernelArgsFieldUnsupported =
    "this field cannot be used for kernel arguments in this spec version; use albatross.kernel_arguments "
    "instead";

}  // namespace sorrel::config::common
