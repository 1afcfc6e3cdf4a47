// The record layer: every config record is a plain struct with one
// description, and the generic algorithms (YAML decoding, the validator walk,
// the generic translator, the transcribing merge, the JSON writer, ...) work
// on any record through that description.
//
// A description names the record kind and lists its fields in declaration
// order: declared name, YAML key, JSON key, kind and flags. It is written
// right after the struct:
//
//   struct Disk {
//     record::Text Device;
//     record::List<Partition> Partitions;
//     std::optional<bool> WipeTable;
//
//     std::string Key() const { return Device.str(); }  // found as a capability
//     context::Report Validate(const context::ContextPath& path) const;
//     SORREL_RECORD(Disk);
//   };
//   SORREL_DESCRIBE(Disk,
//                   SORREL_JSON(Device, "device"),
//                   SORREL_JSON(Partitions, "partitions,omitempty"),
//                   SORREL_JSON(WipeTable, "wipeTable,omitempty"))
//
// Field kinds form a small closed set (`TypeKind`): booleans, 64-bit integers,
// texts (`Text`, views of bytes in the input or the translation's arena, see
// text.hpp, or a named text kind made with SORREL_NAMED_STRING),
// optionals (`Optional<T>` for a text or an integer, see integer.hpp;
// `std::optional<bool>`), `List<T>`, records, and
// `StringMap`. An embedded record is a public base class of the record that
// embeds it, so hand-written code reads its fields directly (`file.Path`);
// its description lists it with SORREL_EMBED in its place among the fields.
//
// Capabilities are found by their member functions, declared in the record
// itself: `Validate(path) const` returning a Report, `Key() const` returning a
// text, and `IgnoreDuplicates() const` / `MergedKeys() const` returning tables
// of declared field names. An operation a record only inherits from an
// embedded record is not its own: it is found through the embedded record,
// by the rule of FindValidate and its kin. Named string kinds may carry a
// static `Validate` on their tag.
//
// Checks that change between schema versions while the fields stay the same
// take the version's rules: `Validate(path, const R& rules) const`, with `R`
// derived from `record::Rules`. The validator walk hands them down (see
// context/validate), so a version re-declares a record only where its
// fields differ.
//
// Slips in a description fail the build rather than pass silently: a member
// named like a capability without its exact const signature, a record that
// would use its base's description (SORREL_RECORD missing), and a field
// described in a record that does not declare it.
//
// Generic code holds values as `ValueRef` (a kind and an address) and never
// needs the C++ type.
//
// Descriptions are constants: the compiler works out each record's fields,
// flattened fields and capability chains, and each kind's TypeDesc, so a run
// builds nothing on first use and threads share them without locking.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "context/path/path.hpp"
#include "context/report/report.hpp"
#include "record/integer.hpp"
#include "record/list.hpp"
#include "record/text.hpp"

namespace sorrel::record {

// ---------------------------------------------------------------------------
// Value kinds that are not plain C++ types.

// A text kind with a name (and identity) of its own, such as `Device`.
// `Tag` supplies `static constexpr std::string_view kName` and optionally
// `static context::Report Validate(std::string_view, const context::ContextPath&)`.
template <typename Tag>
struct NamedString : Text {
  using Text::Text;
  NamedString() = default;
  NamedString(const Text& t) : Text(t) {}  // NOLINT: implicit by design, the bytes shared
  static NamedString View(std::string_view s) { return NamedString(Text::View(s)); }
};

// Text-to-text map; ordered, so that every walk sees its keys in byte order.
using StringMap = std::map<std::string, std::string>;

// ---------------------------------------------------------------------------
// Descriptions.

enum class TypeKind : uint8_t { Bool, Int, String, Optional, List, Record, Map };

struct TypeDesc;
struct RecordDesc;

// What a family of records checks differently from one schema version to
// the next (accepted URL schemes, hash functions, ...). One object per
// version, derived from this, is handed to the records' Validate.
struct Rules {
  virtual ~Rules() = default;
};

using NameSet = std::vector<std::string_view>;
using NameMap = std::vector<std::pair<std::string_view, std::string_view>>;
// `rules` may be null for records whose checks take none.
using ValidateFn = context::Report (*)(const void* value, const context::ContextPath& path,
                                       const Rules* rules);
using KeyFn = std::string (*)(const void* value);
using NameSetFn = const NameSet& (*)(const void* value);
using NameMapFn = const NameMap& (*)(const void* value);

// What the checks accept of a field, where that is narrower than its kind:
// a fixed set of texts, a form of text, or a range of integers. Editors are
// told so, and the key reference prints it. Given the rules of the version
// a document is translated for (the formats a spec version knows, say), or
// null where the set is the same for every version.
struct Accepted {
  std::vector<std::string_view> values;  // every text accepted, in the order to show them
  std::string_view pattern;              // a regular expression the whole text matches
  std::optional<int64_t> minimum, maximum;
};
using AcceptedFn = Accepted (*)(const Rules* rules);

enum FieldFlags : uint8_t {
  kEmbedded = 1,   // the field is an embedded record: its fields belong to this level
  kOmitEmpty = 2,  // the JSON writer leaves the field out when it is empty
  kAutoSkip = 4,   // the generic translator neither copies nor pairs the field
};

// The name of a value kind ("[]*string"): a text that lives as long as the
// program, readable as a string_view and joined into messages like a string.
struct TypeName : std::string_view {
  using std::string_view::string_view;
  constexpr TypeName(std::string_view s) : std::string_view(s) {}  // NOLINT: implicit by design

