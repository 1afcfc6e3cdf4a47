#include "decode/decode.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "decode/suggest.hpp"
#include "support/pod_vector.hpp"
#include "support/quote.hpp"

namespace sorrel::decode {

using context::yaml::DocNodeRef;
using context::yaml::Document;
using context::yaml::NodeKind;
using record::FlatField;
using sorrel::Problem;
using record::TypeDesc;
using record::TypeKind;
using record::ValueRef;

namespace {

constexpr std::string_view kStrTag = "tag:yaml.org,2002:str";
constexpr std::string_view kIntTag = "tag:yaml.org,2002:int";
constexpr std::string_view kBoolTag = "tag:yaml.org,2002:bool";
constexpr std::string_view kFloatTag = "tag:yaml.org,2002:float";
constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";
constexpr std::string_view kMergeTag = "tag:yaml.org,2002:merge";

bool IsDigitOf(char c, int base) {
  if (base == 16) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return c >= '0' && c < '0' + base;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// A scalar as messages show it: quoted, and cut after 40 bytes.
std::string Shown(std::string_view text) {
  constexpr size_t kShown = 40;
  if (text.size() > kShown) return Quote(text.substr(0, kShown)) + "...";
  return Quote(text);
}

// What a node is, as the user wrote it.
std::string Written(DocNodeRef n) {
  switch (n.kind()) {
    case NodeKind::Mapping:
      return "a mapping";
    case NodeKind::Sequence:
      return "a list";
    default:
      return Shown(n.text());
  }
}

// What a value of this kind is written as.
std::string_view Expected(const TypeDesc& t) {
  switch (t.kind) {
    case TypeKind::Bool:
      return "a boolean";
    case TypeKind::Int:
      return "an integer";
    case TypeKind::String:
      return "a text";
    case TypeKind::List:
      return "a list";
    case TypeKind::Map:
      return "a mapping of texts";
    case TypeKind::Record:
      return "a mapping";
    case TypeKind::Optional:
      return Expected(t.Elem());
  }
  return "a value";
}

std::optional<bool> BoolText(std::string_view s) {
  if (s.size() > 5) return std::nullopt;
  for (std::string_view t : kTrueWords) {
    if (s == t) return true;
  }
  for (std::string_view t : kFalseWords) {
    if (s == t) return false;
  }
  return std::nullopt;
}

// The merge key: "<<" written plain, or tagged as a merge.
// `text` is the key's text, which the callers have at hand.
bool IsMergeKey(DocNodeRef key, std::string_view text) {
  if (text != "<<" || key.kind() != NodeKind::Scalar) return false;
  std::string_view tag = key.tag();
  return tag == kMergeTag || (tag.empty() && key.plain());
}

class Decoder {
 public:
  Decoder(const Document& doc, const DecodeOptions& options)
      : options_(options),
        key_of_(record::FieldKeyOf(options.tag)),
        budget_(10 * doc.node_count() + 100000),
        byte_budget_(10 * doc.input_size() + (size_t{1} << 20)),
        check_keys_(!doc.keys_unique()),
        collect_(options.unused != nullptr) {
    trail_.reserve(32);
  }

  void Run(DocNodeRef root, ValueRef target) { (void)Value(root, target); }

  // Every problem found, in document order, as one error; nothing when
  // there were none.
  Status Failure() {
    if (problems_.empty()) return std::nullopt;
    std::stable_sort(problems_.begin(), problems_.end(), [](const Refused& a, const Refused& b) {
      return a.problem.line != b.problem.line ? a.problem.line < b.problem.line
                                              : a.problem.column < b.problem.column;
    });
    std::string text;
    Error e("");
    e.problems.reserve(problems_.size());
    for (Refused& r : problems_) {
      const Problem& p = r.problem;
      if (!text.empty()) text.push_back('\n');
      text += "line " + std::to_string(p.line) + " col " + std::to_string(p.column) + ": ";
      if (!r.names_place) text += p.path + ": ";
      text += p.message;
      e.problems.push_back(std::move(r.problem));
    }
    problems_.clear();
    e.text = std::move(text);
    return e;
  }

  // The warnings found, in the records' order.
  void TakeWarnings(std::vector<context::Entry>& out) {
    const uint32_t* orders = orders_.data();
    std::stable_sort(found_.begin(), found_.end(), [orders](const Found& a, const Found& b) {
      return std::lexicographical_compare(orders + a.begin, orders + a.end, orders + b.begin,
                                          orders + b.end);
    });
    for (Found& f : found_) out.push_back(std::move(f.entry));
    found_.clear();
    orders_.clear();
  }

 private:
  // Each function below returns false only when the decoding must stop at
  // once (an alias budget crossed); any other problem is recorded and the
  // decoding goes on with the next sibling, so that one run names them all.

  // One step of the path to the value being decoded: a field (its key, and
  // its index in the flattened list plus one), a list item (its index), or a
  // key of a text map.
  enum class StepKind : uint8_t { kField, kItem, kMapKey };
  struct Step {
    std::string_view key;
    uint32_t order;
    StepKind kind;
  };
  // A warning and where it sorts: the steps' orders, then 0 and the key's
  // index in its mapping, so that a record's own warnings come before
  // anything below its fields; kept in `orders_` from `begin` to `end`.
  struct Found {
    size_t begin, end;
    context::Entry entry;
  };
  // A mapping merged into the one being decoded, and the outermost alias it
  // is reached through (none when it is written in place).
  struct Source {
    DocNodeRef map;
    DocNodeRef followed;
  };

  // Keeps the path while a field or an item is decoded: a push and a pop on
  // a reserved array, so that a problem can name its place.
  class Stepped {
   public:
    Stepped(Decoder& d, Step step) : d_(d) { d_.trail_.push_back(step); }
    ~Stepped() { d_.trail_.pop_back(); }
    Stepped(const Stepped&) = delete;
    Stepped& operator=(const Stepped&) = delete;

   private:
    Decoder& d_;
  };

  // Whether warnings are made here: not inside what an alias or a merge
  // brings (no path of the position tree leads there), and not once the
  // decoding has failed anyway.
  bool Warnable() const {
    return collect_ && alias_depth_ == 0 && merge_depth_ == 0 && problems_.empty();
  }

  // The path of the value being decoded, and of its key `key` when given.
  std::string PathText(std::optional<std::string_view> key = std::nullopt) const {
    std::string s = "$";
    for (const Step& step : trail_) {
      s.push_back('.');
      if (step.kind == StepKind::kItem) {
        s += std::to_string(step.order);
      } else {
        s += step.key;
      }
    }
    if (key) {
      s.push_back('.');
      s += *key;
    }
    return s;
  }

  // Records a problem at a node, once per place: a value an alias brings
  // again and again is one mistake, reported where it was first met.
  // `names_place`: the message says where it is itself, so the error's line
  // leaves the path out.
  void Refuse(DocNodeRef at, std::string message,
              std::optional<std::string_view> key = std::nullopt, bool names_place = false) {
    const uint64_t place = static_cast<uint64_t>(at.line()) << 32 | static_cast<uint64_t>(at.column());
    if (!placed_.insert(place).second) return;
    problems_.push_back(
        {Problem{at.line(), at.column(), PathText(key), std::move(message)}, names_place});
  }

  // A budget crossed: recorded whatever was reported at its place, and the
  // decoding stops.
  bool Stop(DocNodeRef at, std::string message) {
    problems_.push_back({Problem{at.line(), at.column(), PathText(), std::move(message)}});
    return false;
  }

  // The keys of the fields on the path, list items left out, for SuggestKey.
  std::span<const std::string_view> FieldKeys() {
    fields_.clear();
    for (const Step& s : trail_) {
      if (s.kind == StepKind::kField) fields_.push_back(s.key);
    }
    return fields_;
  }

  std::string_view KeyOf(const FlatField& f) const { return key_of_ ? (*f.field).*key_of_ : ""; }

  // Whether `v` holds a record, through the optionals that are present.
  static bool HoldsRecord(ValueRef v) {
    const TypeDesc* t = v.type;
    const void* p = v.ptr;
    while (t->kind == TypeKind::Optional) {
      if (!t->opt_has(p) || !t->opt_get) return false;  // absent, or a packed integer
      p = t->opt_get(const_cast<void*>(p));
      t = &t->Elem();
    }
    return t->kind == TypeKind::Record;
  }

  // A warning about the record being decoded, or about its key `key` (the
  // `key_index`th of its mapping); the caller writes the message.
  context::Entry& Warn(uint32_t key_index, std::optional<std::string_view> key) {
    Found f{orders_.size(), orders_.size() + trail_.size() + 2, {}};
    context::ContextPath& path = f.entry.Context;
    path.Tag = std::string(options_.tag);
    path.Path.reserve(trail_.size() + 1);
    for (const Step& s : trail_) {
      orders_.push_back(s.order);
      if (s.kind == StepKind::kItem) {
        path.Path.emplace_back(static_cast<int64_t>(s.order));
      } else {
        path.Path.emplace_back(std::string(s.key));
      }
    }
    orders_.push_back(0);
    orders_.push_back(key_index);
    if (key) path.Path.emplace_back(context::Key{std::string(*key)});
    f.entry.kind = context::Kind::Warn;
    return found_.emplace_back(std::move(f)).entry;
  }

  // A record the position tree has no mapping for: an alias stands where it
  // is written, or a null.
  void Unfollowed() {
    context::Entry& e = Warn(0, std::nullopt);
    e.Message = "context tree does not match content tree at " + e.Context.String() +
                ". Line and column reporting may be inconsistent. Unused keys may not be "
                "reported.";
  }

  bool IsNull(DocNodeRef n) const {
    if (n.kind() != NodeKind::Scalar) return false;
    std::string_view tag = n.tag();
    if (tag == kNullTag) return true;
    return n.plain() && tag.empty() && IsNullText(n.text());
  }

  bool Mismatch(DocNodeRef n, const TypeDesc& t) {
    Refuse(n, "expected " + std::string(Expected(t)) + ", found " + Written(n));
    return true;
  }

  // Counts a node reached through an alias.
  bool Counted(DocNodeRef n) {
    if (++expanded_ <= budget_) return true;
    return Stop(n, "document expands through aliases beyond " + std::to_string(budget_) + " nodes");
  }

  // Adds the bytes of a text reached through the alias at `at`.
  bool Expanded(DocNodeRef at, size_t bytes) {
    expanded_bytes_ += bytes;
    if (expanded_bytes_ <= byte_budget_) return true;
    return Stop(at, "document expands through aliases beyond " + std::to_string(byte_budget_) +
                        " bytes (ten times its size plus 1 MiB)");
  }

  // A key's text is read (looked up, or copied into a text map) once in
  // every mapping reached through an alias, and wherever an alias is the key.
  bool KeyText(DocNodeRef map, size_t i) {
    if (alias_depth_ > 0) return Expanded(followed_, map.key(i).text().size());
    DocNodeRef written = map.key_as_written(i);
    if (written.kind() == NodeKind::Alias) return Expanded(written, map.key(i).text().size());
    return true;
  }

  bool Value(DocNodeRef n, ValueRef v) {
    // Aliases stand for their anchored node; everything reached through one
    // counts against the budgets.
    const DocNodeRef written = n;
    bool alias = false;
    while (n.kind() == NodeKind::Alias) {
      n = n.target();
      alias = true;
    }
    if (alias && alias_depth_++ == 0) followed_ = written;
    bool go = Resolved(n, v);
    if (alias && --alias_depth_ == 0 && go && Warnable() && HoldsRecord(v)) Unfollowed();
    return go;
  }

  bool Resolved(DocNodeRef n, ValueRef v) {
    if (alias_depth_ > 0) {
      if (!Counted(n)) return false;
      if (n.kind() == NodeKind::Scalar && !Expanded(followed_, n.text().size())) return false;
    }
    return Filled(n, v);
  }

  // Decodes a node already counted against the budgets (an optional holds
  // the same node, which must not count twice).
  bool Filled(DocNodeRef n, ValueRef v) {
    const TypeDesc& t = *v.type;
    if (IsNull(n)) {
      Clear(v);
      if (t.kind == TypeKind::Record && Warnable()) Unfollowed();
      return true;
    }
    switch (t.kind) {
      case TypeKind::Bool:
        return Bool(n, v);
      case TypeKind::Int:
        return Int(n, v);
      case TypeKind::String:
        // A scalar tagged as a number or a boolean (every one of a JSON
        // document's) is not a text.
        if (n.kind() != NodeKind::Scalar) return Mismatch(n, t);
        if (std::string_view tag = n.tag();
            !tag.empty() && (tag == kIntTag || tag == kFloatTag || tag == kBoolTag)) {
          return Mismatch(n, t);
        }
        // Texts in the input or the translation's arena outlive the records;
        // the document's own copies do not.
        *t.text(v.ptr) = options_.share_input && n.lasting() ? record::Text::View(n.text())
                                                              : record::Text(n.text());
        return true;
      case TypeKind::Optional:
        return record::OptionalStore(t, v.ptr, [&](ValueRef content) { return Filled(n, content); });
      case TypeKind::List:
        return List(n, v);
      case TypeKind::Map:
        return Map(n, v);
      case TypeKind::Record:
        return Record(n, v);
    }
    return Mismatch(n, t);
  }

  static void Clear(ValueRef v) {
    const TypeDesc& t = *v.type;
    switch (t.kind) {
      case TypeKind::Bool:
        *static_cast<bool*>(v.ptr) = false;
        break;
      case TypeKind::Int:
        *static_cast<int64_t*>(v.ptr) = 0;
        break;
      case TypeKind::String:
        *t.text(v.ptr) = record::Text();
        break;
      case TypeKind::Optional:
        t.opt_reset(v.ptr);
        break;
      case TypeKind::List:
        t.list_resize(v.ptr, 0);
        t.list_set_present(v.ptr, false);
        break;
      case TypeKind::Map:
        static_cast<record::StringMap*>(v.ptr)->clear();
        break;
      case TypeKind::Record:
        break;  // a null record reads as the record as it is: all fields empty
    }
  }

  // Whether a scalar is read as written for a boolean or an integer: plain,
  // or tagged as one; quoted it is a text.
  static bool ReadAs(DocNodeRef n, std::string_view tag) {
    return (n.plain() || n.tag() == tag) && n.tag() != kStrTag;
  }

  bool Bool(DocNodeRef n, ValueRef v) {
    if (n.kind() != NodeKind::Scalar) return Mismatch(n, *v.type);
    if (!ReadAs(n, kBoolTag)) {
      Refuse(n, Shown(n.text()) + " is a text, not a boolean (write true or false without quotes)");
      return true;
    }
    std::optional<bool> b = BoolText(n.text());
    if (!b) {
      Refuse(n, Shown(n.text()) + " is not a boolean (write true or false)");
      return true;
    }
    *static_cast<bool*>(v.ptr) = *b;
    return true;
  }

  bool Int(DocNodeRef n, ValueRef v) {
    if (n.kind() != NodeKind::Scalar) return Mismatch(n, *v.type);
    if (!ReadAs(n, kIntTag)) {
      Refuse(n, Shown(n.text()) + " is a text, not an integer (write it without quotes)");
      return true;
    }
    auto parsed = ParseYAMLInt(n.text());
    if (!parsed) {
      Refuse(n, "integer " + Shown(n.text()) + " is out of range");
    } else if (!*parsed) {
      Refuse(n, Shown(n.text()) + " is not an integer");
    } else {
      *static_cast<int64_t*>(v.ptr) = **parsed;
    }
    return true;
  }

  bool List(DocNodeRef n, ValueRef v) {
    const TypeDesc& t = *v.type;
    if (n.kind() != NodeKind::Sequence) return Mismatch(n, t);
    size_t count = n.size();
    t.list_resize(v.ptr, count);
    t.list_set_present(v.ptr, true);
    const TypeDesc& elem = t.Elem();
    for (size_t i = 0; i < count; ++i) {
      Stepped item(*this, Step{{}, static_cast<uint32_t>(i), StepKind::kItem});
      if (!Value(n.item(i), ValueRef{&elem, t.list_at(v.ptr, i)})) return false;
    }
    return true;
  }

  // The pairs of a mapping that are not read: none, unless the document was
  // loaded with repeats allowed (or only its top mapping checked) and this
  // mapping repeats a key or has a key that is not a text. Those are
  // reported, and marked here.
  std::vector<bool> BadKeys(DocNodeRef map) {
    if (!check_keys_ || !context::yaml::CheckKeysOf(map)) return {};
    const size_t n = map.size();
    std::vector<bool> bad(n);
    std::unordered_map<std::string_view, size_t> first;
    first.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      DocNodeRef key = map.key(i);
      DocNodeRef written = map.key_as_written(i);
      if (key.kind() != NodeKind::Scalar) {
        bad[i] = true;
        Refuse(written, "expected a text as a key, found " + Written(key));
        continue;
      }
      auto [it, fresh] = first.emplace(key.text(), i);
      if (fresh) continue;
      bad[i] = true;
      DocNodeRef earlier = map.key_as_written(it->second);
      Refuse(written,
             "key " + Quote(key.text()) + " is repeated (first at line " +
                 std::to_string(earlier.line()) + " col " + std::to_string(earlier.column()) + ")",
             key.text());
    }
    return bad;
  }

  bool Map(DocNodeRef n, ValueRef v) {
    if (n.kind() != NodeKind::Mapping) return Mismatch(n, *v.type);
    auto& map = *static_cast<record::StringMap*>(v.ptr);
    std::optional<size_t> merge;
    const std::vector<bool> bad = BadKeys(n);
    for (size_t i = 0; i < n.size(); ++i) {
      if (!bad.empty() && bad[i]) continue;
      if (!KeyText(n, i)) return false;
      if (IsMergeKey(n.key(i), n.key(i).text())) {
        merge = i;
        continue;
      }
      if (!MapEntry(map, n, i, false)) return false;
    }
    if (!merge) return true;
    return Merged(n, *merge, [&](DocNodeRef src, size_t i) { return MapEntry(map, src, i, true); });
  }

  // One pair of a mapping read into a text map; a merged one only where the
  // map has no such key yet.
  bool MapEntry(record::StringMap& map, DocNodeRef n, size_t i, bool merged) {
    static const TypeDesc& text = *record::TypeOf<record::Text>();
    std::string_view key = n.key(i).text();
    std::string name(key);
    if (merged && map.contains(name)) return true;
    Stepped step(*this, Step{key, 0, StepKind::kMapKey});
    record::Text value;
    if (!Value(n.value(i), ValueRef{&text, &value})) return false;
    map.insert_or_assign(std::move(name), value.str());
    return true;
  }

  // A key of `map` that the record lacks: refused in strict mode, else
  // passed over (and, where it is written in place, warned about).
  void UnknownKey(const record::RecordDesc& desc, DocNodeRef map, size_t i) {
    std::string_view key = map.key(i).text();
    if (options_.strict) {
      // The message names the record the key is written in; the key's own
      // path in front would say the same place twice.
      std::string message = "unknown key " + Quote(key) + " at " + PathText();
      std::string hint = SuggestKey(desc, options_.tag, key, FieldKeys(), options_.newer);
      if (!hint.empty()) message += "; " + hint;
      Refuse(map.key_as_written(i), std::move(message), key, /*names_place=*/true);
    } else if (Warnable()) {
      context::Entry& e = Warn(static_cast<uint32_t>(i), key);
      e.Message = "Unused key " + std::string(key);
      // The merge key is no misspelling of anything (see Record).
      if (key != "<<") e.Note = SuggestKey(desc, options_.tag, key, FieldKeys(), options_.newer);
    }
  }

  // The fields of a mapping's keys, when every key is a text that names a
  // field of its own: no key to warn about, refuse or merge, so the pairs
  // are read straight into their fields. Telling so costs only the look-ups
  // the pairs need anyway; a record's fields fit one word of bits, and two
  // keys name the same field only when they are the same text.
  // `counted`: whether the keys' texts count against the byte budget
  // (KeyText), any of them being an alias or the mapping reached through one.
  static constexpr size_t kDirectPairs = 16;
  bool DirectFields(const record::RecordDesc& desc, DocNodeRef n, int (&fields)[kDirectPairs],
                    bool& counted) {
    const size_t count = n.size();
    if (count > kDirectPairs || desc.Flat().size() > 64) return false;
    uint64_t seen = 0;
    counted = alias_depth_ > 0;
    for (size_t i = 0; i < count; ++i) {
      DocNodeRef key = n.key_as_written(i);
      if (key.kind() == NodeKind::Alias) {
        counted = true;
        key = key.target();
      }
      if (key.kind() != NodeKind::Scalar) return false;
      const std::string_view text = key.text();
      const int f = FieldOf(desc, i, text);
      if (f < 0 || text == "<<") return false;
      const uint64_t bit = uint64_t{1} << f;
      if (seen & bit) return false;
      seen |= bit;
      fields[i] = f;
    }
    return true;
  }

  bool Record(DocNodeRef n, ValueRef v) {
    const record::RecordDesc& desc = v.type->Record();
    if (n.kind() != NodeKind::Mapping) return Mismatch(n, *v.type);
    const auto& flat = desc.Flat();
    int fields[kDirectPairs];
    if (bool counted; DirectFields(desc, n, fields, counted)) {
      for (size_t i = 0, count = n.size(); i < count; ++i) {
        if (counted && !KeyText(n, i)) return false;
        const auto f = static_cast<uint32_t>(fields[i]);
        if (!Field(flat[f], f, n.value(i), v)) return false;
      }
      return true;
    }
    std::optional<size_t> merge;
    const std::vector<bool> bad = BadKeys(n);
    for (size_t i = 0; i < n.size(); ++i) {
      if (!bad.empty() && bad[i]) continue;
      if (!KeyText(n, i)) return false;
      const DocNodeRef key_node = n.key(i);
      std::string_view key = key_node.text();
      if (IsMergeKey(key_node, key)) {
        // Applied after the mapping's own keys, which win. The position
        // tree knows no merging, so the key is reported as unused as the
        // tree walk reports it, in strict mode too.
        merge = i;
        if (Warnable()) Warn(static_cast<uint32_t>(i), key).Message = "Unused key " + std::string(key);
        continue;
      }
      // A field without a key for the tag is not reachable: the empty key
      // is unknown like any other.
      int f = FieldOf(desc, i, key);
      if (f < 0) {
        UnknownKey(desc, n, i);
        continue;
      }
      if (!Field(flat[static_cast<size_t>(f)], static_cast<uint32_t>(f), n.value(i), v)) return false;
    }
    if (!merge) return true;

    // The fields the mapping sets itself, then each merged one, take the
    // field: later sources do not.
    const size_t base = taken_.size();
    taken_.resize(base + flat.size());
    for (size_t i = 0; i < n.size(); ++i) {
      if (!bad.empty() && bad[i]) continue;
      int f = desc.FindFlat(options_.tag, n.key(i).text());
      if (f >= 0) taken_[base + static_cast<size_t>(f)] = true;
    }
    bool go = Merged(n, *merge, [&](DocNodeRef src, size_t i) {
      int f = desc.FindFlat(options_.tag, src.key(i).text());
      if (f < 0) {
        UnknownKey(desc, src, i);
        return true;
      }
      if (taken_[base + static_cast<size_t>(f)]) return true;
      taken_[base + static_cast<size_t>(f)] = true;
      return Field(flat[static_cast<size_t>(f)], static_cast<uint32_t>(f), src.value(i), v);
    });
    taken_.resize(base);
    return go;
  }

  // The flattened field a record's key reads, FindFlat's answer. The
  // records of a list are mostly written alike, so the field the same
  // record kind's key at the same position read last time is tried first;
  // a key equal to that field's is answered by FindFlat the same way.
  int FieldOf(const record::RecordDesc& desc, size_t position, std::string_view key) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(&desc) + position * 0x9e37;
    Guess& g = guesses_[(at >> 4) & (kGuesses - 1)];
    const auto& flat = desc.Flat();
    if (g.desc == &desc && g.position == position && !key.empty() &&
        KeyOf(flat[static_cast<size_t>(g.field)]) == key) {
      return g.field;
    }
    const int f = desc.FindFlat(options_.tag, key);
    if (f >= 0) g = Guess{&desc, position, f};
    return f;
  }

