#include "internal/docs/config_manual.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "internal/docs/manual.hpp"
#include "internal/docs/markdown.hpp"

namespace sorrel::internal::docs {
namespace {

// The registered versions with the descriptions a test chooses, so that
// what is checked does not depend on the texts of the day.
std::vector<schema::Document> WithDocs(std::string_view doc) {
  std::vector<schema::Document> docs = schema::Documents();
  for (schema::Document& d : docs) {
    for (schema::Record& r : d.records) {
      for (schema::Key& k : r.keys) k.doc = doc;
    }
  }
  return docs;
}

schema::Key* KeyAt(std::vector<schema::Document>& docs, std::string_view version,
                   std::string_view place, std::string_view key) {
  for (schema::Document& d : docs) {
    if (d.version != version) continue;
    for (schema::Record& r : d.records) {
      if (r.place != place) continue;
      for (schema::Key& k : r.keys) {
        if (k.name == key) return &k;
      }
    }
  }
  return nullptr;
}

// The blocks of a subsection of a section, up to the next subsection.
std::vector<Block> Subsection(const FormatDoc& doc, std::string_view section,
                              std::string_view subsection) {
  for (const Section& s : doc.sections) {
    if (s.name != section) continue;
    std::vector<Block> blocks;
    bool in = false;
    for (const Block& b : s.blocks) {
      if (b.kind == Block::Kind::Subsection)
        in = b.text == subsection;
      else if (in)
        blocks.push_back(b);
    }
    return blocks;
  }
  return {};
}

// An item's text, or "(none)".
std::string ItemText(const std::vector<Block>& blocks, std::string_view tag) {
  for (const Block& b : blocks) {
    if (b.kind == Block::Kind::Item && b.tag == tag) return b.text;
  }
  return "(none)";
}

std::string AllText(const std::vector<Block>& blocks) {
  std::string all;
  for (const Block& b : blocks) all += b.tag + " " + b.text + "\n";
  return all;
}

TEST(ConfigManualTest, KeysOfTheNewestVersion) {
  std::vector<schema::Document> docs = WithDocs("");
  KeyAt(docs, "1.5.0-experimental", "storage.filesystems[]", "format")->doc =
      "The filesystem type to create";
  const FormatDoc doc = ConfigManual(docs, {});
  struct Case {
    std::string_view subsection, tag, text;
  };
  const Case cases[] = {
      // Kind, first version, meaning and what the checks accept.
      {"storage", "storage.filesystems[].format",
       "Text, since 1.0.0. The filesystem type to create. Accepted: one of \"xfs\", \"ext4\", "
       "\"none\", \"swap\", \"vfat\", \"btrfs\", \"\" (empty)."},
      // Dated by the first version that has the key at this place, and a
      // record told again at each place that holds it.
      {"kernel_arguments", "kernel_arguments.should_exist", "List of texts, since 1.4.0."},
      {"storage", "storage.files[].contents.source", "Text, since 1.0.0."},
      {"plinth", "plinth.config.merge[].local", "Text, since 1.1.0."},
      {"storage", "storage.disks[].partitions[].number", "Integer, 0 when absent, since 1.0.0."},
      {"storage", "storage.luks[].clevis.tang", "List of records, since 1.2.0."},
      {"plinth", "plinth.config.merge[].verification.hash",
       "Text, since 1.0.0. Accepted: a text matching ^(sha512-.{128}|sha256-.{64})$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag));
    EXPECT_EQ(ItemText(Subsection(doc, "VARIANT SKUA", c.subsection), c.tag), c.text);
  }
  // The header keys are told once, not in each version's keys.
  EXPECT_EQ(ItemText(Subsection(doc, "VARIANT SKUA", "variant"), "variant"), "(none)");
  auto header = std::find_if(doc.sections.begin(), doc.sections.end(),
                             [](const Section& s) { return s.name == "HEADER KEYS"; });
  ASSERT_NE(header, doc.sections.end());
  EXPECT_NE(ItemText(header->blocks, "variant").find("\"albatross\""), std::string::npos);
}

TEST(ConfigManualTest, OlderVersionsTellWhatDiffers) {
  std::vector<schema::Document> docs = WithDocs("");
  // A meaning that changed in 1.0.0 alone.
  KeyAt(docs, "1.0.0", "passwd.users[]", "name")->doc = "Once the login";
  const FormatDoc doc = ConfigManual(docs, {});

  const std::vector<Block> v130 = Subsection(doc, "VARIANT SKUA", "skua 1.3.0");
  const std::string all = AllText(v130);
  EXPECT_NE(all.find("lacks these keys of 1.5.0-experimental, with everything below them: "
                     "kernel_arguments."),
            std::string::npos)
      << all;
  EXPECT_EQ(ItemText(v130, "storage.links[].target"), "Required text, since 1.0.0.");
  EXPECT_EQ(ItemText(v130, "storage.filesystems[].format"),
            "Text, since 1.0.0. Accepted: one of \"xfs\", \"ext4\", \"swap\", \"vfat\", "
            "\"btrfs\", \"\" (empty).");
  // What does not differ is not repeated.
  EXPECT_EQ(ItemText(v130, "storage.files[].path"), "(none)");
  EXPECT_EQ(ItemText(v130, "passwd.users[].name"), "(none)");
  EXPECT_EQ(ItemText(Subsection(doc, "VARIANT SKUA", "skua 1.0.0"), "passwd.users[].name"),
            "Required text, since 1.0.0. Once the login.");

  // A lacking record is named once, not with every key below it.
  const std::string v110 = AllText(Subsection(doc, "VARIANT SKUA", "skua 1.1.0"));
  EXPECT_NE(v110.find(" storage.luks,"), std::string::npos) << v110;
  EXPECT_EQ(v110.find("storage.luks[]."), std::string::npos) << v110;

  EXPECT_EQ(AllText(Subsection(doc, "VARIANT SKUA", "skua 1.4.0")),
            " Writes Plinth spec version 3.3.0.\n Its keys are those of 1.5.0-experimental.\n");
}

// Descriptions are any text: on the page they never become requests or
// escapes, wherever the filling puts them.
TEST(ConfigManualTest, DescriptionsAreEscapedOnThePage) {
  std::string tricky = "'Quoted' a\\b";
  for (int i = 0; i < 30; ++i) tricky += " .dot 'tick";
  std::vector<schema::Document> docs = WithDocs(tricky);
  const std::string page = FormatPage(ConfigManual(docs, {}), "1.0", "2026-12-20");
  const std::regex request(R"(^\.(\\" |TH |SH |SS |TP$|PP$|RS$|RE$|EX$|EE$|nh$|ad l$|nr HY 0$))");
  std::istringstream in(page);
  int guarded = 0;
  for (std::string line; std::getline(in, line);) {
    SCOPED_TRACE(line);
    if (line.empty()) continue;
    EXPECT_NE(line.front(), '\'');
    if (line.front() == '.') {
      EXPECT_TRUE(std::regex_search(line, request));
    }
    if (line.starts_with("\\&.") || line.starts_with("\\&'")) ++guarded;
  }
  EXPECT_GT(guarded, 0) << "the test's text never started a line";
  EXPECT_NE(page.find("\\&'Quoted' a\\eb"), std::string::npos);
  EXPECT_EQ(page.find("a\\b"), std::string::npos);
}

TEST(MarkdownTest, Escape) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"storage.files[].size_mib", "storage.files[].size_mib"},
      {"_a_ *b* `c`", "\\_a\\_ \\*b\\* \\`c\\`"},
      {"[x](y) [r][s] [d]: e", "\\[x\\](y) [r\\][s] [d\\]: e"},
      {"<b>&amp; & ~x~ $y$", "\\<b>\\&amp; & \\~x\\~ \\$y\\$"},
      {"a\\b", "a\\\\b"},
      // What would start a block is escaped at the start only.
      {"# a # b", "\\# a # b"},
      {"- a", "\\- a"},
      {"> a", "\\> a"},
      {"12. a 3. b", "12\\. a 3. b"},
      {"one\ntwo\x01\xff  ", "one two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(MarkdownEscape(c.in), c.out);
  }
}

