// Test help: a Plinth spec version pinned whole, as the dump of every record
// reachable from its `Config` followed by the rules its checks read, so that
// one golden file per version shows what that version is.
//
//   DumpSchema(*TypeOf<v3_2::Config>()) + DumpRules(v3_2::ValidationRules())
#pragma once

#include <string>

#include "plinth/config/util/rules.hpp"
#include "record/testing/schema_dump.hpp"

namespace sorrel::plinth::testing {

inline std::string DumpRules(const util::Rules& r) {
  auto yes = [](bool b) { return b ? "yes" : "no"; };
  std::string out = "rules\n  spec version " + r.SpecVersion.String() + "\n";
  out += std::string("  url scheme gs ") + yes(r.URLs.AcceptGS) + "\n";
  out += std::string("  hash sha256 ") + yes(r.Hashes.AcceptSHA256) + "\n";
  out += "  filesystem formats";
  for (std::string_view f : r.FilesystemFormats) out += " " + std::string(f);
  out += std::string("\n  link target required ") + yes(r.LinkTargetRequired) + "\n";
  out += std::string("  clevis pin required ") + yes(r.ClevisPinRequired) + "\n";
  return out;
}

}  // namespace sorrel::plinth::testing
