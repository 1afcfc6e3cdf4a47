#include "plinth/config/v3_4_experimental/types/node.hpp"

#include "plinth/config/shared/errors/errors.hpp"
#include "plinth/config/util/validations.hpp"

namespace sorrel::plinth::v3_4_experimental {

using errors::Err;
namespace {

// An owner is named one way: a number and a name could disagree. A present
// empty name names nobody, so it sits well beside a number.
Report validateIDorName(const ContextPath& path, const std::optional<int64_t>& id,
                        std::optional<std::string_view> name) {
  Report r;
  if (id && name && !name->empty()) {
    r.AddOnError(path, Err(errors::ErrIDAndNameBothSet));
  }
  return r;
}

}  // namespace

Report ValidateNode(const ContextPath& path, const Node& node, const std::optional<int64_t>& mode) {
  Report r;
  if (Status s = util::validatePath(node.Path)) r.AddOnError(path.Append("path"), s);
  if (Status s = util::validateMode(mode)) r.AddOnError(path.Append("mode"), s);
  return r;
}

Report NodeGroup::Validate(const ContextPath& path) const {
  return validateIDorName(path, ID, Name);
}
Report NodeUser::Validate(const ContextPath& path) const {
  return validateIDorName(path, ID, Name);
}

Report Directory::Validate(const ContextPath& path) const {
  return ValidateNode(path, *this, Mode);
}

Report ValidateFile(const ContextPath& path, const Node& node, const std::optional<int64_t>& mode,
                    bool has_source) {
  Report r = ValidateNode(path, node, mode);
  // Without a source an existing file would silently become an empty one;
  // asking for that takes an explicit empty source.
  if (node.Overwrite.value_or(false) && !has_source) {
    r.AddOnError(path.Append("overwrite"), Err(errors::ErrOverwriteWithoutSource));
  }
  return r;
}

Report File::Validate(const ContextPath& path) const {
  return ValidateFile(path, *this, Mode, Contents.Source.has_value());
}

Report Link::Validate(const ContextPath& path) const {
  return ValidateNode(path, *this, std::nullopt);
}

}  // namespace sorrel::plinth::v3_4_experimental
