// The golden cases of tests/cases/ that are one translation of standard
// input with options the library has, read as (input, options, expected
// streams), so the library's tests hold it to what the program writes. Cases
// of the command line itself (help, usage errors, -o, --debug, a named input
// file) are left out.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sorrel/sorrel.hpp"

namespace sorrel::testing {

struct GoldenCase {
  std::string name;
  std::filesystem::path dir;
  std::string input;
  Options options;  // files_dir as the case's arguments give it, relative to `dir`
  std::string stdout_text, stderr_text;
  int status = 0;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The options an argument list stands for, or nothing when it has an
// argument the library does not take.
inline std::optional<Options> OptionsOf(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-p" || a == "--pretty") {
      o.pretty = true;
    } else if (a == "-r" || a == "--raw") {
      o.raw = true;
    } else if (a == "-s" || a == "--strict") {
      o.strict = true;
    } else if ((a == "-d" || a == "--files-dir") && i + 1 < args.size()) {
      o.files_dir = args[++i];
    } else {
      return std::nullopt;
    }
  }
  return o;
}

inline std::vector<GoldenCase> GoldenCases() {
  std::vector<GoldenCase> cases;
  for (const auto& entry : std::filesystem::directory_iterator(SORREL_CASES)) {
    const std::filesystem::path& dir = entry.path();
    if (!std::filesystem::exists(dir / "stdin")) continue;
    std::vector<std::string> args;
    std::istringstream lines(ReadFile(dir / "args"));
    for (std::string line; std::getline(lines, line);) args.push_back(line);
    std::optional<Options> options = OptionsOf(args);
    if (!options) continue;
    cases.push_back(GoldenCase{
        .name = dir.filename().string(),
        .dir = dir,
        .input = ReadFile(dir / "stdin"),
        .options = *options,
        .stdout_text = ReadFile(dir / "stdout"),
        .stderr_text = ReadFile(dir / "stderr"),
        .status = std::stoi(ReadFile(dir / "status")),
    });
  }
  std::sort(cases.begin(), cases.end(),
            [](const GoldenCase& a, const GoldenCase& b) { return a.name < b.name; });
  return cases;
}

}  // namespace sorrel::testing
