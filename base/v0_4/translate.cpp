/*
 * Translates a 0.4 config into Plinth 3.3.0 through the shared translator, setting only the spec
 * version.
 */
#include "base/v0_4/schema.hpp"
#include "base/v0_5_exp/translate.hpp"

namespace sorrel::base::v0_4 {
namespace {

// Described over the newer root, which this version's Config derives from.
struct Description : v0_5_exp::Translation<newer::Config, plinth::v3_3::Config> {
  static constexpr const semver::Version& kSpecVersion = plinth::v3_3::SpecVersion;
};

}  // namespace

config::util::Unvalidated<plinth::v3_3::Config> Config::ToPlinth3_3Unvalidated(
    const config::common::TranslateOptions& options) const {
  return v0_5_exp::TranslateBase<Description>(*this, options);
}

}  // namespace sorrel::base::v0_4
