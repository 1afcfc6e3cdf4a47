/*
 * Translates a 0.3 config into a Plinth 3.2.0 config by handing the shared translator a
 * description of what differs.
 */
#include "base/v0_3/schema.hpp"
#include "base/v0_5_exp/translate.hpp"

namespace sorrel::base::v0_3 {
namespace {

struct Description : v0_5_exp::Translation<Config, plinth::v3_2::Config> {
  static constexpr const semver::Version& kSpecVersion = plinth::v3_2::SpecVersion;
  // The 0.3 root has no kernel arguments to translate.
  static constexpr bool kKernelArguments = false;
};

}  // namespace

config::util::Unvalidated<plinth::v3_2::Config> Config::ToPlinth3_2Unvalidated(
    const config::common::TranslateOptions& options) const {
  return v0_5_exp::TranslateBase<Description>(*this, options);
}

}  // namespace sorrel::base::v0_3
