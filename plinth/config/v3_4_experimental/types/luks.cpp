#include "plinth/config/v3_4_experimental/types/luks.hpp"

namespace sorrel::plinth::v3_4_experimental {

Report ClevisCustom::Validate(const ContextPath&) const { return {}; }
Report Tang::Validate(const ContextPath&) const { return {}; }
bool Clevis::IsPresent() const { return false; }
Report Luks::Validate(const ContextPath&, const util::Rules&) const { return {}; }

}  // namespace sorrel::plinth::v3_4_experimental
