#include "decode/decode.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "support/quote.hpp"

namespace sorrel::decode {

using context::yaml::DocNodeRef;
using context::yaml::Document;
using context::yaml::NodeKind;
using record::FlatField;
using record::TypeDesc;
using record::TypeKind;
using record::ValueRef;

namespace {

constexpr std::string_view kStrTag = "tag:yaml.org,2002:str";
constexpr std::string_view kIntTag = "tag:yaml.org,2002:int";
constexpr std::string_view kBoolTag = "tag:yaml.org,2002:bool";
constexpr std::string_view kFloatTag = "tag:yaml.org,2002:float";
constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";

bool IsDigitOf(char c, int base) {
  if (base == 16) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return c >= '0' && c < '0' + base;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string Where(DocNodeRef n) {
  return "line " + std::to_string(n.line()) + " col " + std::to_string(n.column()) + ": ";
}

std::string Describe(DocNodeRef n) {
  switch (n.kind()) {
    case NodeKind::Mapping:
      return "a mapping";
    case NodeKind::Sequence:
      return "a sequence";
    default: {
      std::string_view t = n.text();
      constexpr size_t kShown = 40;
      if (t.size() > kShown) return Quote(t.substr(0, kShown)) + "...";
      return Quote(t);
    }
  }
}

std::string Expected(const TypeDesc& t) {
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
      return "a mapping (" + t.name + ")";
    case TypeKind::Optional:
      return Expected(t.Elem());
  }
  return t.name;
}

class Decoder {
 public:
  Decoder(const Document& doc, const DecodeOptions& options)
      : options_(options),
        budget_(10 * doc.node_count() + 100000),
        byte_budget_(10 * doc.input_size() + (size_t{1} << 20)),
        check_keys_(!doc.keys_unique()),
        collect_(options.unused != nullptr) {}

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

  Status Value(DocNodeRef n, ValueRef v) {
    // Aliases stand for their anchored node; everything reached through one
    // counts against the budgets.
    const DocNodeRef written = n;
    bool alias = false;
    while (n.kind() == NodeKind::Alias) {
      n = n.target();
      alias = true;
    }
    if (alias && alias_depth_++ == 0) followed_ = written;
    Status s = Resolved(n, v);
    if (alias && --alias_depth_ == 0 && !s && collect_ && HoldsRecord(v)) Unfollowed();
    return s;
  }

 private:
  // One step of the path to the value being decoded: a field (its key, and
  // its index in the flattened list plus one) or a list item (no key).
  struct Step {
    std::string_view key;
    uint32_t order;
  };
  // A warning and where it sorts: the steps' orders, then 0 and the key's
  // index in its mapping, so that a record's own warnings come before
  // anything below its fields; kept in `orders_` from `begin` to `end`.
  struct Found {
    size_t begin, end;
    context::Entry entry;
  };

  // Keeps the path while a field or an item is decoded; free unless the
  // warnings are collected.
  class Stepped {
   public:
    Stepped(Decoder& d, Step step) : d_(d) {
      if (d_.collect_) d_.trail_.push_back(step);
    }
    ~Stepped() {
      if (d_.collect_) d_.trail_.pop_back();
    }
    Stepped(const Stepped&) = delete;
    Stepped& operator=(const Stepped&) = delete;

   private:
    Decoder& d_;
  };

