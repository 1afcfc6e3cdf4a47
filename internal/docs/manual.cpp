#include "internal/docs/manual.hpp"

#include <algorithm>
#include <cstdio>

#include "support/utf8.hpp"

namespace sorrel::internal::docs {
namespace {

// A sentence ends at ".", "?" or "!" followed by a space and a capital
// letter; abbreviations before a capital are rare enough in these texts.
bool EndsSentence(std::string_view text, size_t i) {
  char c = text[i];
  if (c != '.' && c != '?' && c != '!') return false;
  size_t next = text.find_first_not_of(" \t", i + 1);
  return next != std::string_view::npos && next > i + 1 && text[next] >= 'A' && text[next] <= 'Z';
}

// mandoc's limit for input lines that could be broken.
constexpr size_t kMaxLine = 80;

// The characters of one piece of text in roff, with no regard for lines.
std::string EscapeChars(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size();) {
    uint32_t rune;
    size_t n = DecodeRune(text, i, &rune);
    i += n == 0 ? 1 : n;
    if (n == 0) continue;
    if (rune == '\t') rune = ' ';
    if (rune < 0x20 || rune == 0x7f) continue;
    switch (rune) {
      case '\\':
        out += "\\e";
        break;
      case '-':
        out += "\\-";
        break;
      case '"':
        out += "\\(dq";
        break;
      default:
        if (rune < 0x80) {
          out += static_cast<char>(rune);
        } else {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\[u%04X]", static_cast<unsigned>(rune));
          out += buf;
        }
    }
  }
  return out;
}

void TrimTrailingSpaces(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
}

// Builds the page as input lines: requests, and text lines that always come
// escaped from plain text.
class Page {
 public:
  // A request with arguments already in roff.
  void Request(std::string_view macro, std::string_view args = {}) {
    text_ += '.';
    text_ += macro;
    if (!args.empty()) (text_ += ' ') += args;
    text_ += '\n';
  }
  // Roff written here, in this file, already escaped.
  void Roff(std::string_view roff) { (text_ += roff) += '\n'; }
  // Plain prose, filled.
  void Prose(std::string_view plain) { Roff(RoffEscape(plain, /*fill=*/true)); }
  void Paragraph(std::string_view plain) {
    Request("PP");
    Prose(plain);
  }
  // Text shown as it is, line for line, indented in the example font, as a
  // paragraph of its own.
  void Verbatim(std::string_view plain) {
    Request("PP");
    Request("RS");
    Request("EX");
    std::string lines = RoffEscape(plain);
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    Roff(lines);
    Request("EE");
    Request("RE");
  }
  void Section(std::string_view name) { Request("SH", name); }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string Bold(std::string_view plain) { return "\\fB" + RoffEscape(plain) + "\\fR"; }
std::string Italic(std::string_view plain) { return "\\fI" + RoffEscape(plain) + "\\fR"; }

std::string LongForm(const OptionDoc& o) { return "--" + std::string(o.name); }
std::string ShortForm(const OptionDoc& o) { return "-" + std::string(o.shorthand); }

void Blocks(Page& p, const std::vector<Block>& blocks) {
  for (const Block& b : blocks) {
    switch (b.kind) {
      case Block::Kind::Prose:
        p.Prose(b.text);
        break;
      case Block::Kind::Paragraph:
        p.Paragraph(b.text);
        break;
      case Block::Kind::Verbatim:
        p.Verbatim(b.text);
        break;
      case Block::Kind::Item:
        p.Request("TP");
        p.Roff(Bold(b.tag));
        p.Prose(b.text);
        break;
      case Block::Kind::Subsection:
        p.Request("SS", RoffEscape(b.text));
        break;
    }
  }
}

void Synopsis(Page& p, const ProgramDoc& doc) {
  p.Section("SYNOPSIS");
  p.Roff(Bold(doc.name));
  for (const OptionDoc& o : doc.options) {
    if (!o.visible()) continue;
    std::string form = o.shorthand.empty() ? LongForm(o) : ShortForm(o);
    std::string group = "[" + Bold(form);
    if (!o.argument.empty()) group += " " + Italic(o.argument);
    p.Roff(group + "]");
  }
  std::string operand = Italic(doc.operand.name);
  if (doc.operand.optional) operand = "[" + operand + "]";
  if (doc.operand.repeats) operand += " .\\|.\\|.";
  p.Roff(operand);
}

void OptionsSection(Page& p, const ProgramDoc& doc) {
  p.Section("OPTIONS");
  for (const OptionDoc& o : doc.options) {
    if (!o.visible()) continue;
    p.Request("TP");
    std::string tag;
    if (!o.shorthand.empty()) tag = Bold(ShortForm(o)) + ", ";
    tag += Bold(LongForm(o));
    if (!o.argument.empty()) tag += " " + Italic(o.argument);
    p.Roff(tag);
    p.Prose(o.manual);
  }
  Blocks(p, doc.option_notes);
}

void Examples(Page& p, std::string_view program, const std::vector<ExampleRun>& examples,
              bool output_first) {
  if (examples.empty()) return;
  p.Section("EXAMPLES");
  for (const ExampleRun& run : examples) {
    const Example& e = *run.example;
    p.Request("SS", RoffEscape(e.title));
    p.Prose(e.intro);
    for (const ExampleFile& f : e.files) {
      p.Paragraph(std::string(f.path) + ":");
      p.Verbatim(f.contents);
    }
    for (size_t i = 0; i < e.commands.size(); ++i) {
      const ExampleCommand& c = e.commands[i];
      const CommandRun& r = run.runs[i];
      p.Paragraph(c.before);
      p.Verbatim(Screen(program, c, r, output_first));
      std::string after = Afterword(c, r);
      if (!after.empty()) p.Paragraph(after);
    }
  }
}

void SeeAlso(Page& p, const std::vector<std::string_view>& refs) {
  if (refs.empty()) return;
  p.Section("SEE ALSO");
  std::string lines;
  for (std::string_view ref : refs) {
    // "sorrel(1)" as the name in bold and its section after it.
    size_t paren = std::min(ref.find('('), ref.size());
    if (!lines.empty()) lines += ",\n";
    lines += Bold(ref.substr(0, paren)) + RoffEscape(ref.substr(paren));
  }
  p.Roff(lines);
}

// The page's first lines: what made it and its title line.
void Title(Page& p, std::string_view made_from, std::string_view name, int section,
           std::string_view volume, std::string_view release, std::string_view date) {
  std::string upper(name);
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  p.Roff(".\\\" Generated from " + std::string(made_from) + " by sorrel_docs; do not edit.");
  p.Request("TH", RoffEscape(upper) + " " + std::to_string(section) + " " + std::string(date) +
                      " \"Sorrel " + RoffEscape(release) + "\" \"" + std::string(volume) + "\"");
}

void Name(Page& p, std::string_view name, std::string_view summary) {
  p.Section("NAME");
  p.Roff(RoffEscape(name) + " \\- " + RoffEscape(summary));
}

// The variants whose documents become a resource, as "a" or "a and b".
std::string ResourceVariants(const std::vector<Dialect>& dialects) {
  std::vector<std::string> names;
  for (const Dialect& d : dialects) {
    if (d.resource && (names.empty() || names.back() != d.variant)) names.push_back(d.variant);
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

std::vector<Block> Description(const ManualInput& in) {
  std::vector<Block> blocks = {Prose(
      "Sorrel reads one Sorrel config, a YAML document, from input-file or, without one, from "
      "standard input; of a stream of several YAML documents only the first is read. The "
      "document's header keys variant and version name its dialect (see VARIANTS AND "
      "VERSIONS). Sorrel checks the document, expands its conveniences (file contents "
      "written inline or read from local files, embedded as data URLs and gzip-compressed "
      "when that is shorter; whole local directory trees; generated mount and swap units; "
      "encrypted and mirrored boot disks) and writes a Plinth config, the JSON document a "
      "provisioning agent reads at a machine's first boot.")};
  std::string resources = ResourceVariants(in.dialects);
  if (!resources.empty()) {
    blocks.push_back(Prose("For the cluster variant " + resources +
                           " the result is a MachineConfig resource written as YAML, which "
                           "holds the Plinth config."));
  }
  blocks.push_back(
      Paragraph("The result goes to standard output, or to the file named with -o, followed by one "
                "newline. Findings about the document, with the line and column of the YAML that "
                "caused each, go to standard error before anything else (see FINDINGS). When the "
                "translation fails nothing is written."));
  return blocks;
}

std::vector<Block> OptionNotes() {
  return {
      Paragraph("A long option's value follows it as the next argument or after an equals sign "
                "(--output out.json, --output=out.json); a short option's value follows as the "
                "next argument, directly, or after an equals sign (-o out.json, -oout.json, "
                "-o=out.json). Short boolean options combine: -sp is -s -p. A boolean option "
                "takes an explicit value after an equals sign, as in --strict=false: one of 1, "
                "t, T, TRUE, true, True, 0, f, F, FALSE, false and False."),
      Paragraph("Options may come before or after the input file. The argument -- ends the "
                "options: what follows is the input file, also when it starts with a hyphen. "
                "A lone - is the name of a file, not standard input; to read standard input, "
                "name no input file."),
      Paragraph("An unknown option or one without its value (\"unknown flag: --bogus\") is "
                "printed on standard error above the usage text, and again alone on standard "
                "output; more than one input file prints the usage text. Both end with exit "
                "status 2."),
  };
}

Section Versions(const ManualInput& in) {
  Section s{.name = "VARIANTS AND VERSIONS"};
  s.blocks.push_back(
      Prose("The header keys variant and version choose the schema the document is read with and "
            "the Plinth spec version written. The version must name a registered version exactly, "
            "pre-release suffix included; any other is the error \"No translator exists for "
            "variant ... with version ...\". The registered versions are:"));
  for (size_t i = 0; i < in.dialects.size(); ++i) {
    const Dialect& d = in.dialects[i];
    if (i == 0 || in.dialects[i - 1].variant != d.variant) {
      s.blocks.push_back({.kind = Block::Kind::Subsection, .text = d.variant});
    }
    std::string text;
    if (d.resource) {
      text = "writes a MachineConfig resource around a Plinth " + d.plinth_version +
             " config; with --raw, the bare Plinth " + d.plinth_version + " config.";
    } else {
      text = "writes a Plinth " + d.plinth_version + " config.";
    }
    if (d.experimental) {
      text += " Experimental: a pre-release, whose keys and output may still change.";
    }
    s.blocks.push_back(Item(d.version, std::move(text)));
  }
  s.blocks.push_back(Paragraph(
      "A key of a newer version is unknown to an older one: it draws the warning \"Unused "
      "key\" (an error with --strict) and is not translated."));
  return s;
}

Section FilesDirectory() {
  return {.name = "FILES DIRECTORY",
          .blocks = {
              Prose("Local contents (a file's contents given as local: with a path) and trees "
                    "(storage.trees, whole directories) are read only from the files directory "
                    "given with -d/--files-dir, and only below it: a local path or a tree that "
                    "leads out of it (../x), a missing or special file (a named pipe, a device) "
                    "and a directory named as a file are findings, never read. Paths in the "
                    "document are relative to the files directory; the files directory itself, "
                    "when relative, to the working directory."),
              Paragraph("Symbolic links below the files directory are followed only while they "
                        "stay inside it: a link whose relative target stays below the directory "
                        "is followed, while one that leads out is the error \"local file path "
                        "resolves outside the files directory through a symbolic link\". A link "
                        "with an absolute target counts as leading out wherever it points, and so "
                        "does one whose target climbs above the files directory, even to come "
                        "back. The files directory itself may be a link. The links of a tree are "
                        "copied as links, their targets as written, and are never read."),
              Paragraph("At most 1 GiB is read from any one file; a larger one is the error "
                        "\"read <path>: larger than the 1 GiB limit\"."),
              Paragraph("Without -d, a document with local contents or trees fails with the error "
                        "\"local file paths are relative to a files directory that must be "
                        "specified with -d/--files-dir\"."),
          }};
}

Section Findings() {
  return {.name = "FINDINGS",
          .blocks = {
              Prose("Sorrel reports what it finds on standard error, one finding per line, "
                    "before its result, in the form"),
              Verbatim("error at $.storage.files.0.path, line 5 col 13: path not absolute\n"),
              Paragraph("with the kind of the finding (error, warning or info), the place in the "
                        "document as a path from its top ($, then keys and list indexes joined by "
                        "dots), the line and column of the YAML that caused it, and the message. A "
                        "finding in what Sorrel generated is reported at the place of the source "
                        "it came from. A finding that has no place leaves out the path, the "
                        "position, or both."),
              Paragraph("Errors make the translation fail; warnings and infos do not, except that "
                        "--strict fails on unknown keys. A failed translation ends with one more "
                        "line, \"Error translating config: \" and the cause, such as \"source "
                        "config is invalid\" for errors in the document or \"config generated was "
                        "invalid\" for errors found in the config it would write. A file that "
                        "cannot be read or written is reported in one line such as \"failed to "
                        "open web.yaml: open web.yaml: No such file or directory\"."),
              Paragraph("A document that cannot be read at all (not YAML, a value of the wrong "
                        "kind, an unknown key with --strict) gets no finding lines: the error line "
                        "names every problem instead, each on its own line with its line, column "
                        "and path, such as \"line 6 col 7: unknown key \"moed\" at "
                        "$.storage.files.0; did you mean \"mode\"?\". sorrel-check(1) checks many "
                        "documents at once and prints every finding and problem in the forms "
                        "editors and CI read."),
          }};
}

Section ExitStatus() {
  return {.name = "EXIT STATUS",
          .blocks = {
              Item("0", "The config was translated and written; or --help or --version."),
              Item("1",
                   "The input could not be read (or holds more than 1 GiB), the translation "
                   "failed (running out of memory included), or the output could not be "
                   "written."),
              Item("2",
                   "An option or the number of arguments is wrong; or Sorrel stopped on an "
                   "internal defect, printing \"panic: \" and a message on standard error."),
          }};
}

}  // namespace

std::string RoffEscape(std::string_view text, bool fill) {
  std::vector<std::string> lines(1);
  auto new_line = [&lines] {
    TrimTrailingSpaces(lines.back());
    lines.emplace_back();
  };
  // A word of filled text goes on the current line while that stays within
  // the limit, else on a new line.
  auto add_word = [&](std::string_view word) {
    std::string escaped = EscapeChars(word);
    std::string& line = lines.back();
    if (!line.empty() && line.size() + 1 + escaped.size() > kMaxLine) new_line();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += escaped;
  };

  size_t pos = 0;
  while (pos <= text.size()) {
    size_t eol = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, eol - pos);
    if (!fill) {
      lines.back() += EscapeChars(line);
    } else {
      size_t i = 0;
      while (i < line.size()) {
        size_t begin = line.find_first_not_of(" \t", i);
        if (begin == std::string_view::npos) break;
        size_t stop = std::min(line.find_first_of(" \t", begin), line.size());
        add_word(line.substr(begin, stop - begin));
        i = stop;
        if (EndsSentence(line, stop - 1)) new_line();
      }
    }
    pos = eol + 1;
    if (eol < text.size()) new_line();
  }
  TrimTrailingSpaces(lines.back());

  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    if (!lines[i].empty() && (lines[i][0] == '.' || lines[i][0] == '\'')) out += "\\&";
    out += lines[i];
  }
  if (fill && !out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string ManualPage(const ProgramDoc& doc, std::string_view release, std::string_view date) {
  Page p;
  Title(p, "Sorrel's option table", doc.name, 1, "User Commands", release, date);
  Name(p, doc.name, doc.summary);
  Synopsis(p, doc);
  p.Section("DESCRIPTION");
  Blocks(p, doc.description);
  OptionsSection(p, doc);
  for (const Section& s : doc.sections) {
    p.Section(s.name);
    Blocks(p, s.blocks);
  }
  Examples(p, doc.name, doc.examples, doc.output_first);
  SeeAlso(p, doc.see_also);
  return p.Take();
}

std::string FormatPage(const FormatDoc& doc, std::string_view release, std::string_view date) {
  Page p;
  Title(p, "Sorrel's record descriptions", doc.name, 5, "File Formats", release, date);
  // Key names are looked up as written: never hyphenated (HY is what the
  // man macros turn hyphenation back on with after an example), and the
  // lines not stretched around a long pattern.
  p.Request("nr", "HY 0");
  p.Request("nh");
  p.Request("ad", "l");
  Name(p, doc.name, doc.summary);
  for (const Section& s : doc.sections) {
    p.Section(s.name);
    Blocks(p, s.blocks);
  }
  Examples(p, doc.program, doc.examples, /*output_first=*/false);
  SeeAlso(p, doc.see_also);
  return p.Take();
}

ProgramDoc SorrelProgram(const ManualInput& in) {
  return {.name = "sorrel",
          .summary = "translate Sorrel configs into Plinth configs",
          .options = std::vector<OptionDoc>(in.options.begin(), in.options.end()),
          .operand = {.name = kInputArgument, .completes = Completes::Document, .optional = true},
          .description = Description(in),
          .option_notes = OptionNotes(),
          .sections = {Versions(in), FilesDirectory(), Findings(), ExitStatus()},
          .examples = in.examples,
          .see_also = {"sorrel-check(1)", "sorrel-config(5)"}};
}

std::string ManualPage(const ManualInput& in) {
  return ManualPage(SorrelProgram(in), in.release, in.date);
}

const std::vector<Example>& ManualExamples() {
  static const std::vector<Example> examples = {
      {.title = "Contents inline and from the files directory",
       .intro = "A document that writes two files, one with its contents inline and one with "
                "the contents of a local file:",
       .files = {{"web.yaml",
                  "variant: skua\n"
                  "version: 1.5.0-experimental\n"
                  "storage:\n"
                  "  files:\n"
                  "    - path: /etc/motd\n"
                  "      mode: 0644\n"
                  "      contents:\n"
                  "        inline: Welcome!\n"
                  "    - path: /etc/issue\n"
                  "      contents:\n"
                  "        local: banner\n"},
                 {"files/banner", "Hello from a local file\n"}},
       .commands = {{.args = {"--pretty", "-d", "files", "web.yaml"},
                     .before = "With the files directory files, indented:",
                     .after = "Both contents became data URLs, and the mode 0644 is the "
                              "octal 420."},
                    {.args = {"web.yaml"},
                     .status = 1,
                     .before = "Without -d the local contents cannot be read:"}}},
      {.title = "Mistakes and --strict",
       .intro = "Findings name the place of the mistake, also when it is found in the config "
                "Sorrel generates:",
       .files = {{"motd.yaml",
                  "variant: skua\n"
                  "version: 1.5.0-experimental\n"
                  "storage:\n"
                  "  files:\n"
                  "    - path: etc/motd\n"
                  "      mode: 644\n"},
                 {"typo.yaml",
                  "variant: skua\n"
                  "version: 1.5.0-experimental\n"
                  "storage:\n"
                  "  files:\n"
                  "    - path: /etc/motd\n"
                  "      moed: 0644\n"}},
       .commands = {{.args = {"motd.yaml"},
                     .status = 1,
                     .before = "A relative path, and a mode written in decimal:"},
                    {.args = {"typo.yaml"},
                     .before = "A misspelt key is only a warning, and the key is left out:"},
                    {.args = {"--strict", "typo.yaml"},
                     .status = 1,
                     .before = "With --strict it fails the translation:"}}},
      {.title = "A cluster resource",
       .intro = "A document of the cluster variant names the resource and the role of the "
                "machines it applies to, and may add settings the cluster applies itself:",
       .files = {{"worker.yaml",
                  "variant: albatross\n"
                  "version: 4.10.0-experimental\n"
                  "metadata:\n"
                  "  name: worker-motd\n"
                  "  labels:\n"
                  "    machineconfig.sorrel.dev/role: worker\n"
                  "storage:\n"
                  "  files:\n"
                  "    - path: /etc/motd\n"
                  "      mode: 0644\n"
                  "      contents:\n"
                  "        inline: Managed by the cluster.\n"
                  "albatross:\n"
                  "  kernel_arguments:\n"
                  "    - nosmt\n"
                  "  fips: true\n"}},
       .commands = {{.args = {"worker.yaml"}, .before = "It becomes a MachineConfig resource:"},
                    {.args = {"--raw", "--pretty", "worker.yaml"},
                     .before = "With --raw, the bare Plinth config, and a warning for each "
                               "setting that has no place in it:"}}},
  };
  return examples;
}

}  // namespace sorrel::internal::docs
