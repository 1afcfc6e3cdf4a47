/*
 * Packs a path step into 32 bits, its kind in the top two and a key id or list index below, and
 * grows a tree of nodes through Intern, which looks a step up under its parent before adding it.
 * Key texts, shapes and compound codes are interned in append-only stores, each reached through
 * open-addressing slots kept at least half free. Find, Depth, ToPath and the like walk this tree
 * without adding nodes. Even const look-ups may update the remembered list of index children, so
 * threads sharing a table need a lock for reading too.
 */
#include "translate/path_table.hpp"

#include <algorithm>
#include <atomic>
#include <functional>

#include "support/panic.hpp"

namespace sorrel::translate {

PathTable::PathTable() {
  static std::atomic<uint64_t> next{1};
  serial_ = next.fetch_add(1, std::memory_order_relaxed);
  // The root is its own parent, and its step has no meaning, so walks stop at kRoot before reading
  // it.
  nodes_.push_back(Node{kRoot, 0});
  key_slots_.assign(32, 0);
}

std::vector<PathId>* PathTable::Items(PathId parent, bool create) const {
  // A remembered null answers only a look-up; with `create` it must fall through and make the
  // list.
  if (last_items_parent_ == parent && (last_items_ || !create)) return last_items_;
  auto it = items_.find(parent);
  if (it == items_.end()) {
    if (!create) {
      // A list whose elements have no nodes is asked about again and again.
      last_items_parent_ = parent;
      last_items_ = nullptr;
      return nullptr;
    }
    it = items_.emplace(parent, std::vector<PathId>()).first;
  }
  last_items_parent_ = parent;
  // unordered_map keeps its elements in place when it rehashes, so this pointer stays good while
  // lists for other parents are added.
  last_items_ = &it->second;
  return last_items_;
}

std::optional<PathId> PathTable::Lookup(PathId parent, uint32_t step, size_t* chain) const {
  if ((step >> kKindShift) == kIndex) {
    return ItemAt(Items(parent, false), step & kValueMask);
  }
  size_t seen = 0;
  for (PathId c = nodes_[parent].first_child; c != kRoot; c = nodes_[c].next_sibling) {
    if (nodes_[c].step == step) return c;
    if (++seen == kScan) {
      // Exactly 16 siblings are not indexed yet, so the chain ending here means the step is
      // absent; the count of 16 tells Intern that the next child turns the parent wide.
      if (nodes_[c].next_sibling == kRoot) break;
      // Past that many siblings every key child is in the index.
      if (chain) *chain = kScan + 1;
      auto it = wide_.find((static_cast<uint64_t>(parent) << 32) | step);
      if (it == wide_.end()) return std::nullopt;
      return it->second;
    }
  }
  if (chain) *chain = seen;
  return std::nullopt;
}

PathId PathTable::Intern(PathId parent, uint32_t step) {
  size_t chain = 0;  // the key children so far, or kScan + 1 for more than kScan
  if (std::optional<PathId> found = Lookup(parent, step, &chain)) return *found;
  if (nodes_.size() >= 0xffffffffu) Panic("too many paths in one translation");
  PathId id = static_cast<PathId>(nodes_.size());
  if ((step >> kKindShift) == kIndex) {
    // Index children are not linked as siblings; the parent's array is the only way down to them.
    nodes_.push_back(Node{parent, step});
    std::vector<PathId>* items = Items(parent, true);
    uint32_t i = step & kValueMask;
    // Gaps hold kRoot, which ItemAt reads as absent: making index 5 first gives six entries, five
    // of them kRoot.
    if (items->size() <= i) items->resize(i + 1, kRoot);
    (*items)[i] = id;
    return id;
  }
  nodes_.push_back(Node{parent, step, kRoot, nodes_[parent].first_child});
  nodes_[parent].first_child = id;
  // This is the 17th key child, and the walk starts at it, so all 17 enter the index; later ones
  // are added singly below.
  if (chain == kScan) {
    // The parent turns wide now: index all of its key children.
    for (PathId c = id; c != kRoot; c = nodes_[c].next_sibling) {
      wide_.emplace((static_cast<uint64_t>(parent) << 32) | nodes_[c].step, c);
    }
  } else if (chain > kScan) {
    wide_.emplace((static_cast<uint64_t>(parent) << 32) | step, id);
  }
  return id;
}

// Ends because a free slot always exists: KeyId grows the table once more than half is taken.
size_t PathTable::KeySlot(std::string_view key) const {
  const size_t mask = key_slots_.size() - 1;
  for (size_t i = std::hash<std::string_view>{}(key) & mask;; i = (i + 1) & mask) {
    uint32_t slot = key_slots_[i];
    if (slot == 0) return i;
    auto [at, size] = keys_[slot - 1];
    if (std::string_view(key_bytes_).substr(at, size) == key) return i;
  }
}

std::optional<uint32_t> PathTable::FindKeyId(std::string_view key) const {
  uint32_t slot = key_slots_[KeySlot(key)];
  if (slot == 0) return std::nullopt;
  return slot - 1;
}

uint32_t PathTable::KeyId(std::string_view key) {
  size_t i = KeySlot(key);
  if (key_slots_[i] != 0) return key_slots_[i] - 1;
  if (keys_.size() >= kValueMask || key_bytes_.size() + key.size() > 0xffffffffu) {
    Panic("too many distinct keys in one translation");
  }
  uint32_t id = static_cast<uint32_t>(keys_.size());
  keys_.emplace_back(static_cast<uint32_t>(key_bytes_.size()), static_cast<uint32_t>(key.size()));
  key_bytes_.append(key);
  key_slots_[i] = id + 1;
  // Growing moves the slots, so it has to follow the write to slot i. With 32 slots, the 17th key
  // triggers it.
  if (keys_.size() * 2 > key_slots_.size()) GrowKeys();
  return id;
}

uint32_t PathTable::LiteralKeyId(std::string_view key) {
  Literal& e = literals_[(reinterpret_cast<uintptr_t>(key.data()) >> 3) & (kLiteralSlots - 1)];
  // The same address and size can hold other bytes later, such as in a reused buffer, so the text
  // itself decides.
  if (e.data == key.data() && e.size == key.size() &&
      std::string_view(key_bytes_).substr(keys_[e.id].first, keys_[e.id].second) == key) {
    return e.id;
  }
  e = Literal{key.data(), key.size(), KeyId(key)};
  return e.id;
}

// Only slots move; ids stay, so the step codes already stored in nodes stay valid.
void PathTable::GrowKeys() {
  std::vector<uint32_t> slots(key_slots_.size() * 2, 0);
  const size_t mask = slots.size() - 1;
  for (uint32_t id = 0; id < keys_.size(); ++id) {
    auto [at, size] = keys_[id];
    size_t i = std::hash<std::string_view>{}(std::string_view(key_bytes_).substr(at, size)) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = id + 1;
  }
  key_slots_ = std::move(slots);
}

PathId PathTable::Child(PathId parent, std::string_view key) {
  return Intern(parent, (kText << kKindShift) | KeyId(key));
}

// Shares the key id with Child for an equal text, but the kind differs, so the two make different
// nodes.
PathId PathTable::KeyStep(PathId parent, std::string_view key) {
  return Intern(parent, (kKey << kKindShift) | KeyId(key));
}

PathId PathTable::Index(PathId parent, int64_t index) { return Intern(parent, IndexCode(index)); }

PathId PathTable::Step(PathId parent, const context::PathElement& e) { return Intern(parent, CodeOf(e)); }

PathId PathTable::Extend(PathId base, const context::ContextPath& path) {
  for (const context::PathElement& e : path.Path) base = Step(base, e);
  return base;
}

// Rebuilds the steps one by one below `base`: grafting $.files.0 below $.storage gives
// $.storage.files.0. Intern may add nodes to the very table being walked, which works because
// ForEachStepBelow has gathered the ids before the first visit.
PathId PathTable::Graft(PathId base, const PathTable& from, PathId relative, PathId below) {
  if (relative == below) return base;
  if (&from == this && base == kRoot && below == kRoot) return relative;
  from.ForEachStepBelow(below, relative, [&](PathId id) {
    uint32_t step = from.nodes_[id].step;
    uint32_t kind = step >> kKindShift;
    // Key ids mean something only in their own table, so the text is interned here; list indexes
    // carry over unchanged.
    if (kind != kIndex && &from != this) {
      auto [at, size] = from.keys_[step & kValueMask];
      step = (kind << kKindShift) | KeyId(std::string_view(from.key_bytes_).substr(at, size));
    }
    base = Intern(base, step);
  });
  return base;
}

PathTable::Grafter::Grafter(PathTable& table, PathId base)
    : table_(table), base_(base), grafted_(table.size(), kRoot) {}

// Climbs to the nearest ancestor already grafted, then works back down. After $.a.b, grafting
// $.a.c climbs one node and reuses the image of $.a.
PathId PathTable::Grafter::operator()(PathId relative) {
  if (base_ == kRoot) return relative;  // the nodes themselves
  if (relative >= grafted_.size()) grafted_.resize(relative + 1, kRoot);
  PathId at = relative;
  pending_.clear();
  // No node grafts to the root itself (the base is the root's image), so
  // kRoot marks a node not grafted yet.
  for (; at != kRoot && grafted_[at] == kRoot; at = table_.nodes_[at].parent) pending_.push_back(at);
  PathId base = at == kRoot ? base_ : grafted_[at];
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    base = table_.Intern(base, table_.nodes_[*it].step);
    grafted_[*it] = base;
  }
  return base;
}

