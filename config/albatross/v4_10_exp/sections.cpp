#include "config/albatross/v4_10_exp/sections.hpp"

#include "config/common/common.hpp"

namespace sorrel::config::albatross::v4_10_exp {

Report Metadata::Validate(const ContextPath& path) const {
  Report r;
  if (Name.empty()) r.AddOnError(path.Append("name"), Error(common::ErrMetadataNameMissing));
  if (Labels.find(std::string(common::kRoleLabelKey)) == Labels.end()) {
    // The label's key is one step: it holds dots of its own.
    r.AddOnError(path.Append({"labels", std::string(common::kRoleLabelKey)}),
                 Error(common::ErrRoleLabelMissing));
  }
  return r;
}

Report Albatross::Validate(const ContextPath& path) const {
  Report r;
  if (KernelType && !KernelType->empty() && *KernelType != "default" && *KernelType != "realtime") {
    r.AddOnError(path.Append("kernel_type"), Error(common::ErrKernelTypeInvalid));
  }
  return r;
}

}  // namespace sorrel::config::albatross::v4_10_exp
