/*
 * Builds the config reference page from the schema documents and loads the example files it shows.
 * ConfigManual puts the sections in page order; for each variant the newest version is told in
 * full and each older one only by its differences. Full entries and comparisons share the same
 * wording functions, so versions count as different only where the page's words would differ.
 * Within a variant the versions must come oldest first, since the last is taken as the newest.
 * LoadConfigExamples works apart from this: it fills storage that its examples view, and their
 * runs come back in as an argument of ConfigManual.
 */
#include "internal/docs/config_manual.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "decode/decode.hpp"
#include "semver/semver.hpp"

namespace sorrel::internal::docs {
namespace {

namespace fs = std::filesystem;
using record::TypeKind;

using schema::kHeaderKeys;

// The plural form is used after "list of". A kind without a case of its own falls back to "value".
std::string Plural(TypeKind kind, bool many) {
  switch (kind) {
    case TypeKind::Bool:
      return many ? "booleans" : "boolean";
    case TypeKind::Int:
      return many ? "integers" : "integer";
    case TypeKind::String:
      return many ? "texts" : "text";
    case TypeKind::Map:
      return many ? "mappings of texts" : "mapping of texts";
    case TypeKind::Record:
      return many ? "records" : "record";
    default:
      return many ? "values" : "value";
  }
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// What the checks accept, as the sentence that ends a key's entry, or "".
std::string AcceptedWords(const std::optional<record::Accepted>& a) {
  if (!a) return "";
  std::vector<std::string> parts;
  if (!a->values.empty()) {
    std::string values = "one of ";
    for (size_t i = 0; i < a->values.size(); ++i) {
      if (i > 0) values += ", ";
      // The empty text gets a note, since a bare pair of quotes is easy to overlook in the list.
      values += a->values[i].empty() ? "\"\" (empty)" : Quoted(a->values[i]);
    }
    parts.push_back(std::move(values));
  }
  // The range is added after the pattern, so the pattern comes last exactly when neither bound is
  // set. The choice of the final full stop relies on this order.
  if (!a->pattern.empty()) parts.push_back("a text matching " + std::string(a->pattern));
  if (a->minimum && a->maximum) {
    parts.push_back("from " + std::to_string(*a->minimum) + " to " + std::to_string(*a->maximum));
  } else if (a->minimum) {
    parts.push_back("at least " + std::to_string(*a->minimum));
  } else if (a->maximum) {
    parts.push_back("at most " + std::to_string(*a->maximum));
  }
  // Checks that are present but hold no limit also give "", so that no bare "Accepted: " appears.
  if (parts.empty()) return "";
  // Parts are joined by semicolons because the values already use commas: values a and b with a
  // minimum of 1 give: Accepted: one of "a", "b"; at least 1.
  std::string text = "Accepted: ";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += "; ";
    text += parts[i];
  }
  // A pattern ends the text as written: a full stop after it would read as
  // part of it.
  if (a->pattern.empty() || a->minimum || a->maximum) text += '.';
  return text;
}

// A text as a sentence: ending in a full stop unless it ends otherwise.
std::string Sentence(std::string_view text) {
  std::string s(text);
  // An empty text stays empty, which Meaning relies on to tell a missing description; back() would
  // also be undefined on it.
  if (!s.empty() && s.back() != '.' && s.back() != '?' && s.back() != '!') s += '.';
  return s;
}

// What an entry says of its key beyond its kind and first version: its
// meaning and what the checks accept.
std::string Meaning(const schema::Key& k) {
  std::string text = Sentence(k.doc);
  std::string accepted = AcceptedWords(k.accepted);
  // The space goes in only between two texts that are both there, so a key with neither gives ""
  // and KeyItem can leave the meaning out.
  if (!text.empty() && !accepted.empty()) text += ' ';
  return text + accepted;
}

// Whether two versions read a key alike.
bool SameReading(const schema::Key& a, const schema::Key& b) {
  // Compares the words the page would print, not the fields of the keys. The first version is not
  // part of it, so a difference in that alone does not make an older version's key be told again.
  return KindInWords(a.Type()) == KindInWords(b.Type()) && Meaning(a) == Meaning(b);
}

// "Text, since 1.0.0. What it means. Accepted: ..."
Block KeyItem(const schema::Document& d, const schema::Place& e) {
  const schema::Key& key = d.KeyOf(e);
  std::string text = KindInWords(key.Type());
  // KindInWords returns at least one word, so text[0] exists. The cast to unsigned char is needed
  // because toupper is undefined for negative char values.
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  // The first version is taken from the place, not from the key: a record held at several places
  // may have come to each in a different version.
  text += ", since " + std::string(e.since) + ".";
  std::string meaning = Meaning(key);
  if (!meaning.empty()) text += " " + meaning;
  return Item(e.path, std::move(text));
}

// Any pre-release suffix counts: 1.5.0-experimental gives true and 1.4.0 false. A version that
// does not parse gives false, as the pre-release is read only after a successful parse.
bool Experimental(std::string_view version) {
  Result<semver::Version> v = semver::NewVersion(version);
  return v && !v->PreRelease.empty();
}

// The experimental note depends on the config version, not on the spec version that the sentence
// names.
std::string Writes(const schema::Document& d) {
  std::string text = "Writes Plinth spec version " + d.spec + ".";
  if (Experimental(d.version)) text += " Experimental: its keys and output may still change.";
  return text;
}

// Changes ASCII letters only, whatever the locale, and leaves other bytes alone: "skua" becomes
// "SKUA".
std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return s;
}

// How an older version's keys differ from the newest's: the keys it
// lacks (each at the highest place it lacks), then those it reads
// otherwise or that only it has, told in full.
void Differences(std::vector<Block>& blocks, const schema::Document& older,
                 const schema::Document& newest) {
  const std::string newer(newest.version);
  std::string lacks;
  // Runs parallel to newest.places, so that a key can look up its parent by index. This needs
  // parents to stand before their children in places.
  std::vector<bool> missing(newest.places.size(), false);
  for (size_t i = 0; i < newest.places.size(); ++i) {
    const schema::Place& e = newest.places[i];
    // Header keys have a section of their own and are left out of the comparison in both
    // directions.
    if (newest.KeyOf(e).header) continue;
    if (older.Find(e.path)) continue;
    // Marked before the parent is looked at, so that the mark passes down through every level:
    // with storage.luks lacking, storage.luks[].clevis is marked but not named, and the keys below
    // clevis are skipped in turn.
    missing[i] = true;
    if (e.parent >= 0 && missing[static_cast<size_t>(e.parent)]) continue;
    if (!lacks.empty()) lacks += ", ";
    lacks += e.path;
  }
  std::vector<Block> differ;
  for (const schema::Place& e : older.places) {
    if (older.KeyOf(e).header) continue;
    const schema::Place* there = newest.Find(e.path);
    // A key of the same place, kind and meaning is dropped here, which keeps the older version's
    // list short.
    if (there && SameReading(newest.KeyOf(*there), older.KeyOf(e))) continue;
    Block item = KeyItem(older, e);
    // A key the newest version no longer has is told in full with this note before it; one that
    // merely changed shows the older reading alone.
    if (!there) item.text = "Not in " + newer + ". " + item.text;
    differ.push_back(std::move(item));
  }
  // With nothing lacking and nothing different, a single sentence stands in for both lists, so the
  // subsection is never left without a statement.
  if (lacks.empty() && differ.empty()) {
    blocks.push_back(Prose("Its keys are those of " + newer + "."));
    return;
  }
  if (!lacks.empty()) {
    blocks.push_back(Paragraph("It lacks these keys of " + newer +
                               ", with everything below them: " + lacks + "."));
  }
  if (!differ.empty()) {
    blocks.push_back(Paragraph("These keys it reads otherwise than " + newer + ":"));
    blocks.insert(blocks.end(), std::make_move_iterator(differ.begin()),
                  std::make_move_iterator(differ.end()));
  }
}

// A variant's section: its versions, the newest's keys in a subsection
// per key at the top, then each older version, newest first.
Section VariantSection(std::span<const schema::Document> versions) {
  // The span must not be empty, as back() is undefined then.
  const schema::Document& newest = versions.back();
  const std::string_view variant = newest.variant;
  Section s{.name = "VARIANT " + Upper(variant)};
  s.blocks.push_back({.kind = Block::Kind::Subsection, .text = "Versions"});
  for (const schema::Document& d : versions) {
    s.blocks.push_back(Item(std::string(d.version), Writes(d)));
  }
  const std::string newer(newest.version);
  s.blocks.push_back(Paragraph(
      "The keys of " + std::string(variant) + " " + newer + " follow, under the key at their top" +
      (versions.size() > 1 ? "; then what each older version reads otherwise." : ".")));
  for (const schema::Place& e : newest.places) {
    if (newest.KeyOf(e).header) continue;
    // A place without a parent opens a subsection and is then also its first item. The keys below
    // it land under the right heading only because they follow it in places.
    if (e.parent < 0) s.blocks.push_back({.kind = Block::Kind::Subsection, .text = e.path});
    s.blocks.push_back(KeyItem(newest, e));
  }

  // Counts down over the older versions, skipping the newest. The decrement happens in the
  // condition: with three versions the body sees 1 and then 0, and with one it does not run.
  // Testing before decrementing also keeps the unsigned index from wrapping inside the body.
  for (size_t i = versions.size() - 1; i-- > 0;) {
    const schema::Document& d = versions[i];
    s.blocks.push_back({.kind = Block::Kind::Subsection,
                        .text = std::string(variant) + " " + std::string(d.version)});
    s.blocks.push_back(Prose(Writes(d)));
    Differences(s.blocks, d, newest);
  }
  return s;
}

// "a, b and c".
std::string Words(std::span<const std::string_view> words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    // Two words are joined by "and" alone, a single word stands by itself, and an empty span gives
    // "".
    if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

// The words for true and false come from the decoder's own lists and follow any change there. The
// rest is fixed prose, to be changed by hand along with the behaviour it describes.
Section Description() {
  return {
      .name = "DESCRIPTION",
      .blocks = {
          Prose("A Sorrel config is one YAML document, a mapping whose header keys variant and "
                "version come first and name its dialect: the keys the rest of the document may "
                "hold, and the Plinth spec version sorrel(1) writes from it. This page lists "
                "every key of every registered variant and version by its place in the "
                "document: the keys that lead to it from the top, joined by dots, with [] after "
                "a list for each of its items, as in storage.files[].contents.source."),
          Paragraph("Each key comes with its kind, the first version of its variant that has "
                    "it, what it means and, where the checks allow only some values, what they "
                    "accept. A kind is a text, an integer, a boolean, a mapping of texts (keys "
                    "and values both texts), a record (a mapping whose keys are listed below it) "
                    "or a list of one of these. A required text has no absent state: left out, "
                    "it reads as the empty text; an optional record left out differs from one "
                    "written empty. For each variant the keys of its newest "
                    "version are listed in full, then for each older version what differs."),
          Paragraph("Every key may be written as null (the key with nothing after it, or ~): it "
                    "reads as absent, or empty. A boolean written plain is true for " +
                    Words(decode::kTrueWords) + ", and false for " + Words(decode::kFalseWords) +
                    ". An integer is written in YAML 1.1 syntax: 0644 "
                    "is octal, the prefixes 0o, 0x and 0b are read, and underscores may separate "
                    "digits. A plain scalar given to a text key is a text (name: 123 is the text "
                    "\"123\"), and a quoted scalar is never a boolean or an integer."),
          Paragraph("A key that the document's version does not know is not translated and "
                    "draws the warning \"Unused key\" with its name, an error with --strict; "
                    "the warning says which newer version knows it, or which key was most likely "
                    "meant. The merge key << merges a mapping, or a list of mappings, into the "
                    "mapping it is written in, whose own keys win; it is reported as an unused "
                    "key all the same."),
      }};
}

// The shape of a document: the header keys first, as the newest version
// of the first variant has them.
Section Synopsis(std::span<const schema::Document> documents) {
  Section s{.name = "SYNOPSIS",
            .blocks = {Prose("A YAML document whose first keys name its variant and version:")}};
  // Without documents there is no variant to show, and front() below would be undefined.
  if (documents.empty()) return s;
  // The grouping is a temporary that is gone after this line. The reference stays usable because
  // it names the document a span views, not the span itself.
  const schema::Document& d = schema::ByVariant(documents).front().back();
  // Relies on the order of kHeaderKeys: the first is paired with the variant, the second with the
  // version.
  s.blocks.push_back(Verbatim(std::string(kHeaderKeys[0]) + ": " + std::string(d.variant) + "\n" +
                              std::string(kHeaderKeys[1]) + ": " + std::string(d.version) + "\n" +
                              "# then the keys of that variant and version\n"));
  return s;
}

Section HeaderKeys(std::span<const schema::Document> documents) {
  Section s{.name = "HEADER KEYS",
            .blocks = {Prose("Both header keys are texts, and both must be given:")}};
  std::string variants;
  // Goes by group, so a variant with several versions is named once.
  for (std::span<const schema::Document> versions : schema::ByVariant(documents)) {
    if (!variants.empty()) variants += ", ";
    variants += Quoted(versions.front().variant);
  }
  for (std::string_view name : kHeaderKeys) {
    std::string_view doc;
    for (const schema::Document& d : documents) {
      // Guards front(); the header keys are looked for in a document's first record only.
      if (d.records.empty()) continue;
      for (const schema::Key& k : d.records.front().keys) {
        // The first description that is not empty wins, in the order of the documents; later ones
        // are ignored even if they differ.
        if (k.name == name && doc.empty()) doc = k.doc;
      }
    }
    std::string text = doc.empty() ? "" : Sentence(doc) + " ";
    // Every header key other than variant gets the wording for version, so a third header key
    // would need a case of its own.
    text += name == "variant" ? "Accepted: one of " + variants + "."
                              : "Accepted: a version of the variant, exactly as listed under it "
                                "below, pre-release suffix included.";
    s.blocks.push_back(Item(std::string(name), std::move(text)));
  }
  s.blocks.push_back(
      Paragraph("Any other pair is the error \"No translator exists for variant "
                "... with version ...\"."));
  return s;
}

}  // namespace

// The list is tested first, so a list is never called optional or required. For single values the
// absent state decides: an optional integer is "integer", a plain one "integer, 0 when absent"; an
// optional text is "text", a plain one "required text".
std::string KindInWords(const record::TypeDesc& type) {
  const schema::Shape s = schema::ShapeOf(type);
  const TypeKind kind = s.value->kind;
  if (s.list) return "list of " + Plural(kind, true);
  std::string one = Plural(kind, false);
  if (s.optional) return kind == TypeKind::Record ? "optional " + one : one;
  // Without an absent state of its own, a key left out reads as its zero.
  switch (kind) {
    case TypeKind::String:
      return "required " + one;
    case TypeKind::Int:
      return one + ", 0 when absent";
    case TypeKind::Bool:
      return one + ", false when absent";
    // Mappings and plain records end here with the bare word, without a note on absence.
    default:
      return one;
  }
}

// The runs are moved in, but each points to its Example, so the loaded examples must outlive the
// returned document.
FormatDoc ConfigManual(std::span<const schema::Document> documents,
                       std::vector<ExampleRun> examples) {
  FormatDoc doc{.name = "sorrel-config",
                .summary = "the keys of a Sorrel config, for every variant and version",
                .title = "Sorrel config reference",
                .program = "sorrel",
                .examples = std::move(examples),
                .see_also = {"sorrel(1)", "sorrel-check(1)"}};
  doc.sections.push_back(Synopsis(documents));
  doc.sections.push_back(Description());
  doc.sections.push_back(HeaderKeys(documents));
  for (std::span<const schema::Document> versions : schema::ByVariant(documents)) {
    doc.sections.push_back(VariantSection(versions));
  }
  return doc;
}

// Reads every file first, then builds the examples from them. Results are appended to `out`, and
// after an error it may hold what was added before the failure.
Status LoadConfigExamples(const fs::path& dir, ConfigExamples* out) {
  // The path begins with "examples/" to match the names built below, which carry that prefix
  // whatever `dir` is called.
  struct Shown {
    std::string_view path, title, intro;
    std::vector<ExampleCommand> commands;
  };
  static const Shown shown[] = {
      {"examples/skua-web-server.yaml",
       "A web server",
       "A skua config with an operator, files inline and from the files directory, a tree of "
       "static files, a data disk with a generated mount unit, and a mirrored boot disk whose "
       "root is encrypted:",
       {{.args = {"--pretty", "-d", "examples", "examples/skua-web-server.yaml"},
         .before = "Translated with the files directory given, indented:",
         .after = "The boot device became two disks, their partitions and filesystems, two "
                  "arrays and an encrypted volume; the tree became one file entry per file."}}},
      {"examples/albatross-worker.yaml",
       "A cluster resource",
       "An albatross config names the resource and the role of the machines it applies to:",
       {{.args = {"examples/albatross-worker.yaml"},
         .before = "It becomes a MachineConfig resource:"}}},
  };

  // Every regular file below the directory, in byte order of their paths,
  // as examples/... from the top of the source tree where the commands run.
  std::vector<std::string> all;
  std::error_code ec;
  // increment(ec) is used in place of ++, which would throw: a failed step sets ec, the loop ends
  // and the error is returned below. A directory that cannot be opened sets ec at once.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) all.push_back(fs::relative(it->path(), dir, ec).string());
  }
  if (ec) return Error("reading " + dir.string() + ": " + ec.message());
  // Directory iteration has no specified order; without the sort the supporting files could come
  // in a different order on each file system.
  std::sort(all.begin(), all.end());

  std::vector<ExampleFile> files;
  for (const std::string& path : all) {
    std::ifstream in(dir / path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Only the input stream is checked. Inserting an empty file sets the fail bit on `text`, not
    // on `in`, so an empty file is accepted with empty contents.
    if (!in.is_open() || in.bad()) return Error("reading " + (dir / path).string() + " failed");
    // Adding at the end of a deque leaves references to its elements valid, so `name` survives the
    // next emplace_back and earlier views stay good. A vector could move the strings away from
    // under them.
    const std::string& name = out->texts.emplace_back("examples/" + path);
    files.push_back({.path = name, .contents = out->texts.emplace_back(std::move(text).str())});
  }
  for (const Shown& s : shown) {
    Example e{.title = s.title, .intro = s.intro, .commands = s.commands};
    // The file with the shown path is the example's document; all others support it, including the
    // documents of the other examples.
    for (const ExampleFile& f : files) (f.path == s.path ? e.files : e.support).push_back(f);
    // A listed path that was not found is an error, so a renamed example cannot drop out of the
    // page unnoticed.
    if (e.files.empty()) return Error("no example " + std::string(s.path) + " in " + dir.string());
    out->examples.push_back(std::move(e));
  }
  return {};
}

}  // namespace sorrel::internal::docs