void PathTable::BadIndex(int64_t index) {
  Panic("list index " + std::to_string(index) + " cannot be a path step");
}

StepCode PathTable::CodeOf(const context::PathElement& e) {
  switch (e.index()) {
    case 0:
      return (kText << kKindShift) | KeyId(std::get<0>(e));
    case 1:
      return IndexCode(std::get<1>(e));
    default:
      return (kKey << kKindShift) | KeyId(std::get<2>(e).text);
  }
}

std::optional<StepCode> PathTable::FindCode(const context::PathElement& e) const {
  switch (e.index()) {
    case 0:
    case 2: {
      auto key = FindKeyId(e.index() == 0 ? std::get<0>(e) : std::get<2>(e).text);
      if (!key) return std::nullopt;
      uint32_t kind = e.index() == 0 ? kText : kKey;
      return (kind << kKindShift) | *key;
    }
    default: {
      int64_t index = std::get<1>(e);
      // An index out of range was never interned, so it is simply not found, where IndexCode would
      // panic.
      if (index < 0 || index > static_cast<int64_t>(kValueMask)) return std::nullopt;
      return (kIndex << kKindShift) | static_cast<uint32_t>(index);
    }
  }
}

namespace {

size_t HashShape(const ShapeStep* steps, size_t n) {
  uint64_t h = n * 0x9E3779B97F4A7C15u;
  for (size_t i = 0; i < n; ++i) {
    h = (h ^ ((static_cast<uint64_t>(steps[i].from) << 32) | steps[i].to)) * 0xC2B2AE3D27D4EB4Fu;
    h ^= h >> 29;
  }
  return static_cast<size_t>(h);
}

}  // namespace

