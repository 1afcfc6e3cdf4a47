#include "translate/path_table.hpp"

#include <algorithm>
#include <atomic>
#include <functional>

#include "support/panic.hpp"

namespace sorrel::translate {

PathTable::PathTable() {
  static std::atomic<uint64_t> next{1};
  serial_ = next.fetch_add(1, std::memory_order_relaxed);
  nodes_.push_back(Node{kRoot, 0});
  key_slots_.assign(32, 0);
}

std::vector<PathId>* PathTable::Items(PathId parent, bool create) const {
  if (last_items_ && last_items_parent_ == parent) return last_items_;
  auto it = items_.find(parent);
  if (it == items_.end()) {
    if (!create) return nullptr;
    it = items_.emplace(parent, std::vector<PathId>()).first;
  }
  last_items_parent_ = parent;
  last_items_ = &it->second;
  return last_items_;
}

std::optional<PathId> PathTable::Lookup(PathId parent, uint32_t step) const {
  if ((step >> kKindShift) == kIndex) {
    const std::vector<PathId>* items = Items(parent, false);
    uint32_t i = step & kValueMask;
    if (!items || i >= items->size() || (*items)[i] == kRoot) return std::nullopt;
    return (*items)[i];
  }
  size_t seen = 0;
  for (PathId c = nodes_[parent].first_child; c != kRoot; c = nodes_[c].next_sibling) {
    if (nodes_[c].step == step) return c;
    if (++seen == kScan) {
      // Past that many siblings every key child is in the index.
      if (nodes_[c].next_sibling == kRoot) return std::nullopt;
      auto it = wide_.find((static_cast<uint64_t>(parent) << 32) | step);
      if (it == wide_.end()) return std::nullopt;
      return it->second;
    }
  }
  return std::nullopt;
}

PathId PathTable::Intern(PathId parent, uint32_t step) {
  if (std::optional<PathId> found = Lookup(parent, step)) return *found;
  if (nodes_.size() >= 0xffffffffu) Panic("too many paths in one translation");
  PathId id = static_cast<PathId>(nodes_.size());
  if ((step >> kKindShift) == kIndex) {
    nodes_.push_back(Node{parent, step});
    std::vector<PathId>* items = Items(parent, true);
    uint32_t i = step & kValueMask;
    if (items->size() <= i) items->resize(i + 1, kRoot);
    (*items)[i] = id;
    return id;
  }
  // The length of the chain so far, up to one past what a look-up reads.
  size_t length = 0;
  for (PathId c = nodes_[parent].first_child; c != kRoot && length <= kScan; c = nodes_[c].next_sibling) {
    ++length;
  }
  nodes_.push_back(Node{parent, step, kRoot, nodes_[parent].first_child});
  nodes_[parent].first_child = id;
  if (length == kScan) {
    // The parent turns wide now: index all of its key children.
    for (PathId c = id; c != kRoot; c = nodes_[c].next_sibling) {
      wide_.emplace((static_cast<uint64_t>(parent) << 32) | nodes_[c].step, c);
    }
  } else if (length > kScan) {
    wide_.emplace((static_cast<uint64_t>(parent) << 32) | step, id);
  }
  return id;
}

std::optional<uint32_t> PathTable::FindKeyId(std::string_view key) const {
  const size_t mask = key_slots_.size() - 1;
  for (size_t i = std::hash<std::string_view>{}(key) & mask;; i = (i + 1) & mask) {
    uint32_t slot = key_slots_[i];
    if (slot == 0) return std::nullopt;
    auto [at, size] = keys_[slot - 1];
    if (std::string_view(key_bytes_).substr(at, size) == key) return slot - 1;
  }
}

uint32_t PathTable::KeyId(std::string_view key) {
  const size_t mask = key_slots_.size() - 1;
  size_t i = std::hash<std::string_view>{}(key) & mask;
  for (;; i = (i + 1) & mask) {
    uint32_t slot = key_slots_[i];
    if (slot == 0) break;
    auto [at, size] = keys_[slot - 1];
    if (std::string_view(key_bytes_).substr(at, size) == key) return slot - 1;
  }
  if (keys_.size() >= kValueMask || key_bytes_.size() + key.size() > 0xffffffffu) {
    Panic("too many distinct keys in one translation");
  }
  uint32_t id = static_cast<uint32_t>(keys_.size());
  keys_.emplace_back(static_cast<uint32_t>(key_bytes_.size()), static_cast<uint32_t>(key.size()));
  key_bytes_.append(key);
  key_slots_[i] = id + 1;
  if (keys_.size() * 2 > key_slots_.size()) GrowKeys();
  return id;
}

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

PathId PathTable::KeyStep(PathId parent, std::string_view key) {
  return Intern(parent, (kKey << kKindShift) | KeyId(key));
}

PathId PathTable::Index(PathId parent, int64_t index) {
  if (index < 0 || index > static_cast<int64_t>(kValueMask)) {
    Panic("list index " + std::to_string(index) + " cannot be a path step");
  }
  return Intern(parent, (kIndex << kKindShift) | static_cast<uint32_t>(index));
}

PathId PathTable::Step(PathId parent, const context::PathElement& e) {
  switch (e.index()) {
    case 0:
      return Child(parent, std::get<0>(e));
    case 1:
      return Index(parent, std::get<1>(e));
    default:
      return KeyStep(parent, std::get<2>(e).text);
  }
}

PathId PathTable::Extend(PathId base, const context::ContextPath& path) {
  for (const context::PathElement& e : path.Path) base = Step(base, e);
  return base;
}

PathId PathTable::Graft(PathId base, const PathTable& from, PathId relative) {
  if (relative == kRoot) return base;
  if (&from == this && base == kRoot) return relative;
  // Steps are gathered leaf first, then added from the top.
  PathId steps[64];
  std::vector<PathId> more;
  size_t n = 0;
  for (PathId id = relative; id != kRoot; id = from.nodes_[id].parent) {
    if (n < 64) {
      steps[n++] = id;
    } else {
      more.push_back(id);
    }
  }
  auto add = [&](PathId id) {
    uint32_t step = from.nodes_[id].step;
    uint32_t kind = step >> kKindShift;
    if (kind == kIndex) {
      base = Intern(base, step);
    } else {
      auto [at, size] = from.keys_[step & kValueMask];
      uint32_t key = &from == this ? (step & kValueMask)
                                   : KeyId(std::string_view(from.key_bytes_).substr(at, size));
      base = Intern(base, (kind << kKindShift) | key);
    }
  };
  for (auto it = more.rbegin(); it != more.rend(); ++it) add(*it);
  for (size_t i = n; i > 0; --i) add(steps[i - 1]);
  return base;
}

std::optional<PathId> PathTable::FindStep(PathId parent, const context::PathElement& e) const {
  switch (e.index()) {
    case 0:
    case 2: {
      auto key = FindKeyId(e.index() == 0 ? std::get<0>(e) : std::get<2>(e).text);
      if (!key) return std::nullopt;
      uint32_t kind = e.index() == 0 ? kText : kKey;
      return Lookup(parent, (kind << kKindShift) | *key);
    }
    default: {
      int64_t index = std::get<1>(e);
      if (index < 0 || index > static_cast<int64_t>(kValueMask)) return std::nullopt;
      return Lookup(parent, (kIndex << kKindShift) | static_cast<uint32_t>(index));
    }
  }
}

std::optional<PathId> PathTable::Find(const context::ContextPath& path) const {
  PathId id = kRoot;
  for (const context::PathElement& e : path.Path) {
    auto next = FindStep(id, e);
    if (!next) return std::nullopt;
    id = *next;
  }
  return id;
}

size_t PathTable::Depth(PathId id) const {
  size_t depth = 0;
  for (; id != kRoot; id = nodes_[id].parent) ++depth;
  return depth;
}

context::PathElement PathTable::Element(PathId id) const {
  uint32_t step = nodes_[id].step;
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

std::vector<PathId> PathTable::StepsBelow(PathId ancestor, PathId id) const {
  std::vector<PathId> steps;
  for (; id != ancestor && id != kRoot; id = nodes_[id].parent) steps.push_back(id);
  std::reverse(steps.begin(), steps.end());
  return steps;
}

context::ContextPath PathTable::ToPath(PathId id, std::string tag) const {
  context::ContextPath path(std::move(tag));
  path.Path.resize(Depth(id));
  for (size_t i = path.Path.size(); i > 0; --i, id = nodes_[id].parent) {
    path.Path[i - 1] = Element(id);
  }
  return path;
}

void PathTable::AppendStep(std::string& out, uint32_t step) const {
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
  PathId steps[64];
  size_t n = 0;
  std::vector<PathId> more;
  for (; id != kRoot; id = nodes_[id].parent) {
    if (n < 64) {
      steps[n++] = id;
    } else {
      more.push_back(id);
    }
  }
  // `more` holds the steps above the first 64, leaf-most first.
  for (auto it = more.rbegin(); it != more.rend(); ++it) {
    out.push_back('.');
    AppendStep(out, nodes_[*it].step);
  }
  for (size_t i = n; i > 0; --i) {
    out.push_back('.');
    AppendStep(out, nodes_[steps[i - 1]].step);
  }
}

std::string PathTable::String(PathId id) const {
  std::string s;
  AppendString(s, id);
  return s;
}

size_t PathTable::MemoryBytes() const {
  size_t items = 0;
  for (const auto& [parent, ids] : items_) items += ids.capacity() * sizeof(PathId) + 48;
  return nodes_.capacity() * sizeof(Node) + items + wide_.size() * 32 +
         key_bytes_.capacity() + keys_.capacity() * sizeof(keys_[0]) +
         key_slots_.capacity() * sizeof(uint32_t);
}

}  // namespace sorrel::translate
