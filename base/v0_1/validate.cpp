#include "base/v0_1/schema.hpp"

namespace sorrel::base::v0_1 {

// The message is the one of later versions, which added local contents.
Report FileContents::Validate(const ContextPath& path) const {
  Report r;
  if (Inline && Source) {
    r.AddOnError(path.Append("inline"), Error(config::common::ErrResourceSourceConflict));
  }
  return r;
}

Report File::Validate(const ContextPath& path) const {
  return v0_5_exp::CheckMode(Mode, false, path);
}

}  // namespace sorrel::base::v0_1