// Steps are compared in order, so the same pairs in another order are another shape. Adding one
// may move shape_steps_, so a ShapeView taken earlier must not be used after it, nor passed in
// part as `steps`.
uint32_t PathTable::InternShape(const ShapeStep* steps, size_t n) {
  if (shape_slots_.empty()) shape_slots_.assign(64, 0);
  const size_t mask = shape_slots_.size() - 1;
  size_t i = HashShape(steps, n) & mask;
  for (;; i = (i + 1) & mask) {
    uint32_t slot = shape_slots_[i];
    if (slot == 0) break;
    auto [at, size] = shapes_[slot - 1];
    if (size == n && std::equal(steps, steps + n, shape_steps_.begin() + at)) return slot - 1;
  }
  if (shape_steps_.size() + n > 0xffffffffu) Panic("too many record shapes in one translation");
  uint32_t id = static_cast<uint32_t>(shapes_.size());
  shapes_.emplace_back(static_cast<uint32_t>(shape_steps_.size()), static_cast<uint32_t>(n));
  shape_steps_.insert(shape_steps_.end(), steps, steps + n);
  shape_slots_[i] = id + 1;
  if (shapes_.size() * 2 > shape_slots_.size()) {
    std::vector<uint32_t> slots(shape_slots_.size() * 2, 0);
    const size_t m = slots.size() - 1;
    for (uint32_t s = 0; s < shapes_.size(); ++s) {
      size_t j = HashShape(shape_steps_.data() + shapes_[s].first, shapes_[s].second) & m;
      while (slots[j] != 0) j = (j + 1) & m;
      slots[j] = s + 1;
    }
    shape_slots_ = std::move(slots);
  }
  return id;
}

