#include "plinth/config/v3_4_experimental/types/disk.hpp"

namespace sorrel::plinth::v3_4_experimental {

std::string Partition::Key() const { return {}; }
Report Partition::Validate(const ContextPath&) const { return {}; }
Report Disk::Validate(const ContextPath&) const { return {}; }

}  // namespace sorrel::plinth::v3_4_experimental