  // Whether `v` holds a record, through the optionals that are present.
  static bool HoldsRecord(ValueRef v) {
    const TypeDesc* t = v.type;
    const void* p = v.ptr;
    while (t->kind == TypeKind::Optional) {
      if (!t->opt_has(p)) return false;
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
      if (s.key.empty()) {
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

  Error Mismatch(DocNodeRef n, const TypeDesc& t) const {
    return Error(Where(n) + "cannot decode " + Describe(n) + " as " + Expected(t));
  }

  // Adds the bytes of a text reached through the alias at `at`.
  Status Expanded(DocNodeRef at, size_t bytes) {
    expanded_bytes_ += bytes;
    if (expanded_bytes_ <= byte_budget_) return std::nullopt;
    return Error(Where(at) + "document expands through aliases beyond " +
                 std::to_string(byte_budget_) + " bytes (ten times its size plus 1 MiB)");
  }

  // A key's text is read (looked up, or copied into a text map) once in
  // every mapping reached through an alias, and wherever an alias is the key.
  Status KeyText(DocNodeRef map, size_t i) {
    if (alias_depth_ > 0) return Expanded(followed_, map.key(i).text().size());
    DocNodeRef written = map.key_as_written(i);
    if (written.kind() == NodeKind::Alias) return Expanded(written, map.key(i).text().size());
    return std::nullopt;
  }

  Status Resolved(DocNodeRef n, ValueRef v) {
    if (alias_depth_ > 0) {
      if (++expanded_ > budget_) {
        return Error(Where(n) + "document expands through aliases beyond " +
                     std::to_string(budget_) + " nodes");
      }
      if (n.kind() == NodeKind::Scalar) {
        if (Status s = Expanded(followed_, n.text().size())) return s;
      }
    }
    return Filled(n, v);
  }

  // Decodes a node already counted against the budgets (an optional holds
  // the same node, which must not count twice).
  Status Filled(DocNodeRef n, ValueRef v) {
    const TypeDesc& t = *v.type;
    if (IsNull(n)) {
      Clear(v);
      if (t.kind == TypeKind::Record && alias_depth_ == 0 && collect_) Unfollowed();
      return std::nullopt;
    }
    switch (t.kind) {
      case TypeKind::Bool:
        return Bool(n, v);
      case TypeKind::Int:
        return Int(n, v);
      case TypeKind::String:
        // A scalar tagged as a number or a boolean (every one of a JSON
        // document's) is not a text.
        if (n.kind() != NodeKind::Scalar || n.tag() == kIntTag || n.tag() == kFloatTag ||
            n.tag() == kBoolTag) {
          return Mismatch(n, t);
        }
        t.str(v.ptr)->assign(n.text());
        return std::nullopt;
      case TypeKind::Optional:
        return Filled(n, ValueRef{&t.Elem(), t.opt_emplace(v.ptr)});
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
        t.str(v.ptr)->clear();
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

  Status Bool(DocNodeRef n, ValueRef v) {
    if (n.kind() == NodeKind::Scalar && (n.plain() || n.tag() == kBoolTag) && n.tag() != kStrTag) {
      std::string_view s = n.text();
      if (s == "true" || s == "True" || s == "TRUE") {
        *static_cast<bool*>(v.ptr) = true;
        return std::nullopt;
      }
      if (s == "false" || s == "False" || s == "FALSE") {
        *static_cast<bool*>(v.ptr) = false;
        return std::nullopt;
      }
    }
    return Mismatch(n, *v.type);
  }

  Status Int(DocNodeRef n, ValueRef v) {
    if (n.kind() == NodeKind::Scalar && (n.plain() || n.tag() == kIntTag) && n.tag() != kStrTag) {
      auto parsed = ParseYAMLInt(n.text());
      if (!parsed) return Error(Where(n) + parsed.error().text);
      if (*parsed) {
        *static_cast<int64_t*>(v.ptr) = **parsed;
        return std::nullopt;
      }
    }
    return Mismatch(n, *v.type);
  }

  Status List(DocNodeRef n, ValueRef v) {
    const TypeDesc& t = *v.type;
    if (n.kind() != NodeKind::Sequence) return Mismatch(n, t);
    size_t count = n.size();
    t.list_resize(v.ptr, count);
    t.list_set_present(v.ptr, true);
    const TypeDesc& elem = t.Elem();
    for (size_t i = 0; i < count; ++i) {
      Stepped item(*this, Step{{}, static_cast<uint32_t>(i)});
      if (Status s = Value(n.item(i), ValueRef{&elem, t.list_at(v.ptr, i)})) return s;
    }
    return std::nullopt;
  }

  // A repeated key, or one that is not a text, fails the decoding. Loading
  // normally refuses them already; a document loaded with only its top
  // mapping checked, or with repeats allowed, is checked here, mapping by
  // mapping as it is decoded, with the loader's message.
  Status CheckedKeys(DocNodeRef n) const {
    if (!check_keys_) return std::nullopt;
    return context::yaml::CheckKeysOf(n);
  }

  Status Map(DocNodeRef n, ValueRef v) {
    if (n.kind() != NodeKind::Mapping) return Mismatch(n, *v.type);
    if (Status s = CheckedKeys(n)) return s;
    auto& map = *static_cast<record::StringMap*>(v.ptr);
    static const TypeDesc& text = *record::TypeOf<std::string>();
    for (size_t i = 0; i < n.size(); ++i) {
      if (Status s = KeyText(n, i)) return s;
      std::string value;
      if (Status s = Value(n.value(i), ValueRef{&text, &value})) return s;
      map[std::string(n.key(i).text())] = std::move(value);
    }
    return std::nullopt;
  }

  Status Record(DocNodeRef n, ValueRef v) {
    const record::RecordDesc& desc = v.type->Record();
    if (n.kind() != NodeKind::Mapping) return Mismatch(n, *v.type);
    if (Status s = CheckedKeys(n)) return s;
    const auto& flat = desc.Flat();
    for (size_t i = 0; i < n.size(); ++i) {
      if (Status s = KeyText(n, i)) return s;
      std::string_view key = n.key(i).text();
      // A field without a YAML key is not reachable from YAML: the empty
      // key is unknown like any other.
      int f = desc.FindFlat(options_.tag, key);
      if (f < 0) {
        if (options_.strict) {
          return Error(Where(n.key_as_written(i)) + "key " + Quote(key) + " is not a field of " +
                       std::string(desc.name));
        }
        if (collect_ && alias_depth_ == 0) {
          Warn(static_cast<uint32_t>(i), key).Message = "Unused key " + std::string(key);
        }
        continue;
      }
      const FlatField& field = flat[static_cast<size_t>(f)];
      ValueRef target{&field.field->Type(), field.Get(v.ptr)};
      Stepped step(*this, Step{record::FieldName(*field.field, options_.tag),
                               static_cast<uint32_t>(f) + 1});
      if (Status s = Value(n.value(i), target)) return s;
    }
    return std::nullopt;
  }

  DecodeOptions options_;
  size_t budget_;
  size_t byte_budget_;
  bool check_keys_;
  bool collect_;  // whether the warnings are collected
  std::vector<Step> trail_;
  std::vector<Found> found_;
  std::vector<uint32_t> orders_;
  size_t expanded_ = 0;
  size_t expanded_bytes_ = 0;
  int alias_depth_ = 0;
  DocNodeRef followed_;  // the outermost alias being followed
};

}  // namespace

bool IsNullText(std::string_view text) {
  return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

Result<std::optional<int64_t>> ParseYAMLInt(std::string_view text) {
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
  if (Status s = decoder.Value(root, target)) return s;
  if (options.unused) decoder.TakeWarnings(*options.unused);
  return std::nullopt;
}

}  // namespace sorrel::decode
