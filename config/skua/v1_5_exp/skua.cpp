/*
 * Chains the base translation and the boot device's expansion into one unvalidated step, which the
 * checked and the byte-level conversions build on.
 */
#include "config/skua/v1_5_exp/skua.hpp"

#include "config/util/pipeline.hpp"

namespace sorrel::config::skua::v1_5_exp {

using Out = plinth::v3_4_experimental::Config;

util::Unvalidated<Out> Config::ToPlinth3_4Unvalidated(
    const common::TranslateOptions& options) const {
  // The qualified call is required: the bare name would call this method again, without end.
  return WithBootDevice(base::v0_5_exp::Config::ToPlinth3_4Unvalidated(options), BootDevice,
                        options);
}

util::Validated<Out> Config::ToPlinth3_4(const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToPlinth3_4Unvalidated, options);
}

common::BytesResult ToPlinth3_4Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options) {
  // Built on the first call and reused by later ones.
  static const common::VariantTranslator translate = util::TranslateBytes<Config>("ToPlinth3_4");
  return translate(input, options);
}

}  // namespace sorrel::config::skua::v1_5_exp
