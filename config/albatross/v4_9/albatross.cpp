/*
 * Gives the 4.8 translation its 4.9 names: the unvalidated methods forward to the base class,
 * while the validated ones and ToConfigBytes work on this version's own Config.
 */
#include "config/albatross/v4_9/albatross.hpp"

#include "config/albatross/v4_10_exp/translate.hpp"
#include "config/util/pipeline.hpp"

namespace sorrel::config::albatross::v4_9 {

using Plinth = plinth::v3_2::Config;

util::Unvalidated<MachineConfig> Config::ToMachineConfig4_9Unvalidated(
    const common::TranslateOptions& options) const {
  return v4_8::Config::ToMachineConfig4_8Unvalidated(options);
}

util::Validated<MachineConfig> Config::ToMachineConfig4_9(
    const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToMachineConfig4_9Unvalidated, options);
}

util::Unvalidated<Plinth> Config::ToPlinth3_2Unvalidated(
    const common::TranslateOptions& options) const {
  // The `v4_8::Config::` qualifier is required: unqualified, the name would resolve to this same
  // method and recurse without end.
  return v4_8::Config::ToPlinth3_2Unvalidated(options);
}

util::Validated<Plinth> Config::ToPlinth3_2(const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToPlinth3_2Unvalidated, options);
}

common::BytesResult ToConfigBytes(const common::Source& input,
                                  const common::TranslateBytesOptions& options) {
  // Built once, on the first call. The strings name this Config's validated methods, so a renamed
  // method needs its string changed too.
  static const common::VariantTranslator translate =
      v4_10_exp::ConfigTranslator<Config>("ToMachineConfig4_9", "ToPlinth3_2");
  return translate(input, options);
}

}  // namespace sorrel::config::albatross::v4_9
