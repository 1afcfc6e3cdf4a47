// PathTable: the paths of one translation run, interned.
//
// A translation run records tens of thousands of source-to-output pairs of
// paths, and most paths share almost all of their steps with others
// ($.storage.files.7.path and $.storage.files.7.mode). So a path is stored
// once, as a 32-bit node: its parent node plus one step (a key or a list
// index). Building a path one step further costs a hash look-up, comparing
// two paths is comparing two integers, and nothing is copied.
//
//   PathTable t;
//   PathId files = t.Child(t.Child(kRoot, "storage"), "files");
//   PathId path = t.Child(t.Index(files, 0), "path");
//   t.String(path);                         // "$.storage.files.0.path"
//   t.ToPath(path, "json");                 // the ContextPath, for reports
//   t.Find(MakePath("json", "storage"));    // the node, if interned; never adds
//
// Nodes carry no tag: the source and the output of a translation mostly use
// the same keys, and sharing the node of $.storage.files.0.path between both
// sides is half the saving. Steps compare by kind and value, so an index 0
// and a key "0" are different steps (their texts coincide).
//
// The table only grows; a node, once made, keeps its meaning for the life of
// the table, so any number of translation sets may share one table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "context/path/path.hpp"
#include "support/pod_vector.hpp"

namespace sorrel::translate {

using PathId = uint32_t;
inline constexpr PathId kRoot = 0;  // the empty path, "$"

// One step below a node, coded as the table codes it (a key id or a list
// index, with its kind), or kSelf for the node itself. Translation code
// holds a place as (node, step) and makes the node only when something
// below the place needs it.
using StepCode = uint32_t;
inline constexpr StepCode kSelf = 0xffffffffu;
// The element of a list that the translation set keeps in the list's runs
// while it is translated (TranslationSet::OpenAt): a step only the set can
// make a node of (TranslationSet::NodeAt), shared by every element, so that
// the places below elements make no codes of their own.
inline constexpr StepCode kElement = 0xfffffffdu;

// A place as translation code holds it: a node and a step below it. The
// step may also be two steps in one code (PathTable::Compound), for a
// record whose pairs are kept in the entry of the record that holds it.
struct Place {
  PathId node;
  StepCode step;
  bool operator==(const Place&) const = default;
};

// A pair of places below a source node and an output node, one step deep
// each: the pattern of what one record or list translated, shared by every
// record that translated the same fields (see TranslationSet).
struct ShapeStep {
  StepCode from;
  StepCode to;
  bool operator==(const ShapeStep&) const = default;
};

class PathTable {
 public:
  PathTable();

  // The node one step below `parent`, made on first use.
  PathId Child(PathId parent, std::string_view key);
  // The same with the key given by its id, for callers that look a key up
  // once and step by it many times.
  uint32_t KeyIdOf(std::string_view key) { return KeyId(key); }
  PathId ChildByKeyId(PathId parent, uint32_t key) { return Intern(parent, (kText << kKindShift) | key); }
  // Child() for a key written in the code: such a text lives at one
  // address, which finds its id without hashing the text (the text is
  // still compared, so any string is safe to pass).
  PathId ChildOfLiteral(PathId parent, std::string_view key) {
    return ChildByKeyId(parent, LiteralKeyId(key));
  }
  // Distinguishes this table from every other made by the process, so that
  // cached key ids are never taken for another table's.
  uint64_t serial() const { return serial_; }
  PathId Index(PathId parent, int64_t index);
  // A step that names a mapping key itself (context::Key).
  PathId KeyStep(PathId parent, std::string_view key);
  PathId Step(PathId parent, const context::PathElement& element);

