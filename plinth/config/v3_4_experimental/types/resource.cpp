#include "plinth/config/v3_4_experimental/types/resource.hpp"

namespace sorrel::plinth::v3_4_experimental {

Report HTTPHeader::Validate(const ContextPath&) const { return {}; }
Report Verification::Validate(const ContextPath&, const util::Rules&) const { return {}; }
Report Resource::Validate(const ContextPath&, const util::Rules&) const { return {}; }
Result<std::map<std::string, std::vector<std::string>>> Parse(const HTTPHeaders&) {
  return std::map<std::string, std::vector<std::string>>{};
}

}  // namespace sorrel::plinth::v3_4_experimental