  operator std::string() const { return std::string(view()); }  // NOLINT: implicit by design
  constexpr std::string_view view() const { return *this; }

  friend std::string operator+(std::string a, TypeName b) { return a.append(b.view()); }
  friend std::string operator+(const char* a, TypeName b) { return std::string(a).append(b.view()); }
  friend std::string operator+(TypeName a, const std::string& b) { return std::string(a.view()) + b; }
  friend std::string operator+(TypeName a, const char* b) { return std::string(a.view()) + b; }
};

struct FieldDesc {
  std::string_view name;      // declared name, e.g. "SSHAuthorizedKeys"
  std::string_view yaml_key;  // "" when the field has no YAML key
  std::string_view json_key;  // the JSON key without options; "" when none
  uint8_t flags = 0;
  const TypeDesc* (*type)() = nullptr;  // a function, so that descriptions may refer ahead
  void* (*get)(void* record) = nullptr;
  // The embedded record's description, for kEmbedded fields: read while
  // the embedding record's description is computed by the compiler.
  const RecordDesc* embeds = nullptr;
  // What the key means, for readers of the key reference and editors: one
  // line, with its unit and what its absence means. A field of an older
  // version that says nothing is read as the newer version's field at the
  // same place (see schema/model).
  std::string_view doc;
  AcceptedFn accepted = nullptr;  // null: the kind says all

  constexpr bool embedded() const { return flags & kEmbedded; }
  constexpr bool omit_empty() const { return flags & kOmitEmpty; }
  constexpr bool auto_skip() const { return flags & kAutoSkip; }
  const TypeDesc& Type() const { return *type(); }
  void* Get(void* record) const { return get(record); }
  const void* Get(const void* record) const { return get(const_cast<void*>(record)); }
};

// How deep embedded records may nest (a variant's root embeds another
// variant's, which embeds a base config, ...); deeper fails the build.
inline constexpr size_t kMaxEmbedding = 6;

// One field of the flattened field list: the field and the embedded records
// that lead to it from the record the list belongs to.
struct FlatField {
  const FieldDesc* field = nullptr;
  std::array<const FieldDesc*, kMaxEmbedding> via{};  // embedded fields, outermost first
  uint8_t depth = 0;                                  // how many of `via` are used

  void* Get(void* record) const {
    for (size_t i = 0; i < depth; ++i) record = via[i]->Get(record);
    return field->Get(record);
  }
  const void* Get(const void* record) const { return Get(const_cast<void*>(record)); }
};

// Where a record finds a capability it does not define itself: the
// operation and the embedded fields leading to the part that defines it.
template <typename Fn>
struct Chain {
  Fn fn = nullptr;
  std::array<const FieldDesc*, kMaxEmbedding> via{};
  uint8_t depth = 0;
};

// A description is a constant the compiler computes (see SORREL_DESCRIBE):
// nothing is built, allocated or looked up when a run first meets a kind,
// and every thread reads the same objects without locking.
struct RecordDesc {
  std::string_view name;  // the short kind name, e.g. "Storage"
  std::span<const FieldDesc> fields;
  const std::type_info* type = nullptr;  // the C++ type, namespace included

  // Capabilities the record defines itself (or inherits from its only
  // embedded record that has them); see FindValidate and friends for the
  // look-up through embedded records.
  ValidateFn validate = nullptr;
  bool validate_takes_rules = false;  // the record's own Validate needs its version's rules
  KeyFn key = nullptr;
  NameSetFn ignore_duplicates = nullptr;
  NameMapFn merged_keys = nullptr;

  // The flattened field list (embedded records replaced by their fields).
  constexpr std::span<const FlatField> Flat() const { return flat; }
  // The index in Flat() of the field whose key for `tag` is `key`, or -1
  // (always for the empty key: a field without a key is never named).
  int FindFlat(std::string_view tag, std::string_view key) const;

  // Filled in with the rest by MakeRecord.
  std::span<const FlatField> flat;
  // Which of the four operations above the record defines itself.
  enum : uint8_t { kOwnValidate = 1, kOwnKey = 2, kOwnIgnoreDuplicates = 4, kOwnMergedKeys = 8 };
  uint8_t own = 0;
  // The capabilities found through embedded records.
  Chain<ValidateFn> validate_chain;
  Chain<KeyFn> key_chain;
  Chain<NameSetFn> ignore_duplicates_chain;
  Chain<NameMapFn> merged_keys_chain;
};

struct TypeDesc {
  TypeKind kind;
  TypeName name;  // "bool", "int64", "string", a named kind's or record's name, "*T", "[]T"

  const TypeDesc* (*elem)() = nullptr;      // Optional, List
  const RecordDesc& (*record)() = nullptr;  // Record
  ValidateFn validate = nullptr;            // named string kinds with a check

