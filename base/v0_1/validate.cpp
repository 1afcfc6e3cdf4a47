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

}  // namespace sorrel::base::v0_1
