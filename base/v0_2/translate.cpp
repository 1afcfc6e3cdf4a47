#include "base/v0_2/schema.hpp"
#include "base/v0_5_exp/translate.hpp"

namespace sorrel::base::v0_2 {
namespace {

// Without encrypted volumes, resources occur only in files and the plinth
// section, whose translators bring their own resource translator; every
// mount is local.
struct Description : v0_5_exp::Translation<Config, plinth::v3_1::Config> {
  static constexpr const semver::Version& kSpecVersion = plinth::v3_1::SpecVersion;
  static constexpr bool kKernelArguments = false;
  static constexpr bool kResourcesAtTop = false;
};

}  // namespace

config::util::Unvalidated<plinth::v3_1::Config> Config::ToPlinth3_1Unvalidated(
    const config::common::TranslateOptions& options) const {
  return v0_5_exp::TranslateBase<Description>(*this, options);
}

}  // namespace sorrel::base::v0_2
