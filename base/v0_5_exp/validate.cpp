// The source-side checks of the base records, run by the generic validator
// before anything is translated.
#include "base/util/mode.hpp"
#include "base/v0_5_exp/schema.hpp"

namespace sorrel::base::v0_5_exp {

Report Resource::Validate(const ContextPath& path) const {
  Report r;
  const int given = int(Source.has_value()) + int(Inline.has_value()) + int(Local.has_value());
  if (given > 1) {
    r.AddOnError(path.Append(Source ? "source" : "inline"),
                 Error(config::common::ErrResourceSourceConflict));
  }
  return r;
}

Report CheckMountUnitFields(const std::optional<bool>& withMountUnit,
                            std::optional<std::string_view> format,
                            std::optional<std::string_view> path, bool swapUnits,
                            const ContextPath& at) {
  Report r;
  if (!withMountUnit.value_or(false)) return r;
  const bool noFormat = format.value_or("").empty();
  const bool noPath = path.value_or("").empty();
  if (swapUnits) {
    // The format decides what the unit needs, so nothing else is asked
    // without it.
    if (noFormat) {
      r.AddOnError(at.Append("format"), Error(config::common::ErrMountUnitFormatMissing));
    } else if (*format != "swap" && noPath) {
      r.AddOnError(at.Append("path"), Error(config::common::ErrMountUnitPathMissing));
    }
  } else {
    // Every unit mounts, so each field is needed whatever the other holds.
    if (noPath) r.AddOnError(at.Append("path"), Error(config::common::ErrMountUnitPathMissing));
    if (noFormat) {
      r.AddOnError(at.Append("format"), Error(config::common::ErrMountUnitFormatMissing));
    }
  }
  return r;
}

Report CheckMode(const std::optional<int64_t>& mode, bool directory, const ContextPath& path) {
  Report r;
  if (mode) {
    if (Status s = util::CheckForDecimalMode(*mode, directory)) r.AddOnWarn(path.Append("mode"), s);
  }
  return r;
}

Report Directory::Validate(const ContextPath& path) const { return CheckMode(Mode, true, path); }

Report Tree::Validate(const ContextPath& path) const {
  Report r;
  if (Local.empty()) r.AddOnError(path, Error(config::common::ErrTreeLocalMissing));
  return r;
}

}  // namespace sorrel::base::v0_5_exp
