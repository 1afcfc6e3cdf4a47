#include "plinth/config/v3_4_experimental/types/luks.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "plinth/config/shared/errors/errors.hpp"
#include "plinth/config/util/path.hpp"
#include "plinth/config/util/url_check.hpp"
#include "plinth/config/v3_4_experimental/types/disk_checks.hpp"

namespace sorrel::plinth::v3_4_experimental {

using errors::Err;

namespace {

// What the volume header has room for.
constexpr size_t kMaxLuksLabel = 47;

constexpr std::string_view kPins[] = {"tang", "tpm2", "sss"};

bool IsKnownPin(std::string_view pin) {
  return std::find(std::begin(kPins), std::end(kPins), pin) != std::end(kPins);
}

}  // namespace

record::Accepted AcceptedClevisPins(const record::Rules*) {
  record::Accepted a;
  a.values.assign(std::begin(kPins), std::end(kPins));
  a.values.push_back("");  // no pin: the custom setting asks for nothing
  return a;
}

Report validateLuks(const ContextPath& path, const LuksFacts& l,
                    const util::URLCheckOptions& urls) {
  Report r;
  // The name becomes a file below /dev/mapper.
  if (l.Name.find('/') != std::string::npos) {
    r.AddOnError(path.Append("name"), Err(errors::ErrLuksNameHasSlash));
  }
  if (l.Label && l.Label->size() > kMaxLuksLabel) {
    r.AddOnError(path.Append("label"), Err(errors::ErrLuksLabelTooLong));
  }
  if (!NonEmpty(l.Device)) {
    r.AddOnError(path.Append("device"), Err(errors::ErrDiskDeviceRequired));
  } else {
    r.AddOnError(path.Append("device"), util::validatePath(*l.Device));
  }
  // A custom pin is the whole unlocking policy; it cannot be combined.
  if (l.ClevisConflict) r.AddOnError(path.Append("clevis"), Err(errors::ErrClevisCustomConflict));
  // The key file is also checked as a resource at its own path; this finding
  // says which use of the source is wrong.
  if (NonEmpty(l.KeyFileSource) && util::validateURL(*l.KeyFileSource, urls)) {
    r.AddOnError(path.Append("keyFile"), Err(errors::ErrKeyFileSourceInvalid));
  }
  return r;
}

Report validateCustomClevis(const ContextPath& path, std::string_view pin, std::string_view config,
                            bool needs_network, bool pin_required) {
  Report r;
  bool used = !pin.empty() || !config.empty() || (pin_required && needs_network);
  if (!used) return r;
  if (pin.empty() && pin_required) {
    r.AddOnError(path.Append("pin"), Err(errors::ErrClevisPinMissing));
  } else if (!IsKnownPin(pin)) {
    r.AddOnError(path.Append("pin"), Err(errors::ErrClevisPinUnsupported));
  }
  if (config.empty()) r.AddOnError(path.Append("config"), Err(errors::ErrClevisConfigMissing));
  return r;
}

Report ClevisCustom::Validate(const ContextPath& path, const util::Rules& rules) const {
  return validateCustomClevis(path, Pin.value_or(""), Config.value_or(""),
                              NeedsNetwork.value_or(false), rules.ClevisPinRequired);
}

Report Tang::Validate(const ContextPath& path) const {
  Report r;
  r.AddOnError(path.Append("url"), util::validateTangURL(URL));
  if (!NonEmpty(Thumbprint)) {
    r.AddOnError(path.Append("thumbprint"), Err(errors::ErrTangThumbprintRequired));
  }
  return r;
}

bool Clevis::IsPresent() const { return NonEmpty(Custom.Pin) || HasStandardUnlock(*this); }

}  // namespace sorrel::plinth::v3_4_experimental
