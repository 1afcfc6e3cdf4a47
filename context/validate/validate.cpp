#include "context/validate/validate.hpp"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sorrel::context {

using record::ConstValueRef;
using record::TypeDesc;
using record::TypeKind;

namespace {

// Whether a value of `type`, or anything below one, is of interest. Worked
// out once per kind and interest; a kind that contains itself is answered
// without memoising what was found while it was still open.
class Reach {
 public:
  explicit Reach(Interest interest) : interest_(interest) {}

  // The answers for one interest, kept for the thread: the kinds never
  // change, and a run walks several trees with the same interest.
  static Reach& For(Interest interest) {
    thread_local std::unordered_map<Interest, std::unique_ptr<Reach>> all;
    std::unique_ptr<Reach>& r = all[interest];
    if (!r) r = std::make_unique<Reach>(interest);
    return *r;
  }

  bool Of(const TypeDesc& t) {
    bool open_hit = false;
    return Compute(t, open_hit);
  }

  // For each flat field of a record kind, whether to walk it: one look-up
  // per record visited rather than one per field.
  const std::vector<char>& Fields(const record::RecordDesc& desc) {
    auto [it, fresh] = fields_.try_emplace(&desc);
    if (fresh) {
      for (const record::FlatField& f : record::GetFields(desc)) it->second.push_back(Of(f.field->Type()));
    }
    return it->second;
  }

 private:
  bool Compute(const TypeDesc& t, bool& open_hit) {
    if (auto it = known_.find(&t); it != known_.end()) return it->second;
    if (open_.count(&t)) {
      open_hit = true;
      return false;
    }
    bool r = interest_(t);
    if (!r) {
      open_.insert(&t);
      bool hit = false;
      switch (t.kind) {
        case TypeKind::Optional:
        case TypeKind::List:
          r = Compute(t.Elem(), hit);
          break;
        case TypeKind::Record:
          for (const record::FlatField& f : record::GetFields(t.Record())) {
            if ((r = Compute(f.field->Type(), hit))) break;
          }
          break;
        default:
          break;
      }
      open_.erase(&t);
      // A "no" that leaned on an open kind may turn to "yes" once that kind
      // is answered; only sure answers are kept.
      if (hit && !r) {
        open_hit = true;
        return r;
      }
    }
    known_.emplace(&t, r);
    return r;
  }

  Interest interest_;
  std::unordered_map<const TypeDesc*, bool> known_;
  std::unordered_map<const record::RecordDesc*, std::vector<char>> fields_;
  std::unordered_set<const TypeDesc*> open_;
};

class Walker {
 public:
  Walker(const std::string& tag, const CheckFn& check, Interest interest)
      : path_(tag),
        check_(check),
        interest_(interest),
        reach_(interest ? &Reach::For(interest) : nullptr),
        key_(tag.empty()     ? &record::FieldDesc::name
             : tag == "yaml" ? &record::FieldDesc::yaml_key
             : tag == "json" ? &record::FieldDesc::json_key
                             : nullptr) {}

  void Run(ConstValueRef root) {
    if (!interest_ || reach_->Of(*root.type)) Visit(root);
  }
  std::vector<Entry> Take() { return std::move(out_); }

 private:
  // `v` is of interest or holds something that is.
  void Visit(ConstValueRef v) {
    const TypeDesc& t = *v.type;
    if (!interest_ || interest_(t)) {
      Report own = check_(v, path_);
      for (Entry& e : own.Entries) out_.push_back(std::move(e));
    }
    switch (t.kind) {
      case TypeKind::Optional:
        // The element holds what the optional holds: no need to ask again.
        if (t.opt_has(v.ptr)) Visit(ConstValueRef(&t.Elem(), t.opt_get(const_cast<void*>(v.ptr))));
        break;
      case TypeKind::List: {
        size_t n = t.list_size(v.ptr);
        for (size_t i = 0; i < n; ++i) {
          path_.Path.emplace_back(static_cast<int64_t>(i));
          Visit(ConstValueRef(&t.Elem(), t.list_at(const_cast<void*>(v.ptr), i)));
          path_.Path.pop_back();
        }
        break;
      }
      case TypeKind::Record: {
        const record::RecordDesc& desc = t.Record();
        const std::vector<record::FlatField>& fields = record::GetFields(desc);
        const std::vector<char>* walk = interest_ ? &reach_->Fields(desc) : nullptr;
        for (size_t i = 0; i < fields.size(); ++i) {
          const record::FlatField& f = fields[i];
          const TypeDesc& ft = f.field->Type();
          if (walk && !(*walk)[i]) continue;
          path_.Path.emplace_back(std::string(key_ ? (*f.field).*key_ : std::string_view()));
          Visit(ConstValueRef(&ft, f.Get(v.ptr)));
          path_.Path.pop_back();
        }
        break;
      }
      default:
        break;  // texts, numbers, booleans and maps have nothing below them
    }
  }

