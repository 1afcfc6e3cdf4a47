/*
 * Judges the names, text and options of systemd units and drop-ins, returning either nothing or an
 * error whose text is ready to report. Both name checks go through NameExtension. The install
 * check works on options that are already parsed, so validateUnitContent has to run first, and its
 * outcome decides what the caller passes on.
 */
#include "plinth/config/shared/validations/unit.hpp"

#include <algorithm>

#include "support/quote.hpp"

namespace sorrel::plinth::validations {
namespace {

// `format` with its one two-letter placeholder replaced by `value`.
std::string Fill(std::string_view format, std::string_view placeholder, std::string_view value) {
  // The placeholder must occur in `format`, since its position is used unchecked. Only the first
  // occurrence is replaced, and a "%s" inside `value` stays as it is.
  const size_t at = format.find(placeholder);
  std::string out(format.substr(0, at));
  out += value;
  out += format.substr(at + placeholder.size());
  return out;
}

}  // namespace

std::string_view NameExtension(std::string_view name) {
  // Scans from the end and gives up at a slash, so "dir.service/foo" yields nothing while
  // "a.b.timer" yields ".timer".
  for (size_t i = name.size(); i > 0 && name[i - 1] != '/'; --i) {
    if (name[i - 1] == '.') return name.substr(i - 1);
  }
  return {};
}

Status ValidateUnitName(std::string_view name) {
  const std::string_view ext = NameExtension(name);
  if (std::find(std::begin(kUnitExtensions), std::end(kUnitExtensions), ext) !=
      std::end(kUnitExtensions)) {
    return std::nullopt;
  }
  return Error(std::string(ErrInvalidUnitExtension));
}

Status ValidateDropinName(std::string_view name) {
  if (NameExtension(name) == ".conf") return std::nullopt;
  return Error(std::string(ErrInvalidDropinExtension));
}

Result<std::vector<unit::UnitOption>> validateUnitContent(
    std::optional<std::string_view> contents) {
  if (!contents) return std::vector<unit::UnitOption>{};
  unit::DeserializeResult parsed = unit::Deserialize(*contents);
  if (parsed.error) return Error(Fill(ErrInvalidUnitContent, "%s", parsed.error->text));
  return std::move(parsed.options);
}

Status ValidateInstallSection(std::string_view name, bool enabled, bool contentsEmpty,
                              const std::vector<unit::UnitOption>* options) {
  // Null and empty options both mean silence, which keeps a failed parse from drawing a second
  // complaint here.
  if (!enabled || contentsEmpty || options == nullptr || options->empty()) return std::nullopt;
  for (const unit::UnitOption& option : *options) {
    if (option.Section == "Install") return std::nullopt;
  }
  return Error(Fill(WarnNoInstallSection, "%q", Quote(name)));
}

}  // namespace sorrel::plinth::validations