StepCode PathTable::AddCompound(StepCode first, StepCode second) {
  // Three steps only below a list's element (see Below).
  if (IsCompound(second) || (IsCompound(first) && FirstOf(first) != kElement)) {
    Panic("a compound code names one step only on each side");
  }
  // Keeps new codes below kElement and kSelf, which share the kind bits.
  if (compounds_.size() >= kCompoundEnd - kCompoundBase) Panic("too many two-step places in one translation");
  const uint32_t id = static_cast<uint32_t>(compounds_.size());
  compounds_.emplace_back(first, second);
  below_element_.push_back(kNotBelowElement);
  const uint32_t bit = FirstBit(first);
  // Set along with the slots below, so FindCompound, which tests this bit first, never probes a
  // table of size zero.
  compound_firsts_[bit / 64] |= uint64_t{1} << (bit % 64);
  auto place = [&](uint32_t c) {
    const size_t mask = compound_slots_.size() - 1;
    size_t i = HashCompound(compounds_[c].first, compounds_[c].second) & mask;
    while (compound_slots_[i] != 0) i = (i + 1) & mask;
    compound_slots_[i] = c + 1;
  };
  // The new pair is already counted: the first makes 16 slots, the ninth 32, and a rebuild places
  // it with the rest.
  if (compounds_.size() * 2 <= compound_slots_.size()) {
    place(id);
  } else {
    compound_slots_.assign(std::max<size_t>(16, compound_slots_.size() * 2), 0);
    for (uint32_t c = 0; c < compounds_.size(); ++c) place(c);
  }
  // After this code's own, so that codes are numbered as they were asked for.
  if (first == kElement) {
    below_element_[id] = second;
  } else if (IsCompound(first) && FirstOf(first) == kElement) {
    // For a code of kElement, a, then b, this is the code of a and b. Making it may append another
    // code, but `id` still names this one.
    const StepCode rest = Compound(SecondOf(first), second);
    below_element_[id] = rest;
  }
  return kCompoundBase | id;
}

std::optional<PathId> PathTable::FindStep(PathId parent, const context::PathElement& e) const {
  std::optional<StepCode> code = FindCode(e);
  if (!code) return std::nullopt;
  return Lookup(parent, *code);
}

std::optional<PathId> PathTable::Find(const context::ContextPath& path) const {
  const auto [id, found] = Deepest(path);
  if (found != path.Path.size()) return std::nullopt;
  return id;
}

// Stops at the first step with no node: if $.a.b exists and $.a.b.c does not, the latter gives the
// node of $.a.b and 2.
std::pair<PathId, size_t> PathTable::Deepest(const context::ContextPath& path) const {
  PathId id = kRoot;
  size_t i = 0;
  for (; i < path.Path.size(); ++i) {
    std::optional<PathId> next = FindStep(id, path.Path[i]);
    if (!next) break;
    id = *next;
  }
  return {id, i};
}

