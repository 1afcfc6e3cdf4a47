/*
 * Translates the base 0.4 part of the config, lays the boot device over that result, and wraps the
 * whole as a validated config and as bytes.
 */
#include "config/skua/v1_4/skua.hpp"

#include "config/util/pipeline.hpp"

namespace sorrel::config::skua::v1_4 {

using Out = plinth::v3_3::Config;

util::Unvalidated<Out> Config::ToPlinth3_3Unvalidated(
    const common::TranslateOptions& options) const {
  // The base result must exist first, because the boot device is merged into it.
  return WithBootDevice(base::v0_4::Config::ToPlinth3_3Unvalidated(options), BootDevice, options);
}

util::Validated<Out> Config::ToPlinth3_3(const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToPlinth3_3Unvalidated, options);
}

common::BytesResult ToPlinth3_3Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options) {
  static const common::VariantTranslator translate = util::TranslateBytes<Config>("ToPlinth3_3");
  return translate(input, options);
}

}  // namespace sorrel::config::skua::v1_4
