#include "context/validate/validate.hpp"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sorrel::context {

using record::ConstValueRef;
using record::TypeDesc;
using record::TypeKind;

namespace {

class Walker {
 public:
  Walker(const std::string& tag, const CheckFn& check) : path_(tag), check_(check) {}

  void Visit(ConstValueRef v) {
    Report own = check_(v, path_);
    for (Entry& e : own.Entries) out_.push_back(std::move(e));
    const TypeDesc& t = *v.type;
    switch (t.kind) {
      case TypeKind::Optional:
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
      case TypeKind::Record:
        for (const record::FlatField& f : record::GetFields(t.Record())) {
          path_.Path.emplace_back(std::string(record::FieldName(*f.field, path_.Tag)));
          Visit(ConstValueRef(&f.field->Type(), f.Get(v.ptr)));
          path_.Path.pop_back();
        }
        break;
      default:
        break;  // texts, numbers, booleans and maps have nothing below them
    }
  }

  std::vector<Entry> Take() { return std::move(out_); }

 private:
  ContextPath path_;  // the current path, grown and shrunk as the walk goes
  const CheckFn& check_;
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
  if (!root.ptr) return {};
  Walker w(tag, check);
  w.Visit(root);
  return w.Take();
}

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

Report ValidateUnusedKeys(ConstValueRef value, const ContextPath& path,
                          const std::optional<Node>& root) {
  Report r;
  const TypeDesc& t = *value.type;
  if (t.kind != TypeKind::Record || !root) return r;
  auto node = root->Get(path);
  if (!node) return r;  // not written by the user
  if (node->kind() != NodeKind::Map) {
    r.AddOnWarn(path, Error("context tree does not match content tree at " + path.String() +
                            ". Line and column reporting may be inconsistent. Unused keys may not "
                            "be reported."));
    return r;
  }
  const record::RecordDesc& desc = t.Record();
  for (size_t i = 0; i < node->size(); ++i) {
    std::string_view key = node->KeyAt(i);
    if (desc.FindFlat("yaml", key) < 0) {
      r.AddOnWarn(path.Append(Key{std::string(key)}), Error("Unused key " + std::string(key)));
    }
  }
  return r;
}

CheckFn UnusedKeysCheck(const std::optional<Node>& root) {
  return [root](ConstValueRef v, const ContextPath& p) { return ValidateUnusedKeys(v, p, root); };
}

}  // namespace sorrel::context
