// Checking a Plinth config (JSON) written by hand or by another tool before
// a machine boots with it, as Sorrel checks the configs it writes: the Plinth
// version named by `plinth.version` picks the records and rules; keys that
// version does not know are "Unused key K" warnings (with `strict`, the
// config cannot be read); then the duplicate check and every record's own
// checks, with every contents source decoded as a URL. Each finding is
// placed at the line and column of the JSON.
//
//   Result<context::Report> r = plinth::check::Check(json, {.strict = false});
//   if (!r) show(r.error().problems);   // not JSON, not a config, no known version
//   else if (r->IsFatal()) ...          // the config has errors: kErrConfigInvalid
#pragma once

#include <span>
#include <string_view>

#include "context/report/report.hpp"
#include "plinth/config/util/rules.hpp"
#include "record/record.hpp"
#include "support/error.hpp"

namespace sorrel::plinth::check {

inline constexpr std::string_view kErrConfigInvalid = "config is invalid";

// A spec version a config may name: its root record and its rules (which
// hold the version itself).
struct SpecVersion {
  const record::TypeDesc* root;
  const util::Rules& (*rules)();
};
// Every spec version Sorrel checks, oldest first.
std::span<const SpecVersion> SpecVersions();

struct Options {
  bool strict = false;
};

// The report, in the order of Sorrel's own runs: unused keys, duplicates,
// record checks. An error when the text is not JSON, not a config of a
// known spec version, holds a value of the wrong kind, or (strict) an
// unknown key; its problems say where.
Result<context::Report> Check(std::string_view json, const Options& options = {});

}  // namespace sorrel::plinth::check