  // Type-erased access, set according to the kind.
  Text* (*text)(void*) = nullptr;  // String: the text (a view; assigned, never written in place)
  bool (*opt_has)(const void*) = nullptr;
  void* (*opt_get)(void*) = nullptr;      // the content of a present optional
  void* (*opt_emplace)(void*) = nullptr;  // make present (empty content), return the content
  void (*opt_reset)(void*) = nullptr;
  // An optional integer keeps its value packed with its presence, not as an
  // object: it has no opt_get and opt_emplace, and its content goes through
  // a slot of the element kind instead (see OptionalContent, OptionalStore).
  void (*opt_load)(const void* opt, void* slot) = nullptr;
  void (*opt_store)(void* opt, const void* slot) = nullptr;
  size_t (*list_size)(const void*) = nullptr;
  void* (*list_at)(void*, size_t) = nullptr;
  void (*list_resize)(void*, size_t) = nullptr;
  bool (*list_present)(const void*) = nullptr;
  void (*list_set_present)(void*, bool) = nullptr;
  void (*assign)(void* dst, const void* src) = nullptr;  // copy a whole value of this kind
  void (*move_assign)(void* dst, void* src) = nullptr;   // move it, leaving `src` valid but unspecified
  void (*reset)(void*) = nullptr;                        // make it the default value
  void* (*create)() = nullptr;                           // a new default value, heap-allocated
  void (*destroy)(void*) = nullptr;                      // deletes what `create` made

  const RecordDesc& Record() const { return record(); }
  const TypeDesc& Elem() const { return *elem(); }
};

// ---------------------------------------------------------------------------
// Type-erased references.

struct ValueRef {
  const TypeDesc* type = nullptr;
  void* ptr = nullptr;
};

struct ConstValueRef {
  const TypeDesc* type = nullptr;
  const void* ptr = nullptr;

