/*
 * Runs the base 0.2 translation for the skua 1.1.0 root and wraps it as a validated config and as
 * bytes.
 */
#include "config/skua/v1_1/skua.hpp"

#include "config/util/pipeline.hpp"

namespace sorrel::config::skua::v1_1 {

using Out = plinth::v3_1::Config;

util::Unvalidated<Out> Config::ToPlinth3_1Unvalidated(
    const common::TranslateOptions& options) const {
  return base::v0_2::Config::ToPlinth3_1Unvalidated(options);
}

util::Validated<Out> Config::ToPlinth3_1(const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToPlinth3_1Unvalidated, options);
}

common::BytesResult ToPlinth3_1Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options) {
  // Built on the first call and reused by later ones; the language guarantees a single
  // initialization even with concurrent callers.
  static const common::VariantTranslator translate = util::TranslateBytes<Config>("ToPlinth3_1");
  return translate(input, options);
}

}  // namespace sorrel::config::skua::v1_1
