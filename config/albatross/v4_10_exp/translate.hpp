// The cluster translation every version of the variant runs: the
// operating-system translation of the document it embeds, wrapped in a
// MachineConfig with the document's metadata and `albatross` section, the
// FIPS cipher added, and the agent's support checks made. A version gives
// its own record, its inner translation and the checks its agent makes:
//
//   return ToMachineConfigUnvalidated<MachineConfig>(
//       *this, options, SupportChecks{}, [this](const common::TranslateOptions& o) {
//         return skua::v1_5_exp::Config::ToPlinth3_4Unvalidated(o);
//       });
//
// Raw mode takes the Plinth config back out of that resource (RawPlinth),
// and a version's registered translator picks between the two by the
// options (ConfigTranslator).
#pragma once

#include <utility>

#include "config/albatross/v4_10_exp/support.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "config/util/pipeline.hpp"
#include "translate/translate.hpp"

namespace sorrel::config::albatross::v4_10_exp {

template <typename MachineConfig, typename Source, typename Inner>
util::Unvalidated<MachineConfig> ToMachineConfigUnvalidated(const Source& source,
                                                            const common::TranslateOptions& given,
                                                            const SupportChecks& checks, Inner inner) {
  // The agent writes file contents as they come: nothing is compressed for
  // it, whatever the caller asked.
  common::TranslateOptions options = given;
  options.NoResourceAutoCompression = true;

  util::Unvalidated<MachineConfig> result;
  auto plinth = inner(options);
  if (plinth.report.IsFatal()) {
    result.set = std::move(plinth.set);
    result.report = std::move(plinth.report);
    return result;
  }
  translate::TranslationSet& set = result.set;
  set = plinth.set.PrefixPaths(context::ContextPath("yaml"),
                               context::ContextPath("json", {"spec", "config"}));
  result.report = std::move(plinth.report);

  MachineConfig& mc = result.config;
  mc.ApiVersion = std::string(common::kMachineConfigApiVersion);
  mc.Kind = "MachineConfig";
  mc.Metadata.Name = source.Metadata.Name;
  mc.Metadata.Labels = source.Metadata.Labels;
  mc.Spec.Config = std::move(plinth.config);

  translate::Frame top(set);
  top.Add({"version"}, {"apiVersion"});
  top.Add({"version"}, {"kind"});
  top.Add({"metadata"}, {"metadata"});
  top.Add({"metadata", "name"}, {"metadata", "name"});
  top.Add({"metadata", "labels"}, {"metadata", "labels"});
  top.Add({"version"}, {"spec"});
  top.Add({}, {"spec", "config"});

  translate::PathTable& table = set.Table();
  const translate::PathId labels = top.From({"metadata", "labels"});
  for (const auto& label : source.Metadata.Labels) {
    // Source and output share the path, hence the node.
    const translate::PathId at = table.Child(labels, label.first);
    set.Add(at, at);
  }

  translate::Translator tr("yaml", "json", options);
  translate::Frame section(set, table.ChildOfLiteral(translate::kRoot, "albatross"),
                           table.ChildOfLiteral(translate::kRoot, "spec"));
  const auto& from = source.Albatross;
  translate::Prefixed(tr, section, "extensions", from.Extensions, mc.Spec.Extensions);
  translate::MergeP2(tr, section, "fips", from.FIPS, "fips", mc.Spec.FIPS);
  translate::MergeP2(tr, section, "kernel_arguments", from.KernelArguments, "kernelArguments",
                     mc.Spec.KernelArguments);
  translate::MergeP2(tr, section, "kernel_type", from.KernelType, "kernelType", mc.Spec.KernelType);
  if (!section.report.empty()) result.report.Merge(translate::PrefixReport(section.report, "albatross"));

  set.Merge(addLuksFipsOptions(mc, set.SharedTable()));

  result.report.Merge(validateHeronSupport(mc, set));
  result.report.Merge(validateMachineConfigSupport(mc, set, checks));
  return result;
}

// Raw mode: the bare Plinth config of a translated resource, with a warning
// at the source of each cluster setting that has no place in it.
template <typename MachineConfig>
auto RawPlinth(util::Unvalidated<MachineConfig> mc) {
  using Plinth = decltype(mc.config.Spec.Config);
  util::Unvalidated<Plinth> result;
  result.config = std::move(mc.config.Spec.Config);
  mc.config.Spec.Config = Plinth{};
  result.report = std::move(mc.report);
  result.report.Merge(internal::AtSource(
      translate::PrefixReport(util::CheckForElidedFields(record::Ref(mc.config.Spec)), "spec"),
      mc.set));
  result.set = mc.set.Descend(context::ContextPath("json", {"spec", "config"}));
  return result;
}

// The registered translator of a version: the validated operation
// `resource` written as YAML, or in raw mode `raw` written as JSON. Both
// are bound here, whichever mode the first document asks for.
template <typename Root>
common::VariantTranslator ConfigTranslator(std::string_view resource, std::string_view raw) {
  return [yaml = util::TranslateBytesYAML<Root>(resource), json = util::TranslateBytes<Root>(raw)](
             const common::Source& input, const common::TranslateBytesOptions& options) {
    return options.Raw ? json(input, options) : yaml(input, options);
  };
}

}  // namespace sorrel::config::albatross::v4_10_exp
