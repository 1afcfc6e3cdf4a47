#include "plinth/config/v3_4_experimental/types/raid.hpp"

namespace sorrel::plinth::v3_4_experimental {

Report DeviceTag::Validate(const std::string&, const ContextPath&) { return {}; }
Report Raid::Validate(const ContextPath&) const { return {}; }

}  // namespace sorrel::plinth::v3_4_experimental