  bool Field(const FlatField& field, uint32_t index, DocNodeRef value, ValueRef record) {
    ValueRef target{&field.field->Type(), field.Get(record.ptr)};
    Stepped step(*this, Step{KeyOf(field), index + 1, StepKind::kField});
    return Value(value, target);
  }

  // Follows the aliases of a merge value or of one of its items; `followed`
  // becomes the outermost alias on the way, and a node reached through one
  // counts against the budgets.
  bool Followed(DocNodeRef& n, DocNodeRef& followed) {
    const DocNodeRef written = n;
    while (n.kind() == NodeKind::Alias) {
      n = n.target();
      if (!followed) followed = written;
    }
    return !followed || Counted(n);
  }

  // Queues the mappings the merge value at `value` names: a mapping, or a
  // list of them, each possibly an alias. Sources are taken from the back,
  // so a list is queued last item first.
  bool Queue(DocNodeRef value, DocNodeRef followed) {
    constexpr std::string_view kWrongMerge = "merge value must be a mapping or a list of mappings";
    if (!Followed(value, followed)) return false;
    if (value.kind() == NodeKind::Mapping) {
      sources_.push_back(Source{value, followed});
      return true;
    }
    if (value.kind() != NodeKind::Sequence) {
      Refuse(value, std::string(kWrongMerge), "<<");
      return true;
    }
    for (size_t i = value.size(); i-- > 0;) {
      DocNodeRef item = value.item(i);
      DocNodeRef item_followed = followed;
      if (!Followed(item, item_followed)) return false;
      if (item.kind() == NodeKind::Mapping) {
        sources_.push_back(Source{item, item_followed});
      } else {
        Stepped step(*this, Step{"<<", 0, StepKind::kMapKey});
        Stepped index(*this, Step{{}, static_cast<uint32_t>(i), StepKind::kItem});
        Refuse(item, std::string(kWrongMerge));
      }
    }
    return true;
  }

