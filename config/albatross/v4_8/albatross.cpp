/*
 * Turns a cluster document into a MachineConfig, or into the bare Plinth config, by giving the
 * shared templates this version's record, inner translation and checks. Each validated method
 * hands its unvalidated twin to util::Translate. ToConfigBytes reaches the validated pair by name.
 */
#include "config/albatross/v4_8/albatross.hpp"

#include "config/albatross/v4_10_exp/translate.hpp"
#include "config/util/pipeline.hpp"

namespace sorrel::config::albatross::v4_8 {

using Plinth = plinth::v3_2::Config;
using v4_10_exp::ConfigTranslator;
using v4_10_exp::RawPlinth;
using v4_10_exp::SupportChecks;
using v4_10_exp::ToMachineConfigUnvalidated;

util::Unvalidated<MachineConfig> Config::ToMachineConfig4_8Unvalidated(
    const common::TranslateOptions& options) const {
  // This agent checks neither the format "none" nor kernel arguments, which
  // spec 3.2.0 does not have.
  return ToMachineConfigUnvalidated<MachineConfig>(
      *this, options, SupportChecks{.format_none = false, .kernel_arguments = false},
      [this](const common::TranslateOptions& o) {
        // Pass on `o`, not the outer `options`: it is the copy with NoResourceAutoCompression
        // forced on.
        return skua::v1_3::Config::ToPlinth3_2Unvalidated(o);
      });
}

util::Validated<MachineConfig> Config::ToMachineConfig4_8(
    const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToMachineConfig4_8Unvalidated, options);
}

util::Unvalidated<Plinth> Config::ToPlinth3_2Unvalidated(
    const common::TranslateOptions& options) const {
  // The whole resource is built before the Plinth config is taken out, so with `fips: true` the
  // raw config still holds the added cipher options.
  return RawPlinth(ToMachineConfig4_8Unvalidated(options));
}

util::Validated<Plinth> Config::ToPlinth3_2(const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToPlinth3_2Unvalidated, options);
}

common::BytesResult ToConfigBytes(const common::Source& input,
                                  const common::TranslateBytesOptions& options) {
  static const common::VariantTranslator translate =
      ConfigTranslator<Config>("ToMachineConfig4_8", "ToPlinth3_2");
  return translate(input, options);
}

}  // namespace sorrel::config::albatross::v4_8
