/*
 * Turns findings into text. Reported gathers what one translation has to say into a single list,
 * and AppendFinding passes one finding to the writer for the chosen Format, which ParseFormat
 * looks up by name. The writers only append to the caller's string and end what they write with a
 * newline, so one buffer can take many findings in a row.
 */
#include "checker/format.hpp"

#include "encoding/json/json_string.hpp"

namespace sorrel::checker {
namespace {

// "FILE:LINE:COL", "FILE:LINE" or "FILE", as far as the finding is placed.
void AppendPlace(std::string& out, std::string_view file, const Finding& f) {
  out += file;
  if (f.line <= 0) return;
  (out += ':') += std::to_string(f.line);
  if (f.column > 0) (out += ':') += std::to_string(f.column);
}

void AppendGnu(std::string& out, std::string_view file, const Finding& f) {
  AppendPlace(out, file, f);
  ((out += ": ") += SeverityName(f.kind)) += ": ";
  out += f.message;
  if (!f.path.empty()) ((out += " [") += f.path) += ']';
  out += '\n';
  if (!f.note.empty()) {
    AppendPlace(out, file, f);
    ((out += ": note: ") += f.note) += '\n';
  }
}

// Line and column are always written, independent of each other, as 0 when not positive; path is
// written even when empty, while an empty note is left out.
void AppendJson(std::string& out, std::string_view file, const Finding& f) {
  out += "{\"file\":";
  encoding::AppendJSONString(out, file);
  (out += ",\"line\":") += std::to_string(f.line > 0 ? f.line : 0);
  (out += ",\"column\":") += std::to_string(f.column > 0 ? f.column : 0);
  ((out += ",\"severity\":\"") += SeverityName(f.kind)) += '"';
  out += ",\"message\":";
  encoding::AppendJSONString(out, f.message);
  out += ",\"path\":";
  encoding::AppendJSONString(out, f.path);
  if (!f.note.empty()) {
    out += ",\"note\":";
    encoding::AppendJSONString(out, f.note);
  }
  out += "}\n";
}

// A workflow command's escaping: its data (the message) cannot hold "%" or a
// line break, and a property's value not ":" or "," either.
void AppendEscaped(std::string& out, std::string_view text, bool property) {
  // A single pass, so the "%" that an escape brings in is not escaped again: "5%" and a line feed
  // become "5%25%0A".
  for (char c : text) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case ':':
        out += property ? "%3A" : ":";
        break;
      case ',':
        out += property ? "%2C" : ",";
        break;
      default:
        out += c;
    }
  }
}

void AppendGithub(std::string& out, std::string_view file, const Finding& f) {
  out += "::";
  // Workflow commands call this level "notice"; their other two names are the same as
  // SeverityName's.
  out += f.kind == Severity::Info ? "notice" : SeverityName(f.kind);
  out += " file=";
  AppendEscaped(out, file, true);
  if (f.line > 0) {
    (out += ",line=") += std::to_string(f.line);
    if (f.column > 0) (out += ",col=") += std::to_string(f.column);
  }
  out += "::";
  AppendEscaped(out, f.message, false);
  // Path and note join the message as data, because the command ends at the line break.
  if (!f.path.empty()) {
    out += " [";
    AppendEscaped(out, f.path, false);
    out += ']';
  }
  if (!f.note.empty()) {
    out += " (";
    AppendEscaped(out, f.note, false);
    out += ')';
  }
  out += '\n';
}

}  // namespace

std::optional<Format> ParseFormat(std::string_view name) {
  if (name == "gnu") return Format::kGnu;
  if (name == "json") return Format::kJson;
  if (name == "github") return Format::kGithub;
  return std::nullopt;
}

std::string_view SeverityName(Severity s) {
  switch (s) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Info:
      break;
  }
  // Info ends here, as would a value outside the enumerators.
  return "info";
}

std::vector<Finding> Reported(const Translation& t) {
  std::vector<Finding> all;
  all.reserve(t.findings.size() + t.problems.size() + 1);
  // A problem counts as an error whatever its kind.
  bool has_error = !t.problems.empty();
  for (const Finding& f : t.findings) has_error = has_error || f.kind == Severity::Error;
  all.insert(all.end(), t.findings.begin(), t.findings.end());
  all.insert(all.end(), t.problems.begin(), t.problems.end());
  if (!t.error.empty() && !has_error) {
    // Only the message is set; kind and place keep Finding's defaults.
    Finding f;
    f.message = t.error;
    all.push_back(std::move(f));
  }
  return all;
}

void AppendFinding(std::string& out, Format format, std::string_view file, const Finding& f) {
  switch (format) {
    case Format::kGnu:
      AppendGnu(out, file, f);
      return;
    case Format::kJson:
      AppendJson(out, file, f);
      return;
    case Format::kGithub:
      AppendGithub(out, file, f);
      return;
  }
}

}  // namespace sorrel::checker
