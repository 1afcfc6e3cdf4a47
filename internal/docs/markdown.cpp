#include "internal/docs/markdown.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "support/utf8.hpp"

namespace sorrel::internal::docs {
namespace {

bool IsWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// A section's name as a heading: "SEE ALSO" is "See also".
std::string SentenceCase(std::string_view name) {
  std::string s(name);
  for (size_t i = 1; i < s.size(); ++i) {
    s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  }
  return s;
}

// The longest run of backticks in a text.
size_t LongestTicks(std::string_view text) {
  size_t run = 0, longest = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A text in a code span, delimited by one more backtick than it holds in a row.
std::string Code(std::string_view text) {
  std::string ticks(LongestTicks(text) + 1, '`');
  const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
  return ticks + (pad ? " " : "") + std::string(text) + (pad ? " " : "") + ticks;
}

// A fence that no line of `text` closes early: longer than any run of
// backticks in it, wherever the run sits (a fence may be indented).
std::string Fence(std::string_view text) {
  return std::string(std::max<size_t>(3, LongestTicks(text) + 1), '`');
}

// The anchors a repository browser gives headings: lower case, spaces as
// hyphens, other punctuation dropped, a repeat numbered.
class Anchors {
 public:
  std::string Add(std::string_view heading) {
    std::string slug;
    for (char c : heading) {
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80) {
        slug += static_cast<char>(std::tolower(u));
      } else if (c == ' ') {
        slug += '-';
      }
    }
    int& seen = seen_[slug];
    std::string anchor = seen == 0 ? slug : slug + "-" + std::to_string(seen);
    ++seen;
    return anchor;
  }

 private:
  std::map<std::string, int> seen_;
};

// Builds the document as blocks separated by blank lines, list items
// kept together.
class Doc {
 public:
  void Heading(int level, std::string_view plain) {
    Open(false);
    text_ += std::string(static_cast<size_t>(level), '#') + " " + MarkdownEscape(plain) + "\n";
  }
  void Paragraph(std::string_view plain) {
    Open(false);
    text_ += MarkdownEscape(plain) + "\n";
    paragraph_ = true;
  }
  // Text that goes on the paragraph before it, or starts one.
  void Prose(std::string_view plain) {
    if (!paragraph_) return Paragraph(plain);
    text_.back() = ' ';
    text_ += MarkdownEscape(plain) + "\n";
  }
  void Item(std::string_view tag, std::string_view plain) {
    Open(true);
    text_ += "- " + Code(tag) + ": " + MarkdownEscape(plain) + "\n";
  }
  void Markdown(std::string_view markdown) {
    Open(false);
    text_ += markdown;
    text_ += '\n';
  }
  void Verbatim(std::string_view plain, std::string_view info = {}) {
    Open(false);
    std::string body;
    for (size_t i = 0; i < plain.size();) {
      uint32_t rune;
      size_t n = DecodeRune(plain, i, &rune);
      if (n != 0 && (rune >= 0x20 || rune == '\n' || rune == '\t') && rune != 0x7f) {
        body.append(plain.substr(i, n));
      }
      i += n == 0 ? 1 : n;
    }
    if (!body.empty() && body.back() != '\n') body += '\n';
    std::string fence = Fence(body);
    text_ += fence + std::string(info) + "\n" + body + fence + "\n";
  }
  std::string Take() { return std::move(text_); }

 private:
  // Starts a block: a blank line after the one before, unless both are
  // items of one list.
  void Open(bool item) {
    if (!text_.empty() && !(item && item_)) text_ += '\n';
    item_ = item;
    paragraph_ = false;
  }

