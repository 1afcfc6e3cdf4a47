#include "plinth/config/v3_4_experimental/types/node.hpp"

namespace sorrel::plinth::v3_4_experimental {

Report NodeGroup::Validate(const ContextPath&) const { return {}; }
Report NodeUser::Validate(const ContextPath&) const { return {}; }
Report Directory::Validate(const ContextPath&) const { return {}; }
Report File::Validate(const ContextPath&) const { return {}; }
Report Link::Validate(const ContextPath&) const { return {}; }

}  // namespace sorrel::plinth::v3_4_experimental