  // Steps by code: a code is made once (a key's text interned, no node)
  // and a node one step below any parent made or found from it.
  StepCode CodeOf(const context::PathElement& element);
  StepCode LiteralCode(std::string_view key) { return (kText << kKindShift) | LiteralKeyId(key); }
  static StepCode KeyCode(uint32_t key_id) { return (kText << kKindShift) | key_id; }
  static StepCode IndexCode(int64_t index) {
    if (index < 0 || index > static_cast<int64_t>(kValueMask)) BadIndex(index);
    return (kIndex << kKindShift) | static_cast<uint32_t>(index);
  }
  // The code of a step that was never made is nothing (an unknown key).
  std::optional<StepCode> FindCode(const context::PathElement& element) const;
  PathId ChildAt(PathId parent, StepCode code) {
    if (code == kSelf) return parent;
    if (IsCompound(code)) {
      const auto [first, second] = compounds_[code & kValueMask];
      return Intern(ChildAt(parent, first), second);
    }
    return Intern(parent, code);
  }
  std::optional<PathId> FindAt(PathId parent, StepCode code) const {
    if (code == kSelf) return parent;
    if (IsCompound(code)) {
      const auto [first, second] = compounds_[code & kValueMask];
      std::optional<PathId> middle = FindAt(parent, first);
      return middle ? Lookup(*middle, second) : std::nullopt;
    }
    // The elements of the list last stepped into, without a call: a list's
    // translation asks for each of them in turn.
    if (IsIndexCode(code) && last_items_parent_ == parent) {
      return ItemAt(last_items_, code & kValueMask);
    }
    return Lookup(parent, code);
  }
  PathId ChildAt(Place place) { return ChildAt(place.node, place.step); }

  // Two one-step codes as one, interned: a code of its own kind that
  // ChildAt and FindAt follow both steps of. A record translated one step
  // below the record that holds it keeps its pairs in its holder's entry
  // under such codes, and so needs no node. Only a code beginning with
  // kElement may be the first of another (see Below).
  StepCode Compound(StepCode first, StepCode second) {
    if (first == kSelf) return second;
    if (second == kSelf) return first;
    if (std::optional<StepCode> found = FindCompound(first, second)) return *found;
    return AddCompound(first, second);
  }
  // The code of two steps, if it was ever made.
  std::optional<StepCode> FindCompound(StepCode first, StepCode second) const {
    const uint32_t bit = FirstBit(first);
    if ((compound_firsts_[bit / 64] >> (bit % 64) & 1) == 0) return std::nullopt;
    const size_t mask = compound_slots_.size() - 1;
    for (size_t i = HashCompound(first, second) & mask;; i = (i + 1) & mask) {
      const uint32_t slot = compound_slots_[i];
      if (slot == 0) return std::nullopt;
      if (compounds_[slot - 1] == std::pair{first, second}) return kCompoundBase | (slot - 1);
    }
  }
  static bool IsCompound(StepCode code) { return code >= kCompoundBase && code < kCompoundEnd; }
  // `code` with kElement taken off its front (kSelf for kElement itself), if
  // it begins with it: the step of a place below the element open at a
  // list. Every element of a list asks it for the same few codes, so it is
  // worked out once, when the code is made.
  std::optional<StepCode> BelowElement(StepCode code) const {
    if (code == kElement) return kSelf;
    if (!IsCompound(code)) return std::nullopt;
    const StepCode rest = below_element_[code & kValueMask];
    if (rest == kNotBelowElement) return std::nullopt;
    return rest;
  }
  // The first step of a code (the code itself unless it is two steps).
  StepCode FirstOf(StepCode code) const {
    return IsCompound(code) ? compounds_[code & kValueMask].first : code;
  }
  StepCode SecondOf(StepCode code) const {
    return IsCompound(code) ? compounds_[code & kValueMask].second : kSelf;
  }
  // Whether a code is one step by a key's text (the steps of a record's fields).
  static bool IsTextCode(StepCode code) { return (code >> kKindShift) == kText; }
  static bool IsIndexCode(StepCode code) { return (code >> kKindShift) == kIndex; }
  static uint32_t IndexOf(StepCode code) { return code & kValueMask; }
  // `step` below a place: one step further in the same code where that
  // code is one step, at the node of the place (made here) where it is two.
  // Below kElement a code may be three steps: an element's record and the
  // record kept within it (a file and its contents) need no node.
  Place Below(Place place, StepCode step) {
    if (step == kSelf) return place;
    if (place.step == kSelf) return Place{place.node, step};
    if (IsCompound(place.step) && FirstOf(place.step) != kElement) return Place{ChildAt(place), step};
    return Place{place.node, Compound(place.step, step)};
  }
  StepCode CodeAt(PathId id) const { return nodes_[id].step; }
  void AppendCode(std::string& out, StepCode code) const { AppendStep(out, code); }
  context::PathElement ElementOf(StepCode code) const;

