#include "config/skua/v1_5_exp/skua.hpp"

#include "config/util/pipeline.hpp"

namespace sorrel::config::skua::v1_5_exp {

using Out = plinth::v3_4_experimental::Config;

util::Unvalidated<Out> Config::ToPlinth3_4Unvalidated(const common::TranslateOptions& options) const {
  util::Unvalidated<Out> result = base::v0_5_exp::Config::ToPlinth3_4Unvalidated(options);
  // A failed base translation has no output for the boot device to go under.
  if (result.report.IsFatal()) return result;
  Report boot = processBootDevice(BootDevice, result.config, result.set, options);
  result.report.Merge(std::move(boot));
  return result;
}

util::Validated<Out> Config::ToPlinth3_4(const common::TranslateOptions& options) const {
  return util::Translate(*this, &Config::ToPlinth3_4Unvalidated, options);
}

common::BytesResult ToPlinth3_4Bytes(const common::Source& input,
                                     const common::TranslateBytesOptions& options) {
  static const common::VariantTranslator translate = util::TranslateBytes<Config>("ToPlinth3_4");
  return translate(input, options);
}

}  // namespace sorrel::config::skua::v1_5_exp