  ConstValueRef() = default;
  ConstValueRef(const TypeDesc* t, const void* p) : type(t), ptr(p) {}
  ConstValueRef(ValueRef v) : type(v.type), ptr(v.ptr) {}  // NOLINT: implicit by design
};

// The content of a packed optional (an integer) while generic code reads or
// writes it as a value of the element kind.
struct OptionalSlot {
  int64_t integer = 0;
};

// The content of the present optional `opt` of kind `t`: the optional's
// own, or a packed optional's copied into `slot`, which must outlive the
// reference (it is for reading only).
inline ConstValueRef OptionalContent(const TypeDesc& t, const void* opt, OptionalSlot& slot) {
  if (t.opt_load) {
    t.opt_load(opt, &slot);
    return {&t.Elem(), &slot};
  }
  return {&t.Elem(), t.opt_get(const_cast<void*>(opt))};
}

// Makes `opt` present with the content `fill` writes through the ValueRef
// it is given, and returns what `fill` returns.
template <typename F>
decltype(auto) OptionalStore(const TypeDesc& t, void* opt, F&& fill) {
  if (!t.opt_store) return fill(ValueRef{&t.Elem(), t.opt_emplace(opt)});
  OptionalSlot slot;
  struct Commit {  // on every way out, so that a failed fill leaves what it wrote, as in place
    const TypeDesc& t;
    void* opt;
    const OptionalSlot& slot;
    ~Commit() { t.opt_store(opt, &slot); }
  } commit{t, opt, slot};
  return fill(ValueRef{&t.Elem(), &slot});
}

// ---------------------------------------------------------------------------
// TypeOf<T>(): the one description of a C++ type. Pointer identity is kind
// identity.

template <typename T>
const TypeDesc* TypeOf();

namespace internal {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
  static_assert(!std::is_base_of_v<Text, T>, "an optional text is record::Optional, not std::optional");
  static_assert(!std::is_same_v<T, int64_t>, "an optional integer is record::Optional, not std::optional");
  using elem = T;
};
template <typename T>
struct IsOptional<Optional<T>> : std::true_type {
  using elem = T;
};
template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<List<T>> : std::true_type {
  using elem = T;
};
template <typename T>
struct IsNamed : std::false_type {};
template <typename Tag>
struct IsNamed<NamedString<Tag>> : std::true_type {
  using tag = Tag;
};

template <typename T>
concept Described = requires {
  { T::Describe() } -> std::same_as<const RecordDesc&>;
};

// SORREL_RECORD names the record in its own body; a struct that only
// inherits it from an embedded record has no description of its own.
template <typename T>
concept DescribedHere = requires {
  typename T::SorrelRecordSelf;
}
&&std::is_same_v<typename T::SorrelRecordSelf, T>;

// A member named `N` is visible in T (declared, overloaded or inherited)
// when the name is ambiguous in a class that also inherits a member `N`
// from elsewhere.
struct CapabilityNames {
  int Validate, Key, IgnoreDuplicates, MergedKeys;
};
template <typename T>
struct CapabilityProbe : T, CapabilityNames {};

// The short kind name: the last part of a qualified name, without spaces.
constexpr std::string_view ShortName(std::string_view written) {
  // A record written once for several versions is a template; its kind is
  // named without the arguments ("Storage<Records>" is a Storage), which
  // may hold "::" of their own.
  if (auto open = written.find('<'); open != std::string_view::npos) written = written.substr(0, open);
  if (auto pos = written.rfind("::"); pos != std::string_view::npos) written = written.substr(pos + 2);
  while (!written.empty() && written.front() == ' ') written.remove_prefix(1);
  while (!written.empty() && written.back() == ' ') written.remove_suffix(1);
  return written;
}

constexpr std::string_view KeyBeforeComma(std::string_view spec) {
  return spec.substr(0, spec.find(','));
}

constexpr uint8_t FlagsOfJSONSpec(std::string_view spec) {
  uint8_t flags = 0;
  size_t comma = spec.find(',');
  while (comma != std::string_view::npos) {
    spec = spec.substr(comma + 1);
    comma = spec.find(',');
    if (spec.substr(0, comma) == "omitempty") flags |= kOmitEmpty;
  }
  return flags;
}

// What SORREL_DESCRIBE writes: the kind name and the fields as declared.
template <size_t N>
struct Written {
  std::string_view name;
  std::array<FieldDesc, N> fields;
};
template <typename... F>
constexpr Written<sizeof...(F)> Write(std::string_view name, F... fields) {
  return {ShortName(name), {fields...}};
}

// The description of record kind T, computed by the compiler from what
// SORREL_DESCRIBE wrote (defined below).
template <typename T>
struct Description;

// Two names joined into one constant ("[]" and "Disk").
template <const std::string_view& A, const std::string_view& B>
struct Joined {
  static constexpr std::array<char, A.size() + B.size()> chars = [] {
    std::array<char, A.size() + B.size()> c{};
    for (size_t i = 0; i < A.size(); ++i) c[i] = A[i];
    for (size_t i = 0; i < B.size(); ++i) c[A.size() + i] = B[i];
    return c;
  }();
  static constexpr std::string_view value{chars.data(), chars.size()};
};
inline constexpr std::string_view kOptionalPrefix = "*";
inline constexpr std::string_view kListPrefix = "[]";

template <typename T>
constexpr std::string_view KindNameOf();
template <typename T>
struct KindName {
  static constexpr std::string_view value = KindNameOf<T>();
};
template <typename T>
constexpr std::string_view KindNameOf() {
  if constexpr (std::is_same_v<T, bool>) {
    return "bool";
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return "int64";
  } else if constexpr (std::is_same_v<T, Text>) {
    return "string";
  } else if constexpr (IsNamed<T>::value) {
    return IsNamed<T>::tag::kName;
  } else if constexpr (IsOptional<T>::value) {
    return Joined<kOptionalPrefix, KindName<typename IsOptional<T>::elem>::value>::value;
  } else if constexpr (IsList<T>::value) {
    return Joined<kListPrefix, KindName<typename IsList<T>::elem>::value>::value;
  } else if constexpr (std::is_same_v<T, StringMap>) {
    return "map[string]string";
  } else if constexpr (DescribedHere<T>) {
    return Description<T>::written.name;
  } else {
    return {};
  }
}

template <typename T>
constexpr TypeDesc MakeTypeDesc() {
  TypeDesc d{};
  d.assign = [](void* dst, const void* src) {
    *static_cast<T*>(dst) = *static_cast<const T*>(src);
  };
  d.move_assign = [](void* dst, void* src) {
    *static_cast<T*>(dst) = std::move(*static_cast<T*>(src));
  };
  d.reset = [](void* p) { *static_cast<T*>(p) = T(); };
  d.create = []() -> void* { return new T(); };
  d.destroy = [](void* p) { delete static_cast<T*>(p); };
  if constexpr (std::is_same_v<T, bool>) {
    d.kind = TypeKind::Bool;
  } else if constexpr (std::is_same_v<T, int64_t>) {
    d.kind = TypeKind::Int;
  } else if constexpr (std::is_same_v<T, Text>) {
    d.kind = TypeKind::String;
    d.text = [](void* p) { return static_cast<Text*>(p); };
  } else if constexpr (IsNamed<T>::value) {
    using Tag = typename IsNamed<T>::tag;
    d.kind = TypeKind::String;
    d.text = [](void* p) -> Text* { return static_cast<T*>(p); };
    if constexpr (!requires { &CapabilityProbe<Tag>::Validate; }) {
      static_assert(
          requires {
            {
              &Tag::Validate
              }
              -> std::same_as<context::Report (*)(std::string_view, const context::ContextPath&)>;
          },
          "a text kind's Validate is static context::Report Validate(std::string_view, "
          "const context::ContextPath&)");
      d.validate = [](const void* v, const context::ContextPath& path, const Rules*) {
        return Tag::Validate(*static_cast<const T*>(v), path);
      };
    }
  } else if constexpr (IsOptional<T>::value) {
    using E = typename IsOptional<T>::elem;
    d.kind = TypeKind::Optional;
    d.elem = &TypeOf<E>;
    d.opt_has = [](const void* p) { return static_cast<const T*>(p)->has_value(); };
    d.opt_reset = [](void* p) { static_cast<T*>(p)->reset(); };
    if constexpr (std::is_same_v<T, Optional<int64_t>>) {
      d.opt_load = [](const void* p, void* slot) { *static_cast<int64_t*>(slot) = **static_cast<const T*>(p); };
      d.opt_store = [](void* p, const void* slot) { *static_cast<T*>(p) = *static_cast<const int64_t*>(slot); };
    } else {
      d.opt_get = [](void* p) -> void* { return &**static_cast<T*>(p); };
      d.opt_emplace = [](void* p) -> void* { return &static_cast<T*>(p)->emplace(); };
    }
  } else if constexpr (IsList<T>::value) {
    using E = typename IsList<T>::elem;
    d.kind = TypeKind::List;
    d.elem = &TypeOf<E>;
    d.list_size = [](const void* p) { return static_cast<const T*>(p)->size(); };
    d.list_at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
    d.list_resize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
    d.list_present = [](const void* p) { return static_cast<const T*>(p)->present(); };
    d.list_set_present = [](void* p, bool v) { static_cast<T*>(p)->set_present(v); };
  } else if constexpr (std::is_same_v<T, StringMap>) {
    d.kind = TypeKind::Map;
  } else if constexpr (Described<T>) {
    static_assert(DescribedHere<T>,
                  "a record kind needs a description of its own: SORREL_RECORD in its body and "
                  "SORREL_DESCRIBE after it (it would otherwise use its base's)");
    d.kind = TypeKind::Record;
    d.record = &T::Describe;
  } else {
    static_assert(sizeof(T) == 0, "not a record field kind (a text is record::Text)");
  }
  d.name = KindName<T>::value;
  return d;
}

template <typename T>
inline constexpr TypeDesc kTypeDesc = MakeTypeDesc<T>();

// Member-pointer traits for Field<&T::member>.
template <typename M>
struct MemberTraits;
template <typename C, typename V>
struct MemberTraits<V C::*> {
  using Class = C;
  using Value = V;
};

// The class a member pointer belongs to; an inherited member function has
// its base class there.
template <typename M>
struct MemberOf {
  using Class = void;
};
template <typename C, typename V>
struct MemberOf<V C::*> {
  using Class = C;
};

template <typename M>
struct SecondArg;
template <typename C, typename R, typename A, typename B>
struct SecondArg<R (C::*)(A, B) const> {
  using type = B;
};

template <typename T, typename M>
inline constexpr bool kDeclaredIn = std::is_same_v<typename MemberOf<M>::Class, T>;

// The accepted forms of the capabilities, declared in T.
template <typename T, typename M>
inline constexpr bool kValidateForm = false;
template <typename T>
inline constexpr bool kValidateForm<T, context::Report (T::*)(const context::ContextPath&) const> =
    true;
template <typename T, typename R>
inline constexpr bool
    kValidateForm<T, context::Report (T::*)(const context::ContextPath&, const R&) const> =
        std::is_base_of_v<Rules, R>;

// Whether T has a member `Validate` of its own (true), only inherits one or
// none (false); a member of that name in any other form fails the build.
// Several inherited ones (from two embedded records) are not T's own: the
// look-up through embedded records decides between them.
template <typename T>
constexpr bool OwnValidate() {
  if constexpr (requires { &CapabilityProbe<T>::Validate; }) {
    return false;  // no member of that name at all
  } else if constexpr (requires { &T::Validate; }) {
    using M = decltype(&T::Validate);
    if constexpr (!kDeclaredIn<T, M> && !std::is_same_v<typename MemberOf<M>::Class, void>) {
      return false;  // inherited from an embedded record, which checks it itself
    } else {
      static_assert(kValidateForm<T, M>,
                    "Validate is context::Report Validate(const context::ContextPath&) const, "
                    "or takes a second const reference to a record::Rules kind");
      return true;
    }
  } else {
    static_assert(
        !requires(const T& t, const context::ContextPath& p) { t.Validate(p); },
        "Validate must not be overloaded: declare exactly one");
    return false;
  }
}

#define SORREL_INTERNAL_CAPABILITY(Name, Form, Message)                                         \
  template <typename T>                                                                         \
  constexpr bool Own##Name() {                                                                  \
    if constexpr (requires { &CapabilityProbe<T>::Name; }) {                                    \
      return false;                                                                             \
    } else if constexpr (requires { &T::Name; }) {                                              \
      using M = decltype(&T::Name);                                                             \
      if constexpr (!kDeclaredIn<T, M> && !std::is_same_v<typename MemberOf<M>::Class, void>) { \
        return false;                                                                           \
      } else {                                                                                  \
        static_assert(std::is_same_v<M, Form>, Message);                                        \
        return true;                                                                            \
      }                                                                                         \
    } else {                                                                                    \
      static_assert(                                                                            \
          !requires(const T& t) { t.Name(); }, #Name " must not be overloaded");                \
      return false;                                                                             \
    }                                                                                           \
  }
SORREL_INTERNAL_CAPABILITY(Key, std::string (T::*)() const, "Key is std::string Key() const")
SORREL_INTERNAL_CAPABILITY(IgnoreDuplicates, const NameSet& (T::*)() const,
                           "IgnoreDuplicates is const record::NameSet& IgnoreDuplicates() const")
SORREL_INTERNAL_CAPABILITY(MergedKeys, const NameMap& (T::*)() const,
                           "MergedKeys is const record::NameMap& MergedKeys() const")
#undef SORREL_INTERNAL_CAPABILITY

}  // namespace internal

