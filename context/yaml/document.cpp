#include "context/yaml/document.hpp"

#include <yaml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "context/yaml/hints.hpp"
#include "support/quote.hpp"
#include "support/utf8.hpp"

namespace sorrel::context::yaml {

const Document::Wide& Document::WideOf(uint32_t node) const { return wide_.find(node)->second; }

bool DocNodeRef::lasting() const {
  return (doc_->nodes_[index_].flags() & Document::kInInput) || doc_->arena_pool_ != nullptr;
}

std::string_view DocNodeRef::stored_tag() const {
  if (doc_->json_) return Document::JSONTag(text());
  return doc_->tags_.at(index_);
}

std::optional<size_t> DocNodeRef::find_key(std::string_view key) const {
  constexpr size_t kScanned = 16;  // below this many pairs a scan is cheaper
  const size_t n = size();
  if (kind() != NodeKind::Mapping) return std::nullopt;
  if (n <= kScanned) {
    for (size_t i = n; i-- > 0;) {
      if (this->key(i).text() == key) return i;
    }
    return std::nullopt;
  }
  auto [it, fresh] = doc_->key_index_.try_emplace(index_);
  auto& index = it->second;
  if (fresh) {
    index.reserve(n);
    for (size_t i = 0; i < n; ++i) index[std::string(this->key(i).text())] = static_cast<uint32_t>(i);
  }
  auto found = index.find(key);
  if (found == index.end()) return std::nullopt;
  return found->second;
}


namespace {

std::string AtNode(DocNodeRef n) {
  return "line " + std::to_string(n.line()) + " col " + std::to_string(n.column());
}

// A load error at a place: the text leads with the place, the problem
// holds it apart.
Error Located(int64_t line, int64_t column, std::string path, std::string message) {
  Error e("line " + std::to_string(line) + " col " + std::to_string(column) + ": " + message);
  e.problems.push_back(Problem{line, column, std::move(path), std::move(message)});
  return e;
}

// The first problem among a complete mapping's keys, in document order: a
// key that is not a scalar (aliases to scalars count as scalars), or, when
// `repeats` is set, one that repeats an earlier key (`earlier`).
struct KeyFault {
  size_t key;
  std::optional<size_t> earlier;
};

// Small mappings, the usual case, are checked pairwise; large ones by hash.
std::optional<KeyFault> FindKeyFault(DocNodeRef map, bool repeats) {
  constexpr size_t kPairwise = 8;
  const size_t n = map.size();
  if (!repeats || n <= kPairwise) {
    // Small mappings, most of a config's, compare their keys pairwise.
    std::string_view names[kPairwise];
    for (size_t i = 0; i < n; ++i) {
      DocNodeRef key = map.key(i);
      if (key.kind() != NodeKind::Scalar) return KeyFault{i, std::nullopt};
      if (!repeats) continue;
      const std::string_view name = key.text();
      for (size_t j = 0; j < i; ++j) {
        if (names[j] == name) return KeyFault{i, j};
      }
      names[i] = name;
    }
    return std::nullopt;
  }
  std::unordered_map<std::string_view, size_t> seen;
  seen.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    DocNodeRef key = map.key(i);
    if (key.kind() != NodeKind::Scalar) return KeyFault{i, std::nullopt};
    if (auto [it, fresh] = seen.emplace(key.text(), i); !fresh) return KeyFault{i, it->second};
  }
  return std::nullopt;
}

// A path as problems give it: the document itself is no place of its own.
std::string ProblemPath(std::string path) { return path == "$" ? std::string() : path; }

// `map_path` is the mapping's own path ("$..."), when known; a repeated
// key's problem is placed at the key's path below it.
Error KeyError(DocNodeRef map, const KeyFault& fault, std::optional<std::string> map_path) {
  DocNodeRef key = map.key_as_written(fault.key);
  if (!fault.earlier) {
    return Located(key.line(), key.column(), ProblemPath(map_path.value_or("")),
                   "mapping keys must be scalars");
  }
  std::string_view name = map.key(fault.key).text();
  std::string path = map_path ? *map_path + "." + std::string(name) : "";
  return Located(key.line(), key.column(), std::move(path),
                 "mapping key " + Quote(name) + " already defined at " +
                     AtNode(map.key_as_written(*fault.earlier)));
}

// The encoding a document that is not UTF-8 is written in, judged by its
// first characters, as YAML's own detection does, but from up to four of
// them: ASCII in UTF-32 is a non-zero byte and three NULs, in UTF-16 a
// non-zero byte and one NUL. A document in UTF-8 with a NUL further on is
// not taken for either. Nothing when the input may be UTF-8, or is UTF-16
// with its byte order mark (which libyaml reads).
std::optional<std::string_view> ForeignEncoding(std::string_view in) {
  if (in.starts_with(std::string_view("\xff\xfe\0\0", 4))) return "UTF-32LE";
  if (in.starts_with(std::string_view("\0\0\xfe\xff", 4))) return "UTF-32BE";
  if (in.starts_with("\xff\xfe") || in.starts_with("\xfe\xff")) return std::nullopt;
  // Whether the first (up to four) units of `width` bytes each have their
  // only non-zero byte at `at`.
  auto ascii_units = [&](size_t width, size_t at) {
    const size_t units = std::min<size_t>(in.size() / width, 4);
    for (size_t u = 0; u < units; ++u) {
      for (size_t b = 0; b < width; ++b) {
        if ((in[u * width + b] != '\0') != (b == at)) return false;
      }
    }
    return units > 0;
  };
  if (ascii_units(4, 0)) return "UTF-32LE";
  if (ascii_units(4, 3)) return "UTF-32BE";
  if (ascii_units(2, 0)) return "UTF-16LE without a byte order mark";
  if (ascii_units(2, 1)) return "UTF-16BE without a byte order mark";
  return std::nullopt;
}

}  // namespace

