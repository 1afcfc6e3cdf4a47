// The warnings that DecodeOptions::unused collects, found the slow way: a
// walk over the decoded record that looks each record up in the position
// tree by its path and each key of its mapping up in the record's fields.
// Each unused key's note is SuggestKey's, asked for the record and the keys
// of the fields on its path (the merge key "<<" gets none).
// Tests and the document fuzzer hold the decoder's warnings against it.
//
//   std::vector<Entry> unused;
//   decode::Decode(doc, root, {.unused = &unused});
//   EXPECT_EQ(unused, decode::testing::UnusedByWalk(record::Ref(root), context::TreeOf(doc)));
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/tree/tree.hpp"
#include "context/validate/validate.hpp"
#include "decode/suggest.hpp"
#include "record/record.hpp"

namespace sorrel::decode::testing {

inline std::vector<context::Entry> UnusedByWalk(record::ConstValueRef root,
                                                const std::optional<context::Node>& tree,
                                                std::span<const OtherVersion> newer = {}) {
  auto check = [&tree, newer](record::ConstValueRef value, const context::ContextPath& path) {
    context::Report r;
    if (value.type->kind != record::TypeKind::Record || !tree) return r;
    Result<context::Node> node = tree->Get(path);
    if (!node) return r;  // not written by the user
    if (node->kind() != context::NodeKind::Map) {
      r.AddOnWarn(path, Error("context tree does not match content tree at " + path.String() +
                              ". Line and column reporting may be inconsistent. Unused keys may "
                              "not be reported."));
      return r;
    }
    const record::RecordDesc& desc = value.type->Record();
    std::vector<std::string_view> fields;
    for (const context::PathElement& e : path.Path) {
      if (const auto* text = std::get_if<std::string>(&e)) fields.push_back(*text);
    }
    for (size_t i = 0; i < node->size(); ++i) {
      std::string_view key = node->KeyAt(i);
      if (desc.FindFlat("yaml", key) < 0) {
        r.AddOnWarn(path.Append(context::Key{std::string(key)}),
                    Error("Unused key " + std::string(key)));
        if (key != "<<") r.Entries.back().Note = SuggestKey(desc, "yaml", key, fields, newer);
      }
    }
    return r;
  };
  return context::ValidateCustom(root, "yaml", check, context::IsRecord);
}

}  // namespace sorrel::decode::testing
