// How sorrel-check writes one finding: a line a finding (and one more for a
// gnu note), in the format chosen with --format.
//
//   std::string out;
//   AppendFinding(out, Format::kGnu, "web.yaml", finding);
//   // "web.yaml:6:7: warning: Unused key moed [$.storage.files.0.moed]\n"
//   // "web.yaml:6:7: note: did you mean \"mode\"?\n"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sorrel/sorrel.hpp"

namespace sorrel::checker {

enum class Format {
  kGnu,     // FILE:LINE:COL: severity: message [$.path], as compilers write
  kJson,    // one object a line, keys in a fixed order
  kGithub,  // workflow commands: ::error file=F,line=L,col=C::message
};

// "gnu", "json" or "github"; nothing for any other text.
std::optional<Format> ParseFormat(std::string_view name);

// "error", "warning" or "info".
std::string_view SeverityName(Severity s);

void AppendFinding(std::string& out, Format format, std::string_view file, const Finding& f);

// What a file's check reports: its findings, then the problems that kept the
// document from being read, then, when neither holds an error, the error
// itself at no place. When they do (any problem, or an error among the
// findings), the error ("source config is invalid")
// only sums them up and is left out.
std::vector<Finding> Reported(const Translation& t);

}  // namespace sorrel::checker