  // Reads the mappings merged into `n` by its merge key (the `merge`th
  // pair): each source's own pairs, then what it merges itself, sources in
  // their order, so that `take` meets every key first where it takes
  // precedence. Walked with a queue of its own, since a chain of merges
  // through aliases is as long as the document makes it.
  template <typename Take>
  bool Merged(DocNodeRef n, size_t merge, Take take) {
    const size_t base = sources_.size();
    const int depth = alias_depth_;
    const DocNodeRef outer = followed_;
    ++merge_depth_;
    bool go = Queue(n.value(merge), alias_depth_ > 0 ? followed_ : DocNodeRef());
    while (go && sources_.size() > base) {
      const Source src = sources_.back();
      sources_.pop_back();
      // What the source holds counts as reached through its alias.
      if (src.followed && alias_depth_ == 0) {
        alias_depth_ = 1;
        followed_ = src.followed;
      }
      std::optional<size_t> nested;
      const std::vector<bool> bad = BadKeys(src.map);
      for (size_t i = 0; go && i < src.map.size(); ++i) {
        if (!bad.empty() && bad[i]) continue;
        if (!(go = KeyText(src.map, i))) break;
        if (IsMergeKey(src.map.key(i), src.map.key(i).text())) {
          nested = i;
        } else {
          go = take(src.map, i);
        }
      }
      if (go && nested) go = Queue(src.map.value(*nested), src.followed);
      alias_depth_ = depth;
      followed_ = outer;
    }
    sources_.resize(base);
    --merge_depth_;
    return go;
  }

