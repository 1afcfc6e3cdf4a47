#include "plinth/config/v3_4_experimental/types/filesystem.hpp"

namespace sorrel::plinth::v3_4_experimental {

Report Filesystem::Validate(const ContextPath&, const util::Rules&) const { return {}; }

}  // namespace sorrel::plinth::v3_4_experimental
