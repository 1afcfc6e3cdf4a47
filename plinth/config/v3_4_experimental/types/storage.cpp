#include "plinth/config/v3_4_experimental/types/storage.hpp"

namespace sorrel::plinth::v3_4_experimental {

Report Storage::Validate(const ContextPath&) const { return {}; }

}  // namespace sorrel::plinth::v3_4_experimental