// A constant: the first use of a kind costs nothing, and every thread reads
// the same object.
template <typename T>
const TypeDesc* TypeOf() {
  return &internal::kTypeDesc<T>;
}

template <typename T>
ValueRef Ref(T& value) {
  return ValueRef{TypeOf<T>(), &value};
}
template <typename T>
ConstValueRef Ref(const T& value) {
  return ConstValueRef{TypeOf<T>(), &value};
}

// ---------------------------------------------------------------------------
// Building descriptions (used through the SORREL_* macros below).

// A field of the record itself. `json` may carry options after a comma
// ("omitempty"); each of `extra` is a flag (kAutoSkip and the like), the
// field's description (a text), or what its checks accept (an AcceptedFn).
template <typename Self, auto Member, typename... Extra>
constexpr FieldDesc Field(std::string_view name, std::string_view yaml, std::string_view json,
                          Extra... extra) {
  using Traits = internal::MemberTraits<decltype(Member)>;
  using C = typename Traits::Class;
  using V = typename Traits::Value;
  // The accessor reads the member at the record's own address; a member of
  // an embedded record sits elsewhere and is described with that record.
  static_assert(std::is_same_v<C, Self>,
                "a field is described by the record that declares it; embed that record instead");
  FieldDesc d{name,
              yaml,
              internal::KeyBeforeComma(json),
              internal::FlagsOfJSONSpec(json),
              &TypeOf<V>,
              [](void* r) -> void* { return &(static_cast<C*>(r)->*Member); },
              nullptr,
              {},
              nullptr};
  [[maybe_unused]] auto add = [&d](auto e) {
    using E = decltype(e);
    if constexpr (std::is_convertible_v<E, AcceptedFn> && !std::is_integral_v<E> &&
                  !std::is_enum_v<E>) {
      d.accepted = e;
    } else if constexpr (std::is_convertible_v<E, std::string_view>) {
      d.doc = e;
    } else {
      static_assert(std::is_integral_v<E> || std::is_enum_v<E>,
                    "a field's extra is a flag, a description or an AcceptedFn");
      d.flags = static_cast<uint8_t>(d.flags | e);
    }
  };
  (add(extra), ...);
  return d;
}

