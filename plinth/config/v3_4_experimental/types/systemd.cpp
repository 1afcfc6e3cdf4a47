#include "plinth/config/v3_4_experimental/types/systemd.hpp"

namespace sorrel::plinth::v3_4_experimental {

Report Dropin::Validate(const ContextPath&) const { return {}; }
Report Unit::Validate(const ContextPath&) const { return {}; }

}  // namespace sorrel::plinth::v3_4_experimental
