// Kernel arguments the machine must have, or must not have.
#pragma once

#include "plinth/config/v3_4_experimental/types/resource.hpp"
#include "record/record.hpp"

namespace sorrel::plinth::v3_4_experimental {

SORREL_NAMED_STRING(KernelArgument);

struct KernelArguments {
  record::List<KernelArgument> ShouldExist;
  record::List<KernelArgument> ShouldNotExist;

  // One argument cannot be asked both to exist and not to.
  const record::NameMap& MergedKeys() const {
    static const record::NameMap lists{{"ShouldExist", "KernelArgument"},
                                       {"ShouldNotExist", "KernelArgument"}};
    return lists;
  }
  SORREL_RECORD(KernelArguments);
};
SORREL_DESCRIBE(KernelArguments, SORREL_JSON(ShouldExist, "shouldExist,omitempty"),
                SORREL_JSON(ShouldNotExist, "shouldNotExist,omitempty"))

}  // namespace sorrel::plinth::v3_4_experimental