  ContextPath path_;  // the current path, grown and shrunk as the walk goes
  const CheckFn& check_;
  Interest interest_;
  Reach* reach_;
  // The field names of the walk's tag (FieldName's answer, chosen once);
  // null for a tag that names none.
  std::string_view record::FieldDesc::*key_;
  std::vector<Entry> out_;
};

bool Contains(const record::NameSet* set, std::string_view name) {
  if (!set) return false;
  for (std::string_view n : *set) {
    if (n == name) return true;
  }
  return false;
}

std::string_view ListName(const record::NameMap* merged, std::string_view name) {
  if (merged) {
    for (const auto& [field, list] : *merged) {
      if (field == name) return list;
    }
  }
  return name;
}

}  // namespace

std::vector<Entry> ValidateCustom(ConstValueRef root, const std::string& tag,
                                  const CheckFn& check) {
  return ValidateCustom(root, tag, check, nullptr);
}

std::vector<Entry> ValidateCustom(ConstValueRef root, const std::string& tag, const CheckFn& check,
                                  Interest interest) {
  if (!root.ptr) return {};
  Walker w(tag, check, interest);
  w.Run(root);
  return w.Take();
}

bool ValidatesItself(const TypeDesc& t) {
  if (t.kind == TypeKind::Record) return record::CanValidate(t.Record());
  return t.kind != TypeKind::Optional && t.validate != nullptr;
}

bool HoldsLists(const TypeDesc& t) {
  if (t.kind != TypeKind::Record) return false;
  for (const record::FlatField& f : record::GetFields(t.Record())) {
    if (f.field->Type().kind == TypeKind::List) return true;
  }
  return false;
}

bool IsRecord(const TypeDesc& t) { return t.kind == TypeKind::Record; }

namespace {

Report ValidateOwn(ConstValueRef value, const ContextPath& path, const record::Rules* rules) {
  const TypeDesc& t = *value.type;
  if (t.kind == TypeKind::Record) {
    if (auto v = record::FindValidate(t.Record(), value.ptr)) return v.fn(v.part, path, rules);
  } else if (t.kind != TypeKind::Optional && t.validate) {
    return t.validate(value.ptr, path, rules);
  }
  return {};
}

}  // namespace

Report DefaultValidator(ConstValueRef value, const ContextPath& path) {
  return ValidateOwn(value, path, nullptr);
}

CheckFn DefaultValidatorFor(const record::Rules& rules) {
  return [&rules](ConstValueRef v, const ContextPath& p) { return ValidateOwn(v, p, &rules); };
}