// A field's description in a record written once over a kind that is
// optional in some versions and a plain value in others (a link's target,
// an array's level): `optional` where `Kind` is a std::optional, else
// `plain`. The compiler picks, so both texts stay beside the field:
//
//   SORREL_YAML(Level, "level", record::DocByKind<LevelKind>("...", "..."))
template <typename Kind>
constexpr std::string_view DocByKind(std::string_view optional, std::string_view plain) {
  return internal::IsOptional<Kind>::value ? optional : plain;
}

// An embedded record: a base class of `Self`.
template <typename Self, typename Base>
constexpr FieldDesc Embed(std::string_view name) {
  static_assert(std::is_base_of_v<Base, Self>, "an embedded record is a base class");
  static_assert(internal::DescribedHere<Base>,
                "a record kind needs a description of its own: SORREL_RECORD in its body and "
                "SORREL_DESCRIBE after it (it would otherwise use its base's)");
  // A qualified type name (other::Config) is declared under its last part.
  return FieldDesc{internal::ShortName(name),
                   "",
                   "",
                   kEmbedded,
                   &TypeOf<Base>,
                   [](void* r) -> void* { return static_cast<Base*>(static_cast<Self*>(r)); },
                   &internal::Description<Base>::desc,
                   {},
                   nullptr};
}

// Null rules handed to a record whose checks need them: a defect of the
// caller, which must walk that schema with its version's rules.
[[noreturn]] void PanicMissingRules(std::string_view record);

