#include "plinth/config/v3_4_experimental/types/systemd.hpp"

#include "plinth/config/shared/validations/unit.hpp"

namespace sorrel::plinth::v3_4_experimental {

Report Unit::Validate(const ContextPath& path) const {
  Report r;
  if (Status s = validations::ValidateUnitName(Name)) r.AddOnError(path.Append("name"), s);
  auto options = validations::validateUnitContent(Contents);
  if (!options) r.AddOnError(path.Append("contents"), options.error());
  // Contents that did not parse already have their error; a warning about
  // what they lack would only guess at what they meant.
  const bool empty = !Contents || Contents->empty();
  if (Status s = validations::ValidateInstallSection(Name, Enabled.value_or(false), empty,
                                                     options ? &*options : nullptr)) {
    r.AddOnWarn(path.Append("contents"), s);
  }
  return r;
}

Report Dropin::Validate(const ContextPath& path) const {
  Report r;
  auto options = validations::validateUnitContent(Contents);
  if (!options) r.AddOnError(path.Append("contents"), options.error());
  if (Status s = validations::ValidateDropinName(Name)) r.AddOnError(path.Append("name"), s);
  return r;
}

}  // namespace sorrel::plinth::v3_4_experimental