  std::string text_;
  bool item_ = false, paragraph_ = false;
};

void Blocks(Doc& d, const std::vector<Block>& blocks) {
  for (const Block& b : blocks) {
    switch (b.kind) {
      case Block::Kind::Prose:
        d.Prose(b.text);
        break;
      case Block::Kind::Paragraph:
        d.Paragraph(b.text);
        break;
      case Block::Kind::Verbatim:
        d.Verbatim(b.text);
        break;
      case Block::Kind::Item:
        d.Item(b.tag, b.text);
        break;
      case Block::Kind::Subsection:
        d.Heading(3, b.text);
        break;
    }
  }
}

void Examples(Doc& d, const FormatDoc& doc) {
  d.Heading(2, "Examples");
  for (const ExampleRun& run : doc.examples) {
    const Example& e = *run.example;
    d.Heading(3, e.title);
    d.Paragraph(e.intro);
    for (const ExampleFile& f : e.files) {
      d.Markdown(Code(f.path) + ":");
      std::string_view path = f.path;
      const bool yaml = path.ends_with(".yaml") || path.ends_with(".yml");
      d.Verbatim(f.contents, yaml ? "yaml" : "");
    }
    for (size_t i = 0; i < e.commands.size(); ++i) {
      const ExampleCommand& c = e.commands[i];
      const CommandRun& r = run.runs[i];
      d.Paragraph(c.before);
      d.Verbatim(Screen(doc.program, c, r, /*output_first=*/false), "console");
      std::string after = Afterword(c, r);
      if (!after.empty()) d.Paragraph(after);
    }
  }
}

}  // namespace

std::string MarkdownEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size();) {
    uint32_t rune;
    const size_t n = DecodeRune(text, i, &rune);
    const size_t at = i;
    i += n == 0 ? 1 : n;
    if (n == 0) continue;
    if (rune == '\n' || rune == '\t') rune = ' ';
    if (rune < 0x20 || rune == 0x7f) continue;
    if (rune >= 0x80) {
      out.append(text.substr(at, n));
      continue;
    }
    const char c = static_cast<char>(rune);
    bool escape = false;
    switch (c) {
      case '\\':
      case '`':
      case '*':
      case '<':
      case '~':
      case '$':
        escape = true;
        break;
      // Brackets make a link only as "[text](url)", "[text][ref]" or a
      // definition "[ref]: url"; alone they read as written.
      case '[':
        escape = out.empty();
        break;
      case ']':
        escape = i < text.size() && (text[i] == '(' || text[i] == '[' || text[i] == ':');
        break;
      case '_':
        escape = at == 0 || i >= text.size() || !IsWordByte(text[at - 1]) || !IsWordByte(text[i]);
        break;
      case '&':
        escape = i < text.size() && (IsWordByte(text[i]) || text[i] == '#');
        break;
      case '#':
      case '-':
      case '+':
      case '=':
      case '>':
        escape = out.empty();
        break;
      case '.':
      case ')': {
        // "1. " or "1) " at the start would begin an ordered list.
        escape = !out.empty() &&
                 std::all_of(out.begin(), out.end(), [](char d) { return d >= '0' && d <= '9'; });
        break;
      }
      default:
        break;
    }
    if (escape) out += '\\';
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string MarkdownPage(const FormatDoc& doc) {
  Anchors anchors;
  Doc body;
  std::string contents;
  auto link = [&](int depth, std::string_view heading) {
    contents += std::string(static_cast<size_t>(depth) * 2, ' ') + "- [" + MarkdownEscape(heading) +
                "](#" + anchors.Add(heading) + ")\n";
  };
  anchors.Add(doc.title);
  anchors.Add("Contents");
  for (const Section& s : doc.sections) {
    const std::string name = SentenceCase(s.name);
    link(0, name);
    body.Heading(2, name);
    for (const Block& b : s.blocks) {
      if (b.kind == Block::Kind::Subsection) link(1, b.text);
    }
    Blocks(body, s.blocks);
  }
  if (!doc.examples.empty()) {
    link(0, "Examples");
    for (const ExampleRun& run : doc.examples) link(1, run.example->title);
    Examples(body, doc);
  }
  if (!doc.see_also.empty()) {
    link(0, "See also");
    body.Heading(2, "See also");
    std::string refs;
    for (std::string_view ref : doc.see_also) refs += (refs.empty() ? "" : ", ") + Code(ref);
    body.Markdown(refs);
  }

  std::string out =
      "<!-- Generated from Sorrel's record descriptions by sorrel_docs; do not "
      "edit. -->\n\n# " +
      MarkdownEscape(doc.title) + "\n\n" + Code(std::string(doc.name) + "(5)") + ": " +
      MarkdownEscape(doc.summary) + ".\n\n## Contents\n\n" + contents + "\n";
  out += body.Take();
  return out;
}

}  // namespace sorrel::internal::docs