namespace internal {

// The compiler stops at a throw it evaluates: these name the limit passed.
struct EmbeddingTooDeep {};
struct TooManyEmbeddedRecords {};

constexpr size_t CountFlat(std::span<const FieldDesc> fields) {
  size_t n = 0;
  for (const FieldDesc& f : fields) {
    // Only embedded records are embedded (SORREL_EMBED): each has its
    // description.
    n += f.embedded() ? f.embeds->Flat().size() : 1;
  }
  return n;
}

// Embedded records replaced by their (already flattened) fields, in place.
template <size_t M, size_t N>
constexpr std::array<FlatField, M> FlattenFields(const std::array<FieldDesc, N>& fields) {
  std::array<FlatField, M> out{};
  size_t k = 0;
  for (const FieldDesc& f : fields) {
    if (!f.embedded()) {
      out[k++].field = &f;
      continue;
    }
    for (const FlatField& sub : f.embeds->Flat()) {
      if (sub.depth + 1u > kMaxEmbedding) throw EmbeddingTooDeep{};
      FlatField& to = out[k++];
      to.field = sub.field;
      to.via[0] = &f;
      for (size_t i = 0; i < sub.depth; ++i) to.via[i + 1] = sub.via[i];
      to.depth = static_cast<uint8_t>(sub.depth + 1);
    }
  }
  return out;
}

// Breadth-first search for a capability through embedded records: the only
// embedded record at the shallowest depth that has it (the record's own is
// taken before this is asked). Two at the same depth cancel each other out.
// Which capabilities a description has is read from `own` (kOwn...), not by
// testing the operations for null: some builds (the sanitizers') do not let
// the compiler compare a function's address with null.
template <typename Fn>
constexpr Chain<Fn> ResolveChain(std::span<const FieldDesc> fields, Fn RecordDesc::*member,
                                 uint8_t bit) {
  struct Step {
    std::span<const FieldDesc> fields;
    std::array<const FieldDesc*, kMaxEmbedding> via{};
    uint8_t depth = 0;
  };
  std::array<Step, 32> level{};
  std::array<Step, 32> next{};
  level[0].fields = fields;
  size_t levels = 1;
  while (levels != 0) {
    size_t nexts = 0;
    Chain<Fn> found;
    int count = 0;
    for (size_t i = 0; i < levels; ++i) {
      for (const FieldDesc& f : level[i].fields) {
        if (!f.embedded()) continue;
        if (level[i].depth == kMaxEmbedding) throw EmbeddingTooDeep{};
        if (nexts == next.size()) throw TooManyEmbeddedRecords{};
        Step& step = next[nexts++];
        step = level[i];
        step.fields = f.embeds->fields;
        step.via[step.depth++] = &f;
        if (f.embeds->own & bit) {
          found.fn = f.embeds->*member;
          found.via = step.via;
          found.depth = step.depth;
          ++count;
        }
      }
    }
    if (count == 1) return found;
    if (count > 1) return {};
    level = next;
    levels = nexts;
  }
  return {};
}

template <typename T, size_t N, size_t M>
constexpr RecordDesc MakeRecord(const Written<N>& written, const std::array<FlatField, M>& flat) {
  static_assert(DescribedHere<T>, "SORREL_RECORD is missing from the record's body");
  RecordDesc d{};
  d.name = written.name;
  d.fields = written.fields;
  d.flat = flat;
  d.type = &typeid(T);
  if constexpr (OwnValidate<T>()) {
    d.own |= RecordDesc::kOwnValidate;
    using M_ = decltype(&T::Validate);
    if constexpr (std::is_same_v<M_, context::Report (T::*)(const context::ContextPath&) const>) {
      d.validate = [](const void* v, const context::ContextPath& p,
                      const Rules*) -> context::Report {
        return static_cast<const T*>(v)->Validate(p);
      };
    } else {
      d.validate_takes_rules = true;
      d.validate = [](const void* v, const context::ContextPath& p,
                      const Rules* rules) -> context::Report {
        using R = std::remove_cvref_t<typename SecondArg<M_>::type>;
        // Nearly always the rules are of the very kind the record takes,
        // which needs no search of the class hierarchy.
        const R* own = rules && typeid(*rules) == typeid(R) ? static_cast<const R*>(rules)
                                                             : dynamic_cast<const R*>(rules);
        if (!own) PanicMissingRules(T::Describe().name);
        return static_cast<const T*>(v)->Validate(p, *own);
      };
    }
  }
  if constexpr (OwnKey<T>()) {
    d.own |= RecordDesc::kOwnKey;
    d.key = [](const void* v) -> std::string { return static_cast<const T*>(v)->Key(); };
  }
  if constexpr (OwnIgnoreDuplicates<T>()) {
    d.own |= RecordDesc::kOwnIgnoreDuplicates;
    d.ignore_duplicates = [](const void* v) -> const NameSet& {
      return static_cast<const T*>(v)->IgnoreDuplicates();
    };
  }
  if constexpr (OwnMergedKeys<T>()) {
    d.own |= RecordDesc::kOwnMergedKeys;
    d.merged_keys = [](const void* v) -> const NameMap& {
      return static_cast<const T*>(v)->MergedKeys();
    };
  }
  d.validate_chain = ResolveChain(d.fields, &RecordDesc::validate, RecordDesc::kOwnValidate);
  d.key_chain = ResolveChain(d.fields, &RecordDesc::key, RecordDesc::kOwnKey);
  d.ignore_duplicates_chain =
      ResolveChain(d.fields, &RecordDesc::ignore_duplicates, RecordDesc::kOwnIgnoreDuplicates);
  d.merged_keys_chain =
      ResolveChain(d.fields, &RecordDesc::merged_keys, RecordDesc::kOwnMergedKeys);
  return d;
}

template <typename T>
struct Description {
  static constexpr auto written = T::SorrelWritten();
  static constexpr std::array<FlatField, CountFlat(written.fields)> flat =
      FlattenFields<CountFlat(written.fields)>(written.fields);
  static constexpr RecordDesc desc = MakeRecord<T>(written, flat);
};

// Describe() itself: a function template, so that the description is
// computed where the whole translation unit has been read, every field's
// kind described by then.
template <typename T>
const RecordDesc& DescOf() {
  return Description<T>::desc;
}

}  // namespace internal

// ---------------------------------------------------------------------------
// Capabilities, found on the record itself or, failing that, on exactly one
// of its embedded records at the shallowest depth that has one. Each returns
// the operation and the address of the part it runs on, or a null operation.

template <typename Fn>
struct Found {
  Fn fn = nullptr;
  const void* part = nullptr;
  explicit operator bool() const { return fn != nullptr; }
};

Found<ValidateFn> FindValidate(const RecordDesc& desc, const void* record);
// Whether FindValidate finds anything for records of this kind.
bool CanValidate(const RecordDesc& desc);
Found<KeyFn> FindKey(const RecordDesc& desc, const void* record);
Found<NameSetFn> FindIgnoreDuplicates(const RecordDesc& desc, const void* record);
Found<NameMapFn> FindMergedKeys(const RecordDesc& desc, const void* record);