  // Shapes, interned: a set of records that translated alike holds one id.
  uint32_t InternShape(const ShapeStep* steps, size_t n);
  struct ShapeView {
    const ShapeStep* data;
    uint32_t n;
    const ShapeStep* begin() const { return data; }
    const ShapeStep* end() const { return data + n; }
    size_t size() const { return n; }
  };
  ShapeView Shape(uint32_t id) const {
    return ShapeView{shape_steps_.data() + shapes_[id].first, shapes_[id].second};
  }
  // Every element of `path` below `base`.
  PathId Extend(PathId base, const context::ContextPath& path);
  // The steps of `relative` (a node of `from`, which may be this table)
  // below `base`; with `below`, an ancestor of `relative`, only the steps
  // under it.
  PathId Graft(PathId base, const PathTable& from, PathId relative, PathId below = kRoot);

  // Graft for many nodes of this table below one base: each node is grafted
  // once, so that paths sharing a prefix share its work (a whole set moved
  // below a prefix costs one step per node, not one per step of every path).
  class Grafter {
   public:
    Grafter(PathTable& table, PathId base);
    PathId operator()(PathId relative);

   private:
    PathTable& table_;
    PathId base_;
    std::vector<PathId> grafted_;  // by node; kRoot until grafted
    std::vector<PathId> pending_;
  };

  // The node of a path, or nothing when it was never made. Adds nothing.
  std::optional<PathId> Find(const context::ContextPath& path) const;
  // The deepest node the path reaches, and how many of its elements that is.
  std::pair<PathId, size_t> Deepest(const context::ContextPath& path) const;
  // The node of the path's elements from `first` on below `base`, made from
  // the codes of steps made before (a place some record holds without its
  // node); nothing when one of them never was.
  std::optional<PathId> ExtendByKnownSteps(PathId base, const context::ContextPath& path, size_t first);
  std::optional<PathId> FindStep(PathId parent, const context::PathElement& element) const;

  PathId Parent(PathId id) const { return nodes_[id].parent; }
  size_t Depth(PathId id) const;
  context::PathElement Element(PathId id) const;
  bool IsAncestorOrSelf(PathId ancestor, PathId id) const;
  // The elements of `id` below `ancestor`, which must be an ancestor or itself.
  std::vector<context::PathElement> ElementsBelow(PathId ancestor, PathId id) const;

  context::ContextPath ToPath(PathId id, std::string tag) const;
  // "$" and each step after a ".", as ContextPath::String writes it.
  std::string String(PathId id) const;
  void AppendString(std::string& out, PathId id) const;

  size_t size() const { return nodes_.size(); }
  // Bytes held by the table (for the benchmarks' memory figures).
  size_t MemoryBytes() const;

 private:
  enum StepKind : uint32_t { kText = 0, kIndex = 1, kKey = 2, kTwoSteps = 3 };
  static constexpr uint32_t kKindShift = 30;
  static constexpr uint32_t kValueMask = (1u << kKindShift) - 1;
  static constexpr StepCode kCompoundBase = kTwoSteps << kKindShift;
  // kSelf, kElement and the sets' marker between them are codes of the same kind.
  static constexpr StepCode kCompoundEnd = kElement;

  // The children of a node are found from the node itself, so that a walk
  // that makes paths in document order reads memory mostly in order too: a
  // key step through a short chain of siblings (the fields of one record sit
  // next to each other), a list index through the parent's array of
  // children. Parents with many keys (large maps) get a hash index.
  struct Node {
    PathId parent;
    uint32_t step;  // kind in the top two bits; a key id or an index below
    PathId first_child = 0;   // of the key children; 0: none (the root is no child)
    PathId next_sibling = 0;  // among its parent's key children
  };
  static constexpr size_t kScan = 16;  // siblings read before a parent counts as wide