Status CheckKeysOf(DocNodeRef mapping) {
  if (!mapping || mapping.kind() != NodeKind::Mapping) return std::nullopt;
  if (auto fault = FindKeyFault(mapping, true)) return KeyError(mapping, *fault, std::nullopt);
  return std::nullopt;
}

size_t Document::MemoryBytes() const {
  size_t tags = 0;
  for (const auto& [k, v] : tags_) tags += sizeof(k) + v.capacity() + 32;
  return pool_.capacity() + nodes_.capacity() * sizeof(Node) + links_.capacity() * sizeof(uint32_t) +
         tags + wide_.size() * (sizeof(Wide) + 32);
}

void Document::StartPool(Pool pool) {
  if (pool != Pool::kArena || !(pool_arena_ = record::Arena::Scoped())) return;
  // Texts start past the room the arena takes for its header.
  const char header[record::Arena::kAdoptedHeader] = {};
  pool_.append(header, sizeof header);
}

void Document::Trim() {
  nodes_.shrink_to_fit();
  links_.shrink_to_fit();
  if (pool_arena_ && pool_.size() == record::Arena::kAdoptedHeader) pool_ = {};  // no text pooled
  pool_.shrink_to_fit();
  if (pool_arena_ && pool_.size() != 0) {
    // The escaped texts now last as long as the records the decoder makes
    // of them, which view them there instead of copying each.
    const size_t size = pool_.size();
    arena_pool_ = pool_.release();
    pool_arena_->Adopt(const_cast<char*>(arena_pool_), size);
  }
  pool_arena_ = nullptr;
}

bool Document::Link(uint32_t node, std::vector<uint32_t>& pending, size_t first) {
  Node& n = nodes_[node];
  size_t count = pending.size() - first;
  if (links_.size() + count > std::numeric_limits<uint32_t>::max()) return false;
  n.first = static_cast<uint32_t>(links_.size());
  if (n.kind() == NodeKind::Mapping) {
    count /= 2;
    for (size_t i = 0; i < count; ++i) links_.push_back(pending[first + 2 * i]);
  } else {
    links_.append(pending.data() + first, count);
  }
  SetCount(node, static_cast<uint32_t>(count));
  pending.resize(first);
  return true;
}

