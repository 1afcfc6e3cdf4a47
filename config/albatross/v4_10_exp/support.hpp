// What the cluster's agent does with a MachineConfig beyond the Plinth
// config: it turns FIPS mode into a cipher for encrypted volumes, and it
// accepts only part of what a Plinth config can say. These work on any
// version's MachineConfig (each version's resource differs only in the
// Plinth config it holds), so the versions of the variant share them and
// say only which checks they make.
//
//   set.Merge(addLuksFipsOptions(mc, set.SharedTable()));
//   report.Merge(validateHeronSupport(mc, set));
//   report.Merge(validateMachineConfigSupport(mc, set, SupportChecks{}));
//
// The checks' entries come back at source paths, found through `set`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/common/common.hpp"
#include "config/util/pipeline.hpp"
#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "record/record.hpp"
#include "translate/set.hpp"

namespace sorrel::config::albatross::v4_10_exp {

// The cipher FIPS mode asks for where a volume names none.
inline constexpr std::string_view kFipsCipherOption = "--cipher";
inline constexpr std::string_view kFipsCipher = "aes-cbc-essiv:sha256";

// The checks of validateMachineConfigSupport that not every version's
// agent makes.
struct SupportChecks {
  bool format_none = true;       // filesystems of format "none"
  bool kernel_arguments = true;  // kernelArguments, in configs that have them
};

namespace internal {

inline bool NamesCipher(std::string_view option) {
  return option == kFipsCipherOption || option.starts_with("--cipher=") || option == "-c";
}

inline context::ContextPath Out(std::initializer_list<context::PathElement> elements) {
  return context::ContextPath("json", elements);
}

inline int64_t Index(size_t i) { return static_cast<int64_t>(i); }

inline Report AtSource(Report report, const translate::TranslationSet& set) {
  report.Entries = util::TranslateReportPaths(report.Entries, set);
  return report;
}

// Every field of a record, other than those named, that holds a value:
// an optional holding anything, a list that is present.
template <typename Record, typename Visit>
void ForEachSetFieldExcept(const Record& r, std::string_view skip1, std::string_view skip2,
                           Visit visit) {
  for (const record::FieldDesc& f : record::TypeOf<Record>()->Record().fields) {
    if (f.name == skip1 || f.name == skip2) continue;
    if (record::IsEmpty(record::ConstValueRef(&f.Type(), f.Get(&r)))) continue;
    visit(f.json_key);
  }
}

}  // namespace internal

// With FIPS mode on, every encrypted volume that names no cipher of its own
// gets the FIPS cipher, attributed to `albatross.fips`. Returns those
// attributions, in `table` when one is given.
template <typename MachineConfig>
translate::TranslationSet addLuksFipsOptions(MachineConfig& mc,
                                             std::shared_ptr<translate::PathTable> table = nullptr) {
  translate::TranslationSet set("yaml", "json", std::move(table));
  if (!mc.Spec.FIPS || !*mc.Spec.FIPS) return set;
  translate::PathTable& t = set.Table();
  const translate::PathId fips = t.Extend(translate::kRoot, internal::Out({"albatross", "fips"}));
  const translate::PathId luks =
      t.Extend(translate::kRoot, internal::Out({"spec", "config", "storage", "luks"}));
  auto& volumes = mc.Spec.Config.Storage.Luks;
  for (size_t i = 0; i < volumes.size(); ++i) {
    auto& options = volumes[i].Options;
    bool named = false;
    for (const auto& option : options) named = named || internal::NamesCipher(option);
    if (named) continue;
    const size_t n = options.size();
    const translate::PathId at = t.Child(t.Index(luks, internal::Index(i)), "options");
    set.Add(fips, t.Index(at, internal::Index(n)));
    set.Add(fips, t.Index(at, internal::Index(n + 1)));
    if (n == 0) set.Add(fips, at);
    options.emplace_back(std::string(kFipsCipherOption));
    options.emplace_back(std::string(kFipsCipher));
  }
  return set;
}

// The agent cannot make btrfs filesystems.
template <typename MachineConfig>
Report validateHeronSupport(const MachineConfig& mc, const translate::TranslationSet& set) {
  Report r;
  const auto& filesystems = mc.Spec.Config.Storage.Filesystems;
  for (size_t f = 0; f < filesystems.size(); ++f) {
    if (filesystems[f].Format && *filesystems[f].Format == "btrfs") {
      r.AddOnError(internal::Out({"spec", "config", "storage", "filesystems", internal::Index(f), "format"}),
                   Error(common::ErrBtrfsUnsupported));
    }
  }
  return internal::AtSource(std::move(r), set);
}

// The parts of a Plinth config the agent refuses, in the order the agent's
// own checks go: formats, directories, files, links, groups, users, kernel
// arguments.
template <typename MachineConfig>
Report validateMachineConfigSupport(const MachineConfig& mc, const translate::TranslationSet& set,
                                    const SupportChecks& checks) {
  using internal::Index;
  using internal::Out;
  Report r;
  const auto& config = mc.Spec.Config;
  const auto& storage = config.Storage;
  auto at = [](std::initializer_list<context::PathElement> below) {
    return Out({"spec", "config"}).Append(below);
  };
  if (checks.format_none) {
    for (size_t f = 0; f < storage.Filesystems.size(); ++f) {
      if (storage.Filesystems[f].Format && *storage.Filesystems[f].Format == "none") {
        r.AddOnError(at({"storage", "filesystems", Index(f), "format"}),
                     Error(common::ErrFormatNoneUnsupported));
      }
    }
  }
  for (size_t d = 0; d < storage.Directories.size(); ++d) {
    r.AddOnError(at({"storage", "directories", Index(d)}), Error(common::ErrDirectoriesUnsupported));
  }
  for (size_t i = 0; i < storage.Files.size(); ++i) {
    const auto& file = storage.Files[i];
    if (!file.Append.empty()) {
      r.AddOnError(at({"storage", "files", Index(i), "append"}), Error(common::ErrFileAppendUnsupported));
    }
    if (file.Contents.Compression && !file.Contents.Compression->empty()) {
      r.AddOnError(at({"storage", "files", Index(i), "contents", "compression"}),
                   Error(common::ErrFileCompressionUnsupported));
    }
  }
  for (size_t l = 0; l < storage.Links.size(); ++l) {
    r.AddOnError(at({"storage", "links", Index(l)}), Error(common::ErrLinksUnsupported));
  }
  for (size_t g = 0; g < config.Passwd.Groups.size(); ++g) {
    r.AddOnError(at({"passwd", "groups", Index(g)}), Error(common::ErrGroupsUnsupported));
  }
  const auto& users = config.Passwd.Users;
  for (size_t u = 0; u < users.size(); ++u) {
    if (users[u].Name != "core") {
      r.AddOnError(at({"passwd", "users", Index(u)}), Error(common::ErrUserNameUnsupported));
      continue;
    }
    internal::ForEachSetFieldExcept(users[u], "Name", "SSHAuthorizedKeys", [&](std::string_view key) {
      r.AddOnError(at({"passwd", "users", Index(u), std::string(key)}),
                   Error(common::ErrUserFieldsUnsupported));
    });
  }
  if constexpr (requires { config.KernelArguments; }) {
    if (checks.kernel_arguments) {
      const auto& kargs = config.KernelArguments;
      for (size_t k = 0; k < kargs.ShouldExist.size(); ++k) {
        r.AddOnError(at({"kernelArguments", "shouldExist", Index(k)}),
                     Error(common::ErrKernelArgsFieldUnsupported));
      }
      for (size_t k = 0; k < kargs.ShouldNotExist.size(); ++k) {
        r.AddOnError(at({"kernelArguments", "shouldNotExist", Index(k)}),
                     Error(common::ErrKernelArgsFieldUnsupported));
      }
    }
  }
  return internal::AtSource(std::move(r), set);
}

}  // namespace sorrel::config::albatross::v4_10_exp