Report ValidateDups(ConstValueRef value, const ContextPath& path) {
  Report r;
  const TypeDesc& t = *value.type;
  if (t.kind != TypeKind::Record) return r;
  const record::RecordDesc& desc = t.Record();
  auto ignore = record::FindIgnoreDuplicates(desc, value.ptr);
  auto merged = record::FindMergedKeys(desc, value.ptr);
  const record::NameSet* exempt = ignore ? &ignore.fn(ignore.part) : nullptr;
  const record::NameMap* lists = merged ? &merged.fn(merged.part) : nullptr;
  // One set of seen identities per list name, shared by merged fields.
  std::unordered_map<std::string_view, std::unordered_set<std::string>> seen;
  for (const record::FlatField& f : record::GetFields(desc)) {
    const TypeDesc& ft = f.field->Type();
    if (ft.kind != TypeKind::List || Contains(exempt, f.field->name)) continue;
    auto& ids = seen[ListName(lists, f.field->name)];
    const void* list = f.Get(value.ptr);
    size_t n = ft.list_size(list);
    for (size_t i = 0; i < n; ++i) {
      ConstValueRef elem(&ft.Elem(), ft.list_at(const_cast<void*>(list), i));
      if (!ids.insert(record::CallKey(elem)).second) {
        r.AddOnError(path.Append({std::string(record::FieldName(*f.field, path.Tag)),
                                  static_cast<int64_t>(i)}),
                     Error("duplicate entry defined"));
      }
    }
  }
  return r;
}

namespace {

Report UnusedKeysAt(ConstValueRef value, const ContextPath& path, const std::optional<Node>& node) {
  Report r;
  if (!node) return r;  // not written by the user
  if (node->kind() != NodeKind::Map) {
    r.AddOnWarn(path, Error("context tree does not match content tree at " + path.String() +
                            ". Line and column reporting may be inconsistent. Unused keys may not "
                            "be reported."));
    return r;
  }
  const record::RecordDesc& desc = value.type->Record();
  for (size_t i = 0; i < node->size(); ++i) {
    std::string_view key = node->KeyAt(i);
    if (desc.FindFlat("yaml", key) < 0) {
      r.AddOnWarn(path.Append(Key{std::string(key)}), Error("Unused key " + std::string(key)));
    }
  }
  return r;
}

// The tree nodes along the last path asked for. The walk asks in document
// order, so the next path mostly shares all but its last steps with the
// previous one, and only those steps are looked up again.
class NodeTrail {
 public:
  // One step of Node::Get. Record paths hold keys and indices only: a Key
  // step (which Get allows last) never reaches here.
  static std::optional<Node> Step(const Node& from, const PathElement& e) {
    if (const std::string* key = std::get_if<std::string>(&e)) {
      return from.kind() == NodeKind::Map ? from.Child(*key) : std::nullopt;
    }
    if (const int64_t* i = std::get_if<int64_t>(&e); i && *i >= 0) {
      return from.kind() == NodeKind::Slice ? from.Item(static_cast<size_t>(*i)) : std::nullopt;
    }
    return std::nullopt;
  }

  explicit NodeTrail(const std::optional<Node>& root) : root_(root) {}

  std::optional<Node> At(const ContextPath& path) {
    if (!root_) return std::nullopt;
    size_t same = 0;
    while (same < steps_.size() && same < path.Path.size() && steps_[same] == path.Path[same]) ++same;
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(same), steps_.end());
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(same), nodes_.end());
    for (size_t i = same; i < path.Path.size(); ++i) {
      const Node& from = i == 0 ? *root_ : nodes_[i - 1];
      std::optional<Node> next = Step(from, path.Path[i]);
      if (!next) return std::nullopt;
      steps_.push_back(path.Path[i]);
      nodes_.push_back(*next);
    }
    return path.Path.empty() ? root_ : std::optional<Node>(nodes_.back());
  }

 private:
  std::optional<Node> root_;
  std::vector<PathElement> steps_;
  std::vector<Node> nodes_;
};

}  // namespace

Report ValidateUnusedKeys(ConstValueRef value, const ContextPath& path,
                          const std::optional<Node>& root) {
  if (value.type->kind != TypeKind::Record || !root) return {};
  auto node = root->Get(path);
  return UnusedKeysAt(value, path, node ? std::optional<Node>(*node) : std::nullopt);
}

CheckFn UnusedKeysCheck(const std::optional<Node>& root) {
  auto trail = std::make_shared<NodeTrail>(root);
  return [trail](ConstValueRef v, const ContextPath& p) {
    if (v.type->kind != TypeKind::Record) return Report{};
    return UnusedKeysAt(v, p, trail->At(p));
  };
}

}  // namespace sorrel::context