  PathId Intern(PathId parent, uint32_t step);
  [[noreturn]] static void BadIndex(int64_t index);
  static std::optional<PathId> ItemAt(const std::vector<PathId>* items, uint32_t i) {
    if (!items || i >= items->size() || (*items)[i] == kRoot) return std::nullopt;
    return (*items)[i];
  }
  StepCode AddCompound(StepCode first, StepCode second);
  static size_t HashCompound(StepCode first, StepCode second) {
    const uint64_t h = ((static_cast<uint64_t>(first) << 32) | second) * 0x9E3779B97F4A7C15u;
    return static_cast<size_t>(h >> 32);
  }
  static uint32_t FirstBit(StepCode first) { return (first * 0x9E3779B1u) >> 24; }  // of 256
  // With `chain`, also tells how many key children `parent` has when the
  // step is not among them (kScan + 1 standing for more than kScan).
  std::optional<PathId> Lookup(PathId parent, uint32_t step, size_t* chain = nullptr) const;
  // Calls `visit` with each node from below `ancestor` down to `id`, top first.
  template <typename F>
  void ForEachStepBelow(PathId ancestor, PathId id, F&& visit) const {
    PathId near[64];  // most paths are short: no allocation for them
    std::vector<PathId> far;
    size_t n = 0;
    for (; id != ancestor && id != kRoot; id = nodes_[id].parent) {
      if (n < 64) {
        near[n++] = id;
      } else {
        far.push_back(id);
      }
    }
    for (auto it = far.rbegin(); it != far.rend(); ++it) visit(*it);
    for (size_t i = n; i > 0; --i) visit(near[i - 1]);
  }
  // The slot of `key` in key_slots_, or the free slot where it belongs.
  size_t KeySlot(std::string_view key) const;
  // The list of index children of `parent` (made when `create`), or null.
  std::vector<PathId>* Items(PathId parent, bool create) const;
  uint32_t KeyId(std::string_view key);
  uint32_t LiteralKeyId(std::string_view key);
  std::optional<uint32_t> FindKeyId(std::string_view key) const;
  void GrowKeys();
  void AppendStep(std::string& out, uint32_t step) const;

  uint64_t serial_;
  // Recently used literal keys by address (direct-mapped).
  struct Literal {
    const char* data = nullptr;
    size_t size = 0;
    uint32_t id = 0;
  };
  static constexpr size_t kLiteralSlots = 64;
  std::array<Literal, kLiteralSlots> literals_{};
  PodVector<Node> nodes_;  // grown in place: the table reaches megabytes
  mutable std::unordered_map<PathId, std::vector<PathId>> items_;
  // The children Items found last, or that it found none (null).
  mutable PathId last_items_parent_ = 0xffffffffu;
  mutable std::vector<PathId>* last_items_ = nullptr;
  // Key children of wide parents, by (parent, step).
  std::unordered_map<uint64_t, PathId> wide_;
  // Interned key texts: the bytes in one arena, each key an (offset, size).
  std::string key_bytes_;
  std::vector<std::pair<uint32_t, uint32_t>> keys_;
  std::vector<uint32_t> key_slots_;  // key id + 1; 0 marks an empty slot
  // Interned shapes: their steps one after another, each an (offset, size),
  // found through an open-addressing table of shape id + 1.
  std::vector<ShapeStep> shape_steps_;
  std::vector<std::pair<uint32_t, uint32_t>> shapes_;
  std::vector<uint32_t> shape_slots_;
  // Interned two-step codes: their steps by index, found through an
  // open-addressing table of index + 1, and a filter of the first steps
  // any of them begins with, so that asking about a step no two-step code
  // begins with costs no probe.
  std::vector<std::pair<StepCode, StepCode>> compounds_;
  // By index of compounds_: the code below kElement, for a code that begins
  // with it (see BelowElement).
  static constexpr StepCode kNotBelowElement = kSelf;
  std::vector<StepCode> below_element_;
  std::vector<uint32_t> compound_slots_;
  std::array<uint64_t, 4> compound_firsts_{};
};

}  // namespace sorrel::translate
