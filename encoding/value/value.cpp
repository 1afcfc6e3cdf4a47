#include "encoding/value/value.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "support/panic.hpp"

namespace sorrel::encoding {
namespace {

// Below this many members a linear scan beats building a hash index.
constexpr size_t kLinearLookupLimit = 16;

}  // namespace

Object::Object(std::vector<Member> members) : members_(std::move(members)) { RemoveRepeatedKeys(); }

Object::Object(std::initializer_list<Member> members) : members_(members) { RemoveRepeatedKeys(); }

void Object::RemoveRepeatedKeys() {
  const size_t n = members_.size();
  if (n < 2) return;
  // first[i] is the index of the first member with the key of member i. Keys
  // stay where they are until this is known, so the views below stay valid.
  std::vector<size_t> first(n);
  bool repeated = false;
  if (n <= kLinearLookupLimit) {
    for (size_t i = 0; i < n; ++i) {
      size_t j = 0;
      while (members_[j].first != members_[i].first) ++j;
      first[i] = j;
      repeated |= j != i;
    }
  } else {
    std::unordered_map<std::string_view, size_t> index;
    index.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      first[i] = index.try_emplace(members_[i].first, i).first->second;
      repeated |= first[i] != i;
    }
  }
  if (!repeated) return;
  for (size_t i = 0; i < n; ++i) {
    if (first[i] != i) members_[first[i]].second = std::move(members_[i].second);
  }
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (first[i] != i) continue;
    if (kept != i) members_[kept] = std::move(members_[i]);
    ++kept;
  }
  members_.resize(kept);
}

void Object::Set(std::string key, Value value) {
  if (Value* existing = Find(key)) {
    *existing = std::move(value);
  } else {
    members_.emplace_back(std::move(key), std::move(value));
  }
}

const Value* Object::Find(std::string_view key) const {
  for (const Member& m : members_) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

Value* Object::Find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Object*>(this)->Find(key));
}

bool operator==(const Object& a, const Object& b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= kLinearLookupLimit) {
    for (const Object::Member& m : a) {
      const Value* other = b.Find(m.first);
      if (other == nullptr || !(*other == m.second)) return false;
    }
    return true;
  }
  std::unordered_map<std::string_view, const Value*> index;
  index.reserve(b.size());
  for (const Object::Member& m : b) index.emplace(m.first, &m.second);
  for (const Object::Member& m : a) {
    auto it = index.find(m.first);
    if (it == index.end() || !(*it->second == m.second)) return false;
  }
  return true;
}

std::string_view KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::kNull:
      return "null";
    case Value::Kind::kBool:
      return "boolean";
    case Value::Kind::kNumber:
      return "number";
    case Value::Kind::kText:
      return "text";
    case Value::Kind::kArray:
      return "array";
    case Value::Kind::kObject:
      return "object";
  }
  Panic("unknown value kind");
}

namespace {

template <typename T, typename V>
auto& Get(V& v, Value::Kind want, Value::Kind have) {
  auto* p = std::get_if<T>(&v);
  if (p == nullptr) {
    Panic(std::string("value is ") + std::string(KindName(have)) + ", not " +
          std::string(KindName(want)));
  }
  return *p;
}

}  // namespace

bool Value::boolean() const { return Get<bool>(v_, Kind::kBool, kind()); }
double Value::number() const { return Get<double>(v_, Kind::kNumber, kind()); }
const std::string& Value::text() const { return Get<std::string>(v_, Kind::kText, kind()); }
std::string& Value::text() { return Get<std::string>(v_, Kind::kText, kind()); }
const Value::Array& Value::array() const { return Get<Array>(v_, Kind::kArray, kind()); }
Value::Array& Value::array() { return Get<Array>(v_, Kind::kArray, kind()); }
const Object& Value::object() const { return Get<Object>(v_, Kind::kObject, kind()); }
Object& Value::object() { return Get<Object>(v_, Kind::kObject, kind()); }

namespace {

bool IsFilledContainer(const Value& v) {
  return (v.kind() == Value::Kind::kArray && !v.array().empty()) ||
         (v.kind() == Value::Kind::kObject && !v.object().empty());
}

}  // namespace

Value::~Value() {
  auto* array = std::get_if<Array>(&v_);
  auto* object = std::get_if<Object>(&v_);
  if (array == nullptr && object == nullptr) return;
  auto deep = [](const Value& child) { return IsFilledContainer(child); };
  bool nested = array != nullptr ? std::any_of(array->begin(), array->end(), deep)
                                 : std::any_of(object->begin(), object->end(),
                                               [&](const auto& m) { return deep(m.second); });
  if (!nested) return;
  // Move every filled container out of the node being taken apart, so that
  // each node is destroyed once its own children are gone.
  std::vector<Value> pending;
  auto take_children = [&pending](Value& v) {
    if (auto* a = std::get_if<Array>(&v.v_)) {
      for (Value& child : *a) {
        if (IsFilledContainer(child)) pending.push_back(std::move(child));
      }
    } else if (auto* o = std::get_if<Object>(&v.v_)) {
      for (Object::Member& m : o->members_) {
        if (IsFilledContainer(m.second)) pending.push_back(std::move(m.second));
      }
    }
  };
  take_children(*this);
  while (!pending.empty()) {
    Value v = std::move(pending.back());
    pending.pop_back();
    take_children(v);
  }
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::kNull:
      return true;
    case Value::Kind::kBool:
      return a.boolean() == b.boolean();
    case Value::Kind::kNumber:
      return a.number() == b.number() || (std::isnan(a.number()) && std::isnan(b.number()));
    case Value::Kind::kText:
      return a.text() == b.text();
    case Value::Kind::kArray:
      return a.array() == b.array();
    case Value::Kind::kObject:
      return a.object() == b.object();
  }
  return false;
}

}  // namespace sorrel::encoding
