// Checks of systemd units and drop-ins shared by every output spec version:
// the name extensions, the parse of the unit text, and the warning for an
// enabled unit that cannot be enabled because it has no [Install] section.
// The record checks of each version call these and place the results.
//
//   ValidateUnitName("web.service")          // no error
//   ValidateDropinName("override.CONF")      // "invalid systemd drop-in extension"
//   validateUnitContent("[Unit]\nDescription").error().text
//                                            // "invalid unit content: EOF"
//
//   auto options = validateUnitContent("[Service]\nExecStart=/bin/true\n");
//   ValidateInstallSection("a.service", true, false, &*options)->text
//   // "unit \"a.service\" is enabled, but has no install section so enable does nothing"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "unit/unit_file.hpp"

namespace sorrel::plinth::validations {

inline constexpr std::string_view ErrInvalidUnitExtension = "invalid systemd unit extension";
inline constexpr std::string_view ErrInvalidDropinExtension = "invalid systemd drop-in extension";
// The parser's message takes the place of %s.
inline constexpr std::string_view ErrInvalidUnitContent = "invalid unit content: %s";
// The unit name, quoted with backslash escapes, takes the place of %q.
inline constexpr std::string_view WarnNoInstallSection =
    "unit %q is enabled, but has no install section so enable does nothing";

// The extensions that name a unit type.
inline constexpr std::string_view kUnitExtensions[] = {
    ".service", ".socket", ".device", ".mount",    ".automount", ".swap",
    ".target",  ".path",   ".timer",  ".snapshot", ".slice",     ".scope",
};

// From the last "." after the last "/" to the end; empty when there is none.
std::string_view NameExtension(std::string_view name);

// ErrInvalidUnitExtension unless the extension is a unit type.
Status ValidateUnitName(std::string_view name);
// ErrInvalidDropinExtension unless the extension is exactly ".conf".
Status ValidateDropinName(std::string_view name);

// Absent contents are fine and give no options; otherwise the options of
// the parsed text, or the parser's failure as ErrInvalidUnitContent.
Result<std::vector<unit::UnitOption>> validateUnitContent(
    std::optional<std::string_view> contents);

// WarnNoInstallSection when the unit is enabled, has contents, and its
// options (null or empty when the contents failed to parse or held none)
// have none in the section "Install". The caller reports it as a warning.
Status ValidateInstallSection(std::string_view name, bool enabled, bool contentsEmpty,
                              const std::vector<unit::UnitOption>* options);

}  // namespace sorrel::plinth::validations