// Turns libyaml's event stream into the node table. Collections are built
// with one shared stack of child indices, so that every collection's
// children land contiguously in links_ when it closes.
class Loader {
 public:
  Loader(std::string_view input, const LoadOptions& options) : options_(options), cursor_(input) {
    doc_.input_ = input;
    doc_.keys_unique_ = options.check_nested_keys && !options.allow_repeated_keys;
    doc_.StartPool(options.pool);
    // Config-like YAML has a node every 8 to 12 bytes (8 in compact JSON)
    // and a link every 15 to 19; texts in block scalars make it sparser.
    // These guesses leave room for documents twice as dense. The slack is
    // never touched, and is given back at the end without a copy.
    doc_.nodes_.reserve_hint(input.size() / 4 + 16);
    doc_.links_.reserve_hint(input.size() / 8 + 16);
  }

  Result<Document> Run() {
    if (auto encoding = ForeignEncoding(doc_.input_)) {
      return Located(1, 1, "",
                     "the document is not UTF-8 (it looks like " + std::string(*encoding) +
                         "); write it as UTF-8, or as UTF-16 with a byte order mark");
    }
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser)) return Error("cannot initialise the YAML parser");
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(doc_.input_.data()),
                                 doc_.input_.size());
    Status err = Events(parser);
    yaml_parser_delete(&parser);
    if (err) return *err;
    doc_.Trim();
    return std::move(doc_);
  }

 private:
  // libyaml's marks count characters, and scalars are found in the input by
  // byte offset: the cursor turns one into the other, walking forward as the
  // scalars come (their marks never go back). Where it cannot follow (input
  // libyaml decoded from UTF-16, bytes it does not read as UTF-8, a mark
  // behind it) it gives no offset, and the scalar is copied.
  class Cursor {
   public:
    explicit Cursor(std::string_view input) : input_(input) {
      // libyaml skips a byte order mark without counting it.
      if (input.starts_with("\xef\xbb\xbf")) bytes_ = 3;
      lost_ = input.starts_with("\xff\xfe") || input.starts_with("\xfe\xff");
      if (!lost_) wide_ = NextWide(bytes_);
    }

    std::optional<size_t> ByteOffset(size_t chars) {
      // Most scalars start before the next multi-byte character.
      if (!lost_ && chars >= chars_ && chars - chars_ <= wide_ - bytes_) [[likely]] {
        bytes_ += chars - chars_;
        chars_ = chars;
        return bytes_;
      }
      return Walk(chars);
    }

   private:
    [[gnu::noinline]] std::optional<size_t> Walk(size_t chars) {
      if (lost_ || chars < chars_) return std::nullopt;
      while (chars_ < chars) {
        if (bytes_ < wide_) {
          // Up to the next multi-byte character, a character is a byte.
          const size_t step = std::min(chars - chars_, wide_ - bytes_);
          bytes_ += step;
          chars_ += step;
          continue;
        }
        uint32_t rune;
        const size_t n = bytes_ < input_.size() ? DecodeRune(input_, bytes_, &rune) : 0;
        if (n == 0) {
          lost_ = true;
          return std::nullopt;
        }
        bytes_ += n;
        ++chars_;
        wide_ = NextWide(bytes_);
      }
      return bytes_;
    }

    // Where the first byte from `from` on that is not ASCII is, found a word
    // at a time: each byte of the input is looked at once.
    size_t NextWide(size_t from) const {
      size_t at = from;
      for (uint64_t word; at + 8 <= input_.size(); at += 8) {
        std::memcpy(&word, input_.data() + at, 8);
        if (word & 0x8080808080808080u) break;
      }
      while (at < input_.size() && static_cast<unsigned char>(input_[at]) < 0x80) ++at;
      return at;
    }

    std::string_view input_;
    size_t chars_ = 0;
    size_t bytes_ = 0;
    size_t wide_ = 0;  // the first byte at or after bytes_ that is not ASCII
    bool lost_ = false;
  };

  struct Open {
    uint32_t node;
    bool flow;
    bool anchored;       // its anchor is the last of open_anchors_
    size_t first_child;  // index into pending_
  };

  static std::string At(const yaml_mark_t& m) {
    return "line " + std::to_string(m.line + 1) + " col " + std::to_string(m.column + 1);
  }

  // Which node's path PathHere spells: the one the loader would attach
  // next, the last one it attached, or the innermost open collection.
  enum class Here { kNext, kLast, kOpen };

  // A load error at a mark of libyaml's.
  Error LocatedAt(const yaml_mark_t& m, std::string path, std::string message) const {
    return Located(static_cast<int64_t>(m.line) + 1, static_cast<int64_t>(m.column) + 1,
                   ProblemPath(std::move(path)), std::move(message));
  }

  // The path of a node as the open collections tell it. A mapping whose
  // node in question is a key, or one being built as a key, ends the path
  // at the mapping. Only asked when loading fails.
  std::string PathHere(Here which) const {
    std::string path = "$";
    const size_t levels = stack_.size() - (which == Here::kOpen && !stack_.empty());
    for (size_t i = 0; i < levels; ++i) {
      const bool innermost = i + 1 == stack_.size();
      const size_t begin = stack_[i].first_child;
      size_t n = (innermost ? pending_.size() : stack_[i + 1].first_child) - begin;
      if (innermost && which == Here::kNext) ++n;
      if (n == 0) break;
      path += '.';
      if (doc_.nodes_[stack_[i].node].kind() == NodeKind::Sequence) {
        path += std::to_string(n - 1);
        continue;
      }
      DocNodeRef key;
      if (n % 2 == 0) key = DocNodeRef(&doc_, pending_[begin + n - 2]);
      if (key && key.kind() == NodeKind::Alias) key = key.target();
      if (!key || key.kind() != NodeKind::Scalar) {
        path.pop_back();
        break;
      }
      path += key.text();
    }
    return path;
  }

  std::pair<int64_t, int64_t> PlaceOfOffset(size_t offset) const {
    int64_t line = 1, col = 1;
    for (size_t i = 0; i < offset && i < doc_.input_.size(); ++i) {
      if (doc_.input_[i] == '\n') {
        ++line;
        col = 1;
      } else if ((static_cast<unsigned char>(doc_.input_[i]) & 0xc0) != 0x80) {
        ++col;
      }
    }
    return {line, col};
  }

  Error ParserError(const yaml_parser_t& p) const {
    std::string problem = p.problem ? p.problem : "unknown YAML error";
    if (p.error == YAML_READER_ERROR) {
      auto [line, col] = PlaceOfOffset(p.problem_offset);
      if (p.problem_value != -1) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%X", static_cast<unsigned>(p.problem_value));
        problem += std::string(" ") + hex;
      }
      return Located(line, col, "", std::move(problem));
    }
    if (p.error == YAML_MEMORY_ERROR) return Error("out of memory while parsing YAML");
    if (auto hint = detail::SyntaxHint(Fault(p, problem))) {
      problem += " (" + *hint + ")";
    } else if (p.context) {
      problem += std::string(" (") + p.context + " at " + At(p.context_mark) + ")";
    }
    // libyaml's scanner reads ahead of the events, by a line or more, so
    // the collections open when it fails need not hold the place; the
    // parser fails inside the innermost one.
    return LocatedAt(p.problem_mark, p.error == YAML_PARSER_ERROR ? PathHere(Here::kOpen) : "",
                     std::move(problem));
  }

  // What the hints read about a syntax error: where it is in the input and
  // which flow collection is open around it.
  detail::SyntaxFault Fault(const yaml_parser_t& p, std::string_view problem) const {
    detail::SyntaxFault f;
    f.input = doc_.input_;
    f.offset = Cursor(doc_.input_).ByteOffset(p.problem_mark.index);
    f.line = static_cast<int64_t>(p.problem_mark.line) + 1;
    f.problem = problem;
    if (p.context) {
      f.context = p.context;
      f.context_line = static_cast<int64_t>(p.context_mark.line) + 1;
      f.context_column = static_cast<int64_t>(p.context_mark.column) + 1;
    }
    if (!stack_.empty() && stack_.back().flow) {
      DocNodeRef open(&doc_, stack_.back().node);
      f.open_flow = open.kind() == NodeKind::Mapping ? '{' : '[';
      f.flow_line = open.line();
      f.flow_column = open.column();
    }
    return f;
  }

  Status Events(yaml_parser_t& parser) {
    bool in_document = false;
    while (true) {
      yaml_event_t ev;
      if (!yaml_parser_parse(&parser, &ev)) return ParserError(parser);
      // Each handler says whether loading goes on; the one that stops it
      // leaves its error in error_, so that the events that bring none (all
      // but one) pass no error back.
      bool go = true;
      bool done = false;
      switch (ev.type) {
        case YAML_STREAM_END_EVENT:
          done = true;
          break;
        case YAML_DOCUMENT_START_EVENT:
          in_document = true;
          break;
        case YAML_DOCUMENT_END_EVENT:
          // Only the first document counts; the rest of the stream is not read.
          done = in_document;
          break;
        case YAML_SCALAR_EVENT:
          go = Scalar(ev);
          break;
        case YAML_ALIAS_EVENT:
          go = Alias(ev);
          break;
        case YAML_SEQUENCE_START_EVENT: {
          const auto& q = ev.data.sequence_start;
          go = Start(ev, NodeKind::Sequence, q.anchor, q.tag, q.style == YAML_FLOW_SEQUENCE_STYLE);
          break;
        }
        case YAML_MAPPING_START_EVENT: {
          const auto& m = ev.data.mapping_start;
          go = Start(ev, NodeKind::Mapping, m.anchor, m.tag, m.style == YAML_FLOW_MAPPING_STYLE);
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
          go = End();
          break;
        default:
          break;
      }
      Release(ev);
      if (!go) return std::move(error_);
      if (done) return std::nullopt;
    }
  }

  // What yaml_event_delete does for the events of a node: their strings are
  // libyaml's mallocs, freed here without its walk over every kind of event
  // and its clearing of the whole event, which cost as much again as
  // building the node. A document start, which may hold directives, is
  // left to libyaml.
  static void Release(yaml_event_t& ev) {
    // Anchors and tags are mostly absent.
    auto release = [](unsigned char* p) {
      if (p) std::free(p);
    };
    switch (ev.type) {
      case YAML_SCALAR_EVENT:
        release(ev.data.scalar.anchor);
        release(ev.data.scalar.tag);
        std::free(ev.data.scalar.value);
        break;
      case YAML_ALIAS_EVENT:
        std::free(ev.data.alias.anchor);
        break;
      case YAML_SEQUENCE_START_EVENT:
        release(ev.data.sequence_start.anchor);
        release(ev.data.sequence_start.tag);
        break;
      case YAML_MAPPING_START_EVENT:
        release(ev.data.mapping_start.anchor);
        release(ev.data.mapping_start.tag);
        break;
      case YAML_DOCUMENT_START_EVENT:
        yaml_event_delete(&ev);
        break;
      default:
        break;
    }
  }

  // The error that stops loading: kept, and the handler returns false.
  [[gnu::noinline, gnu::cold]] bool Fail(Error e) {
    error_ = std::move(e);
    return false;
  }

  // Checked for every node, so the error is built out of line and the check
  // stays a compare.
  bool CheckSize(const yaml_event_t& ev) {
    if (doc_.nodes_.size() >= std::numeric_limits<uint32_t>::max() - 1) [[unlikely]] {
      return Fail(TooManyNodes(ev));
    }
    return true;
  }
  [[gnu::noinline, gnu::cold]] Error TooManyNodes(const yaml_event_t& ev) const {
    return LocatedAt(ev.start_mark, PathHere(Here::kNext), "document has too many nodes");
  }

  // A node made whole at once: most nodes' column and count fit the node.
  [[gnu::always_inline]] uint32_t NewNode(const yaml_mark_t& m, NodeKind kind, uint8_t flags = 0, uint32_t first = 0,
                   uint32_t count = 0) {
    const auto id = static_cast<uint32_t>(doc_.nodes_.size());
    Document::Node n;
    n.line_kind = static_cast<uint32_t>(std::min<size_t>(m.line + 1, Document::Node::kLineMask)) |
                  (static_cast<uint32_t>(kind) << 27) | (static_cast<uint32_t>(flags) << 29);
    n.first = first;
    const auto column =
        static_cast<uint32_t>(std::min<size_t>(m.column + 1, std::numeric_limits<uint32_t>::max()));
    if (column < Document::Node::kNarrowLimit && count < Document::Node::kNarrowLimit) [[likely]] {
      n.narrow = column | (count << 16);
    } else {
      n.narrow = Document::Node::kWide;
      Widen(id, column, count);
    }
    doc_.nodes_.push_back(n);
    return id;
  }
  [[gnu::noinline, gnu::cold]] void Widen(uint32_t node, uint32_t column, uint32_t count) {
    doc_.wide_[node] = Document::Wide{column, count};
  }

  [[gnu::always_inline]] void Attach(uint32_t node) {
    if (!stack_.empty()) [[likely]] {
      pending_.push_back(node);
    } else if (!doc_.has_root_) {
      doc_.root_ = node;
      doc_.has_root_ = true;
    }
  }

  void Anchor(const unsigned char* anchor, uint32_t node) {
    if (anchor) anchors_[reinterpret_cast<const char*>(anchor)] = node;
  }

  bool Scalar(const yaml_event_t& ev) {
    if (!CheckSize(ev)) return false;
    const auto& s = ev.data.scalar;
    if (s.length > std::numeric_limits<uint32_t>::max() ||
        doc_.pool_.size() + s.length > std::numeric_limits<uint32_t>::max()) {
      return Fail(LocatedAt(ev.start_mark, PathHere(Here::kNext), "scalar too long"));
    }
    const auto id = static_cast<uint32_t>(doc_.nodes_.size());
    uint8_t flags = s.style == YAML_PLAIN_SCALAR_STYLE ? Document::kPlain : 0;
    // Most scalars are written exactly as their value (plain, or quoted
    // without escapes): point into the input instead of copying. The bytes
    // there are compared, so an offset that is off can only cost a copy.
    std::optional<size_t> at;
    if (s.style != YAML_LITERAL_SCALAR_STYLE && s.style != YAML_FOLDED_SCALAR_STYLE) {
      at = cursor_.ByteOffset(ev.start_mark.index);
    }
    if (at && (s.style == YAML_SINGLE_QUOTED_SCALAR_STYLE || s.style == YAML_DOUBLE_QUOTED_SCALAR_STYLE)) {
      ++*at;  // past the opening quote
    }
    const auto& in = doc_.input_;
    uint32_t first;
    if (at && *at <= in.size() && s.length <= in.size() - *at &&
        *at <= std::numeric_limits<uint32_t>::max() &&
        std::memcmp(in.data() + *at, s.value, s.length) == 0) {
      first = static_cast<uint32_t>(*at);
      flags |= Document::kInInput;
    } else {
      first = static_cast<uint32_t>(doc_.pool_.size());
      doc_.pool_.append(reinterpret_cast<const char*>(s.value), s.length);
    }
    // Only explicit tags matter to readers; libyaml reports a tag for plain
    // scalars only when one was written.
    if (s.tag && !(s.plain_implicit || s.quoted_implicit)) {
      flags |= Document::kTagged;
      doc_.tags_[id] = reinterpret_cast<const char*>(s.tag);
    }
    NewNode(ev.start_mark, NodeKind::Scalar, flags, first, static_cast<uint32_t>(s.length));
    Anchor(s.anchor, id);
    Attach(id);
    return true;
  }

  bool Alias(const yaml_event_t& ev) {
    if (!CheckSize(ev)) return false;
    const char* name = reinterpret_cast<const char*>(ev.data.alias.anchor);
    auto it = anchors_.find(name);
    if (it == anchors_.end()) {
      return Fail(LocatedAt(ev.start_mark, PathHere(Here::kNext),
                            "unknown anchor " + Quote(name) + " referenced"));
    }
    Attach(NewNode(ev.start_mark, NodeKind::Alias, 0, it->second));
    return true;
  }

  // Where a collection is, whatever anchor or tag stands before it. libyaml
  // starts the event at the anchor or tag, and ends it at the token that
  // opens the collection: for a block mapping the (zero-width) mapping start
  // at its first key, or at the "?" of an explicit first key; for a flow
  // collection just after its "{" or "[". So a block mapping is placed at
  // its first key and a flow collection at its bracket, anchored, tagged or
  // not. A block sequence keeps the event's start (its first "-", or its
  // anchor or tag when it has one).
  static yaml_mark_t Position(const yaml_event_t& ev, NodeKind kind, bool flow, bool properties) {
    if (kind == NodeKind::Mapping && !flow) return ev.end_mark;
    if (flow && properties && ev.end_mark.column > 0) {
      yaml_mark_t m = ev.end_mark;
      --m.column;
      --m.index;
      return m;
    }
    return ev.start_mark;
  }

  bool Start(const yaml_event_t& ev, NodeKind kind, const unsigned char* anchor,
             const unsigned char* tag, bool flow) {
    if (!CheckSize(ev)) return false;
    if (stack_.size() >= static_cast<size_t>(kMaxDepth)) {
      return Fail(LocatedAt(ev.start_mark, PathHere(Here::kNext),
                            "document is nested deeper than " + std::to_string(kMaxDepth) + " levels"));
    }
    uint32_t id = NewNode(Position(ev, kind, flow, anchor || tag), kind);
    Attach(id);
    // An anchor is registered once its collection is complete (see End).
    if (anchor) open_anchors_.emplace_back(reinterpret_cast<const char*>(anchor));
    stack_.push_back(Open{id, flow, anchor != nullptr, pending_.size()});
    return true;
  }

  bool End() {
    const Open open = stack_.back();
    stack_.pop_back();
    if (!doc_.Link(open.node, pending_, open.first_child)) {
      pending_.resize(open.first_child);
      DocNodeRef node(&doc_, open.node);
      return Fail(Located(node.line(), node.column(), ProblemPath(PathHere(Here::kLast)),
                          "document has too many nodes"));
    }
    const bool mapping = doc_.nodes_[open.node].kind() == NodeKind::Mapping;
    if (mapping && (options_.check_nested_keys || stack_.empty())) {
      DocNodeRef map(&doc_, open.node);
      if (auto fault = FindKeyFault(map, !options_.allow_repeated_keys)) {
        return Fail(KeyError(map, *fault, PathHere(Here::kLast)));
      }
    }
    if (open.anchored) {
      anchors_[std::move(open_anchors_.back())] = open.node;
      open_anchors_.pop_back();
    }
    return true;
  }

  LoadOptions options_;
  Cursor cursor_;
  Document doc_;
  std::vector<Open> stack_;
  std::vector<std::string> open_anchors_;  // of the anchored open collections, innermost last
  Error error_{""};                        // what stopped loading (Fail)
  std::vector<uint32_t> pending_;
  std::unordered_map<std::string, uint32_t> anchors_;
};

Result<Document> Document::Load(std::string_view input, const LoadOptions& options) {
  return Loader(input, options).Run();
}

}  // namespace sorrel::context::yaml