  DecodeOptions options_;
  record::FieldKey key_of_;  // the fields' keys for the tag, or none
  size_t budget_;
  size_t byte_budget_;
  bool check_keys_;
  bool collect_;  // whether the warnings are collected
  PodVector<Step> trail_;  // pushed and popped for every field and item: kept inline
  struct Refused {
    Problem problem;
    bool names_place = false;
  };
  std::vector<Refused> problems_;
  std::unordered_set<uint64_t> placed_;  // the places of the problems, line and column
  std::vector<Found> found_;
  std::vector<uint32_t> orders_;
  std::vector<std::string_view> fields_;
  std::vector<bool> taken_;     // per record being merged into, its fields already set
  std::vector<Source> sources_;  // merged mappings still to read
  struct Guess {
    const record::RecordDesc* desc = nullptr;
    size_t position = 0;
    int field = -1;
  };
  static constexpr size_t kGuesses = 64;
  std::array<Guess, kGuesses> guesses_{};  // by record kind and key position (FieldOf)
  size_t expanded_ = 0;
  size_t expanded_bytes_ = 0;
  int alias_depth_ = 0;
  int merge_depth_ = 0;
  DocNodeRef followed_;  // the outermost alias being followed
};

}  // namespace

bool IsNullText(std::string_view text) {
  return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

Result<std::optional<int64_t>> ParseYAMLInt(std::string_view text) {
  // Bare digits, as nearly every integer of a config is written (modes,
  // sizes, ids): too few of them to overflow, read without the general
  // rules below. A leading zero makes them octal there too.
  if (constexpr size_t kShort = 18; !text.empty() && text.size() <= kShort) {
    const int64_t base = text.size() >= 2 && text[0] == '0' ? 8 : 10;
    int64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] < '0' + base; ++i) {
      value = value * base + (text[i] - '0');
    }
    if (i == text.size()) return std::optional<int64_t>(value);
  }
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'O')) {
    base = 8;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
    base = 2;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    // A leading zero: octal, so that 0644 is the mode it looks like. The zero
    // stays, being an octal digit itself (0_644 has an underscore between
    // digits).
    base = 8;
  }
  if (s.empty()) return std::optional<int64_t>();
  // Digits with underscores only between them.
  uint64_t magnitude = 0;
  bool overflow = false;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '_') {
      if (i == 0 || i + 1 == s.size() || !IsDigitOf(s[i - 1], base) || !IsDigitOf(s[i + 1], base)) {
        return std::optional<int64_t>();
      }
      continue;
    }
    if (!IsDigitOf(c, base)) return std::optional<int64_t>();
    uint64_t d = static_cast<uint64_t>(DigitValue(c));
    if (magnitude > (limit - d) / static_cast<uint64_t>(base)) overflow = true;
    if (!overflow) magnitude = magnitude * static_cast<uint64_t>(base) + d;
  }
  if (overflow) return Error("integer " + Quote(text) + " is out of range");
  if (negative) {
    if (magnitude == uint64_t{1} << 63)
      return std::optional<int64_t>(std::numeric_limits<int64_t>::min());
    return std::optional<int64_t>(-static_cast<int64_t>(magnitude));
  }
  return std::optional<int64_t>(static_cast<int64_t>(magnitude));
}

Status DecodeInto(const Document& doc, ValueRef target, const DecodeOptions& options) {
  DocNodeRef root = doc.Root();
  if (!root) return std::nullopt;
  Decoder decoder(doc, options);
  decoder.Run(root, target);
  if (Status s = decoder.Failure()) return s;
  if (options.unused) decoder.TakeWarnings(*options.unused);
  return std::nullopt;
}

}  // namespace sorrel::decode
