/*
 * Translates the base 0.3 part of the config, lays the boot device over that result, and wraps the
 * whole as a validated config and as bytes.
 */
#include "config/skua/v1_3/skua.hpp"

#include "config/util/pipeline.hpp"

namespace sorrel::config::skua::v1_3 {

using Out = plinth::v3_2::Config;

util::Unvalidated<Out> Config::ToPlinth3_2Unvalidated(
    const common::TranslateOptions& options) const {
  return WithBootDevice(base::v0_3::Config::ToPlinth3_2Unvalidated(options), BootDevice, options);
}

util::Validated<Out> Config::ToPlinth3_2(const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToPlinth3_2Unvalidated, options);
}

common::BytesResult ToPlinth3_2Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options) {
  // The string spells the operation declared in the header, so a rename has to change both.
  static const common::VariantTranslator translate = util::TranslateBytes<Config>("ToPlinth3_2");
  return translate(input, options);
}

}  // namespace sorrel::config::skua::v1_3
