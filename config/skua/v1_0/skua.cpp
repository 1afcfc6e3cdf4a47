/*
 * Runs the base 0.1 translation for the skua 1.0.0 root and wraps it as a validated config and as
 * bytes.
 */
#include "config/skua/v1_0/skua.hpp"

#include "config/util/pipeline.hpp"

namespace sorrel::config::skua::v1_0 {

using Out = plinth::v3_0::Config;

util::Unvalidated<Out> Config::ToPlinth3_0Unvalidated(
    const common::TranslateOptions& options) const {
  // The base class is named explicitly, since the bare name would call this method again without
  // end.
  return base::v0_1::Config::ToPlinth3_0Unvalidated(options);
}

util::Validated<Out> Config::ToPlinth3_0(const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToPlinth3_0Unvalidated, options);
}

common::BytesResult ToPlinth3_0Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options) {
  static const common::VariantTranslator translate = util::TranslateBytes<Config>("ToPlinth3_0");
  return translate(input, options);
}

}  // namespace sorrel::config::skua::v1_0
