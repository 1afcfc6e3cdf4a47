#include "config/albatross/v4_10_exp/sections.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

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

namespace {

// The empty text asks for the default kernel as "default" does.
constexpr std::string_view kKernelTypes[] = {"default", "realtime", ""};

}  // namespace

record::Accepted AcceptedKernelTypes(const record::Rules*) {
  return {{std::begin(kKernelTypes), std::end(kKernelTypes)}, {}, {}, {}};
}

Report Albatross::Validate(const ContextPath& path) const {
  Report r;
  if (KernelType &&
      std::find(std::begin(kKernelTypes), std::end(kKernelTypes), *KernelType) ==
          std::end(kKernelTypes)) {
    r.AddOnError(path.Append("kernel_type"), Error(common::ErrKernelTypeInvalid));
  }
  return r;
}

}  // namespace sorrel::config::albatross::v4_10_exp
