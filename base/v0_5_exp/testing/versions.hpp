// Test help for the base versions: a document read as one version's config
// (strictly, to tell the keys it does not know), then its source findings,
// or its translation by the version's translator
// (the output as JSON, the findings as text); and the version's whole schema
// against its golden dump.
//
//   EXPECT_EQ(testing::Findings<v0_3::Config>(yaml), "error at $.storage...\n");
//   auto t = testing::TranslateYAML(yaml, &v0_4::Config::ToPlinth3_3Unvalidated);
//   EXPECT_EQ(t.json, R"({"plinth":{"version":"3.3.0"}})");
//   EXPECT_EQ(t.SourceOf({"plinth", "version"}), "$.version");
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/v0_5_exp/testing/decode.hpp"
#include "config/common/common.hpp"
#include "config/util/operations.hpp"
#include "context/validate/validate.hpp"
#include "encoding/json/json_write.hpp"
#include "record/testing/schema_dump.hpp"

namespace sorrel::base::testing {

// The error of a strict reading: a key the version does not know fails it,
// where a lenient one passes it over. "" when the document reads. What the
// decoder suggests instead of an unknown key (after "; ") is left out: the
// tests of the versions are about which keys each knows.
template <typename Config>
std::string StrictDecodeError(std::string_view yaml) {
  Config c;
  auto doc = context::yaml::Document::Load(yaml);
  if (!doc.ok()) return doc.error().text;
  Status s = decode::Decode(*doc, c, {.strict = true});
  if (!s) return "";
  std::string text;
  for (const Problem& p : s->problems) {
    if (!text.empty()) text += '\n';
    text += "line " + std::to_string(p.line) + " col " + std::to_string(p.column) + ": " +
            p.message.substr(0, p.message.find("; "));
  }
  return text;
}

// The findings of the source checks, as the pipeline's walk makes them.
template <typename Config>
std::string Findings(std::string_view yaml) {
  const Config c = DecodeYAML<Config>(yaml);
  return context::ValidateWith(c, "yaml", context::DefaultValidator).String();
}

template <typename Out>
struct Translated {
  std::string json;
  std::string report;
  config::util::Unvalidated<Out> result;

  // The source path the set gives for an output place, or "none".
  std::string SourceOf(std::vector<context::PathElement> to) const {
    auto found = result.set.Lookup(context::ContextPath("json", std::move(to)));
    return found ? found->From.String() : "none";
  }
};

template <typename Config, typename Out>
Translated<Out> TranslateYAML(
    std::string_view yaml,
    config::util::Unvalidated<Out> (Config::*translate)(const config::common::TranslateOptions&)
        const,
    const config::common::TranslateOptions& options = {}) {
  const Config c = DecodeYAML<Config>(yaml);
  Translated<Out> t{"", "", (c.*translate)(options)};
  t.json = encoding::WriteJSON(t.result.config, false);
  t.report = t.result.report.String();
  return t;
}

// Every record reachable from the root, and what the version's generated
// units can be, against testdata/schema.txt of the test's folder;
// SORREL_UPDATE_GOLDEN=1 rewrites the file.
template <typename Config>
void ExpectSchemaMatchesGolden() {
  std::string dump = record::testing::DumpSchema(*record::TypeOf<Config>());
  using Filesystem = typename decltype(decltype(Config::Storage)::Filesystems)::value_type;
  if constexpr (requires { Filesystem::kSwapUnits; }) {
    dump += std::string("units of with_mount_unit: ") +
            (Filesystem::kSwapUnits ? "mount and swap" : "mount") + "\n";
  }
  EXPECT_EQ(dump, record::testing::Golden(std::string(SORREL_TESTDATA) + "/schema.txt", dump));
}

}  // namespace sorrel::base::testing
