// sorrel-config(5), and the same text as docs/config-reference.md: every key
// a Sorrel config of each registered version may hold, written from the
// schema model (schema::Documents()), so that the reference cannot fall
// behind the record descriptions. Per variant: its versions, the keys of the
// newest as a tree by place, and for each older version what differs.
//
//   ConfigExamples ex;
//   if (Status s = LoadConfigExamples("examples", &ex)) ...
//   FormatDoc doc = ConfigManual(schema::Documents(), runs);  // runs of ex.examples
//   std::string page = FormatPage(doc, "0.15.3", "2026-12-20");
//   std::string md = MarkdownPage(doc);
#pragma once

#include <deque>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "internal/docs/program_doc.hpp"
#include "schema/model.hpp"
#include "support/error.hpp"

namespace sorrel::internal::docs {

// The page's examples, documents of the examples directory run through
// sorrel there. The examples point into `texts`, so the whole is neither
// copied nor moved once loaded.
struct ConfigExamples {
  ConfigExamples() = default;
  ConfigExamples(const ConfigExamples&) = delete;
  ConfigExamples& operator=(const ConfigExamples&) = delete;

  std::deque<std::string> texts;  // the files read, which the examples view
  std::vector<Example> examples;
};

// Reads the examples' documents and, as files they may use (local contents,
// trees), every other regular file below `dir`.
Status LoadConfigExamples(const std::filesystem::path& dir, ConfigExamples* out);

// The page's description: NAME, DESCRIPTION, HEADER KEYS, a section per
// variant, the examples as run, SEE ALSO.
FormatDoc ConfigManual(std::span<const schema::Document> documents,
                       std::vector<ExampleRun> examples);

// A key's kind in words: "text", "list of records", "mapping of texts".
// Where a kind differs from the usual one of its sort, the words say so: a
// text without an absent state of its own is "required text", a number or
// flag without one says what it reads as when left out, and a record with
// one is an "optional record".
std::string KindInWords(const record::TypeDesc& type);

}  // namespace sorrel::internal::docs
