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

Report Filesystem::Validate(const ContextPath& path) const {
  Report r;
  if (!WithMountUnit.value_or(false)) return r;
  if (Format.value_or("").empty()) {
    r.AddOnError(path.Append("format"), Error(config::common::ErrMountUnitFormatMissing));
  } else if (*Format != "swap" && Path.value_or("").empty()) {
    r.AddOnError(path.Append("path"), Error(config::common::ErrMountUnitPathMissing));
  }
  return r;
}

namespace {

Report CheckMode(const std::optional<int64_t>& mode, bool directory, const ContextPath& path) {
  Report r;
  if (mode) {
    if (Status s = util::CheckForDecimalMode(*mode, directory)) r.AddOnWarn(path.Append("mode"), s);
  }
  return r;
}

}  // namespace

Report File::Validate(const ContextPath& path) const { return CheckMode(Mode, false, path); }

Report Directory::Validate(const ContextPath& path) const { return CheckMode(Mode, true, path); }

Report Tree::Validate(const ContextPath& path) const {
  Report r;
  if (Local.empty()) r.AddOnError(path, Error(config::common::ErrTreeLocalMissing));
  return r;
}

}  // namespace sorrel::base::v0_5_exp
