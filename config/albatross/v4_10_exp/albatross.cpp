/*
 * Translates an albatross document by wrapping the Plinth config of its skua base in a
 * MachineConfig. Raw output takes that config back out of the finished resource. The Unvalidated
 * methods do the work, and their counterparts run them through util::Translate.
 */
#include "config/albatross/v4_10_exp/albatross.hpp"

#include "config/albatross/v4_10_exp/translate.hpp"
#include "config/util/pipeline.hpp"

namespace sorrel::config::albatross::v4_10_exp {

using Plinth = plinth::v3_4_experimental::Config;

util::Unvalidated<MachineConfig> Config::ToMachineConfig4_10Unvalidated(
    const common::TranslateOptions& options) const {
  return ToMachineConfigUnvalidated<MachineConfig>(
      *this, options, SupportChecks{}, [this](const common::TranslateOptions& o) {
        // Uses the options handed to the callback, not the caller's: the resource is never
        // compressed, whatever those say.
        return skua::v1_5_exp::Config::ToPlinth3_4Unvalidated(o);
      });
}

util::Validated<MachineConfig> Config::ToMachineConfig4_10(
    const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToMachineConfig4_10Unvalidated, options);
}

util::Unvalidated<Plinth> Config::ToPlinth3_4Unvalidated(const common::TranslateOptions& options) const {
  return RawPlinth(ToMachineConfig4_10Unvalidated(options));
}

util::Validated<Plinth> Config::ToPlinth3_4(const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToPlinth3_4Unvalidated, options);
}

common::BytesResult ToConfigBytes(const common::Source& input,
                                  const common::TranslateBytesOptions& options) {
  // Built on the first call and reused after it; initialising a local static is thread-safe.
  static const common::VariantTranslator translate =
      ConfigTranslator<Config>("ToMachineConfig4_10", "ToPlinth3_4");
  return translate(input, options);
}

}  // namespace sorrel::config::albatross::v4_10_exp
