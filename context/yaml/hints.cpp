#include "context/yaml/hints.hpp"

#include "support/quote.hpp"

namespace sorrel::context::yaml::detail {

namespace {

constexpr size_t kNone = std::string_view::npos;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string At(int64_t line, int64_t column) {
  return "line " + std::to_string(line) + " col " + std::to_string(column);
}

// One line of the input, without its line break.
struct Line {
  size_t start = 0;  // its first byte in the input
  std::string_view text;
};

Line LineAt(std::string_view in, size_t offset) {
  size_t start = offset == 0 ? kNone : in.rfind('\n', offset - 1);
  start = start == kNone ? 0 : start + 1;
  size_t end = in.find('\n', offset);
  if (end == kNone) end = in.size();
  std::string_view text = in.substr(start, end - start);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return {start, text};
}

// How a line of block YAML is laid out, as far as the hints need: its
// indentation, the dashes of sequence items, and a key with its value.
struct Layout {
  size_t indent = 0;     // the blanks before anything else
  bool tab = false;      // ... and whether a tab is among them
  bool item = false;     // the line starts a sequence item
  size_t content = 0;    // past the indentation and the items' dashes
  size_t colon = kNone;  // the ':' after a key (a blank or the line's end follows it)
  std::string_view key;  // as written, quotes included
  size_t value = kNone;  // the value after the key, when it starts on this line
};

Layout LayoutOf(std::string_view s) {
  Layout l;
  size_t i = 0;
  for (; i < s.size() && Blank(s[i]); ++i) l.tab |= s[i] == '\t';
  l.indent = i;
  while (i < s.size() && s[i] == '-' && (i + 1 == s.size() || Blank(s[i + 1]))) {
    l.item = true;
    for (++i; i < s.size() && Blank(s[i]);) ++i;
  }
  l.content = i;
  if (i == s.size() || s[i] == '#') return l;
  auto colon_at = [&](size_t c) { return s[c] == ':' && (c + 1 == s.size() || Blank(s[c + 1])); };
  size_t key_end = i;
  if (s[i] == '"' || s[i] == '\'') {
    const char quote = s[i];
    size_t j = i + 1;
    for (; j < s.size(); ++j) {
      if (quote == '"' && s[j] == '\\') {
        ++j;
      } else if (s[j] == quote) {
        if (quote == '"' || j + 1 == s.size() || s[j + 1] != '\'') break;
        ++j;  // '' stands for one quote
      }
    }
    if (j >= s.size()) return l;  // the key goes on past this line
    key_end = j + 1;
    size_t c = key_end;
    while (c < s.size() && Blank(s[c])) ++c;
    if (c == s.size() || !colon_at(c)) return l;
    l.colon = c;
  } else {
    // Flow collections, explicit keys, anchors, tags, aliases and block
    // scalars are past what a hint can read from one line.
    if (std::string_view("[]{},?&*!|>%@`").find(s[i]) != kNone) return l;
    for (size_t j = i; j < s.size() && l.colon == kNone; ++j) {
      if (s[j] == '#' && Blank(s[j - 1])) return l;  // the rest is a comment
      if (colon_at(j)) l.colon = j;
    }
    if (l.colon == kNone || l.colon == i) {  // ": x" holds no key
      l.colon = kNone;
      return l;
    }
    key_end = l.colon;
    while (Blank(s[key_end - 1])) --key_end;
  }
  l.key = s.substr(i, key_end - i);
  size_t v = l.colon + 1;
  while (v < s.size() && Blank(s[v])) ++v;
  if (v < s.size() && s[v] != '#') l.value = v;
  return l;
}

// Whether a value starting with this character is a plain scalar.
bool PlainStart(char c) { return std::string_view("\"'[]{},&*!|>%@`#").find(c) == kNone; }

// A key as the hint shows it: quoted keys as written, plain ones quoted.
std::string Shown(std::string_view key) {
  return key.starts_with('"') || key.starts_with('\'') ? std::string(key) : Quote(key);
}

}  // namespace

std::optional<std::string> SyntaxHint(const SyntaxFault& f) {
  if (f.context == "while scanning a quoted scalar" &&
      f.problem == "found unexpected end of stream") {
    return "the quoted value that starts at " + At(f.context_line, f.context_column) +
           " is never closed";
  }
  if (!f.offset || *f.offset > f.input.size()) return std::nullopt;
  const size_t offset = *f.offset;
  // The input ended inside a flow collection: whatever the parser expected
  // there, the bracket was not closed.
  if (f.open_flow && offset == f.input.size()) {
    return "the \"" + std::string(1, f.open_flow) + "\" at " + At(f.flow_line, f.flow_column) +
           " is never closed";
  }
  const Line line = LineAt(f.input, offset);
  const Layout here = LayoutOf(line.text);
  const size_t column = offset - line.start;  // in bytes: the indentation is ASCII
  if (here.tab && column <= here.indent) {
    return "line " + std::to_string(f.line) + " is indented with a tab; YAML indents with spaces";
  }
  if (f.problem != "mapping values are not allowed in this context" || here.colon == kNone) {
    return std::nullopt;
  }
  if (here.colon < column) {
    // "key: some: thing": the second colon ends a plain value.
    if (here.value < column && PlainStart(line.text[here.value]) && column + 1 < line.text.size() &&
        Blank(line.text[column + 1])) {
      return "the value of " + Shown(here.key) + " holds \": \"; put the value in quotes";
    }
    return std::nullopt;
  }
  if (here.colon != column) return std::nullopt;
  // A key more indented than the key above it, whose plain value (perhaps
  // over several lines) therefore runs on into this line.
  int64_t number = f.line;
  for (Line above = line; above.start > 0;) {
    above = LineAt(f.input, above.start - 1);
    --number;
    const Layout l = LayoutOf(above.text);
    // Blank lines belong to a plain value; a comment ends it.
    if (l.content == above.text.size()) continue;
    if (above.text[l.content] == '#') return std::nullopt;
    if (l.colon == kNone) {
      if (l.item) return std::nullopt;
      continue;  // a plain value going on from a line further up
    }
    if (l.value == kNone || !PlainStart(above.text[l.value]) || l.content >= here.indent) {
      return std::nullopt;
    }
    const std::string key = Shown(l.key);
    return "line " + std::to_string(number) + " gives " + key + " a value; indent line " +
           std::to_string(f.line) + " to match " + key + ", or make the value of " + key +
           " a mapping";
  }
  return std::nullopt;
}

}  // namespace sorrel::context::yaml::detail