// ---------------------------------------------------------------------------
// Generic helpers shared by the algorithms.

// The key of a field for a tag: the YAML key for "yaml", the JSON key for
// "json", the declared name for "", and "" for any other tag.
std::string_view FieldName(const FieldDesc& field, std::string_view tag);
// The FieldDesc member FieldName reads for `tag`, or null for a tag that
// names no field: for code that names many fields under one tag.
using FieldKey = std::string_view FieldDesc::*;
FieldKey FieldKeyOf(std::string_view tag);

// The flattened field list of a record kind.
std::span<const FlatField> GetFields(const RecordDesc& desc);

// Where fields lie in a record kind, for walks that enter the same fields
// of many values: fields are members and bases, never virtual ones, so a
// field's offset from the start of its record is the same in every value of
// the kind, and one value made for the kind tells it.
class FieldOffsets {
 public:
  explicit FieldOffsets(const TypeDesc& record)
      : sample_(record.create()), destroy_(record.destroy) {}
  ~FieldOffsets() { destroy_(sample_); }
  FieldOffsets(const FieldOffsets&) = delete;
  FieldOffsets& operator=(const FieldOffsets&) = delete;

  // The value measured on, whose fields (and theirs) Of measures.
  void* sample() const { return sample_; }
  // The offset of `field` of the record at `at` in the sample (the sample
  // itself or a record inside it) from the sample's start.
  size_t Of(const FlatField& field, void* at) const {
    return static_cast<size_t>(static_cast<const char*>(field.Get(at)) -
                               static_cast<const char*>(sample_));
  }
  size_t Of(const FlatField& field) const { return Of(field, sample_); }

 private:
  void* sample_;
  void (*destroy_)(void*);
};

// The record kinds reachable from the record kind `root`, root first, each
// followed by the kinds first reached from its fields in their order, depth
// first: the walk every listing of a schema follows. With `embedded`,
// embedded records are kinds of their own, reached from their place among
// the declared fields (as the schema dumps of the tests show them);
// without, their fields count as the embedding record's (as a document
// sees them).
std::vector<const TypeDesc*> ReachedRecords(const TypeDesc& root, bool embedded);

// The identity of a list element: the text itself, or the record's Key().
// Any other element kind is a schema defect and panics.
std::string CallKey(ConstValueRef element);

// Empty in the sense used by translation sets and merges: false, zero, the
// empty text, an absent optional, an absent list (a present list with no
// elements is not empty), an empty map, or a record whose fields are all
// empty.
bool IsEmpty(ConstValueRef value);

// Zero in the sense of the JSON writer's omission: like IsEmpty, except that
// a list is zero when it has no elements, present or not.
bool IsZeroForOmission(ConstValueRef value);

}  // namespace sorrel::record

// ---------------------------------------------------------------------------
// Description macros. Inside SORREL_DESCRIBE the record type is `Self`.

// SORREL_RECORD(Type), in the record's body: declares its description.
#define SORREL_RECORD(T)                                         \
  using SorrelRecordSelf = T;                                    \
  static const ::sorrel::record::RecordDesc& Describe() {        \
    return ::sorrel::record::internal::DescOf<SorrelRecordSelf>(); \
  }                                                              \
  static constexpr auto SorrelWritten()

// SORREL_DESCRIBE(Type, fields...): what Type::Describe() describes, with
// the short kind name spelled as the type without its qualification. The
// compiler works the description out from it (flattened fields and
// capabilities included), so a description is a constant.
#define SORREL_DESCRIBE(T, ...)                                                  \
  constexpr auto T::SorrelWritten() {                                            \
    using Self = T;                                                              \
    return ::sorrel::record::internal::Write(#T __VA_OPT__(, ) __VA_ARGS__);     \
  }

// A field of a Plinth (output) record: JSON key with options.
#define SORREL_JSON(Member, json, ...) \
  ::sorrel::record::Field<Self, &Self::Member>(#Member, "", json __VA_OPT__(, ) __VA_ARGS__)

// A field of a Sorrel (source) record: YAML key, then its description and
// any of: flags (kAutoSkip), what its checks accept (an AcceptedFn).
#define SORREL_YAML(Member, yaml, ...) \
  ::sorrel::record::Field<Self, &Self::Member>(#Member, yaml, "" __VA_OPT__(, ) __VA_ARGS__)

// A field with both keys (records that are read as YAML and written as JSON).
#define SORREL_FIELD(Member, yaml, json, ...) \
  ::sorrel::record::Field<Self, &Self::Member>(#Member, yaml, json __VA_OPT__(, ) __VA_ARGS__)

// An embedded record, given by its type (a base class of Self).
#define SORREL_EMBED(Base) ::sorrel::record::Embed<Self, Base>(#Base)

// A named string kind: SORREL_NAMED_STRING(Device) declares `Device`.
#define SORREL_NAMED_STRING(Name)                    \
  struct Name##Tag {                                 \
    static constexpr std::string_view kName = #Name; \
  };                                                 \
  using Name = ::sorrel::record::NamedString<Name##Tag>