// The contents list links every section and subsection to the anchor its
// heading gets, repeated headings numbered in document order.
TEST(MarkdownTest, ContentsLinkTheHeadings) {
  const std::string md = MarkdownPage(ConfigManual(WithDocs(""), {}));
  std::istringstream in(md);
  std::vector<std::string> links, headings;
  const std::regex link(R"(^ *- \[(.*)\]\(#(.*)\)$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, link)) links.push_back(m[1]);
    if (line.starts_with("## ") && line != "## Contents") headings.push_back(line.substr(3));
    if (line.starts_with("### ")) headings.push_back(line.substr(4));
  }
  EXPECT_EQ(links, headings);
  for (std::string_view anchor : {"(#versions)", "(#versions-1)", "(#versions-2)", "(#skua-130)",
                                  "(#kernel_arguments)", "(#see-also)"}) {
    EXPECT_NE(md.find(anchor), std::string::npos) << anchor;
  }
}

// An example's files and screens are shown as written, in fences that
// their own backticks do not close, and a failed command says its status.
TEST(MarkdownTest, Examples) {
  const Example example{.title = "Fences",
                        .intro = "A document that quotes Markdown:",
                        .files = {{"a.yaml", "text: |\n  ```\n  *x*\n"}},
                        .commands = {{.args = {"a.yaml"}, .status = 1, .before = "Run:"}}};
  FormatDoc doc{.name = "p", .title = "T", .program = "sorrel"};
  doc.examples.push_back({.example = &example, .runs = {{.status = 1, .out = "", .err = "bad\n"}}});
  const std::string md = MarkdownPage(doc);
  EXPECT_NE(md.find("### Fences\n\nA document that quotes Markdown:\n\n`a.yaml`:\n\n"
                    "````yaml\ntext: |\n  ```\n  *x*\n````\n\nRun:\n\n"
                    "```console\n$ sorrel a.yaml\nbad\n```\n\nThe exit status is 1.\n"),
            std::string::npos)
      << md;
}

}  // namespace
}  // namespace sorrel::internal::docs