// Nodes made before an unknown step is met stay in the table, though nothing is returned.
std::optional<PathId> PathTable::ExtendByKnownSteps(PathId base, const context::ContextPath& path,
                                                    size_t first) {
  for (size_t i = first; i < path.Path.size(); ++i) {
    std::optional<StepCode> code = FindCode(path.Path[i]);
    if (!code) return std::nullopt;
    base = ChildAt(base, *code);
  }
  return base;
}

size_t PathTable::Depth(PathId id) const {
  size_t depth = 0;
  for (; id != kRoot; id = nodes_[id].parent) ++depth;
  return depth;
}

// Not for kRoot, which no step leads to.
context::PathElement PathTable::Element(PathId id) const { return ElementOf(nodes_[id].step); }

// Takes one-step codes: the value of a two-step code is an index into compounds_, not a key id.
context::PathElement PathTable::ElementOf(StepCode step) const {
  uint32_t value = step & kValueMask;
  switch (step >> kKindShift) {
    case kIndex:
      return int64_t{value};
    case kKey: {
      auto [at, size] = keys_[value];
      return context::Key{key_bytes_.substr(at, size)};
    }
    default: {
      auto [at, size] = keys_[value];
      return key_bytes_.substr(at, size);
    }
  }
}

bool PathTable::IsAncestorOrSelf(PathId ancestor, PathId id) const {
  if (ancestor == kRoot) return true;
  for (; id != kRoot; id = nodes_[id].parent) {
    if (id == ancestor) return true;
  }
  return false;
}

std::vector<context::PathElement> PathTable::ElementsBelow(PathId ancestor, PathId id) const {
  std::vector<context::PathElement> elements;
  ForEachStepBelow(ancestor, id, [&](PathId step) { elements.push_back(Element(step)); });
  return elements;
}

// Parent links run upward, so the path is sized by depth first and filled from its end.
context::ContextPath PathTable::ToPath(PathId id, std::string tag) const {
  context::ContextPath path(std::move(tag));
  path.Path.resize(Depth(id));
  for (size_t i = path.Path.size(); i > 0; --i, id = nodes_[id].parent) {
    path.Path[i - 1] = Element(id);
  }
  return path;
}

// A code of three steps is a pair inside a pair, so the recursion writes it as three texts with
// dots between.
void PathTable::AppendStep(std::string& out, uint32_t step) const {
  if (IsCompound(step)) {
    AppendStep(out, compounds_[step & kValueMask].first);
    out.push_back('.');
    AppendStep(out, compounds_[step & kValueMask].second);
    return;
  }
  uint32_t value = step & kValueMask;
  if ((step >> kKindShift) == kIndex) {
    out += std::to_string(value);
  } else {
    auto [at, size] = keys_[value];
    out.append(key_bytes_, at, size);
  }
}

void PathTable::AppendString(std::string& out, PathId id) const {
  out.push_back('$');
  ForEachStepBelow(kRoot, id, [&](PathId step) {
    out.push_back('.');
    AppendStep(out, nodes_[step].step);
  });
}

std::string PathTable::String(PathId id) const {
  std::string s;
  AppendString(s, id);
  return s;
}

// Vectors count by capacity, since reserved room is memory held as well.
size_t PathTable::MemoryBytes() const {
  size_t items = 0;
  for (const auto& [parent, ids] : items_) items += ids.capacity() * sizeof(PathId) + 48;
  return nodes_.capacity() * sizeof(Node) + items + wide_.size() * 32 +
         key_bytes_.capacity() + keys_.capacity() * sizeof(keys_[0]) +
         key_slots_.capacity() * sizeof(uint32_t) + shape_steps_.capacity() * sizeof(ShapeStep) +
         shapes_.capacity() * sizeof(shapes_[0]) + shape_slots_.capacity() * sizeof(uint32_t) +
         compounds_.capacity() * sizeof(compounds_[0]) + below_element_.capacity() * sizeof(StepCode) +
         compound_slots_.capacity() * sizeof(uint32_t);
}

}  // namespace sorrel::translate
