#include "base/util/url.hpp"
#include "base/v0_1/schema.hpp"
#include "base/v0_5_exp/translate.hpp"

namespace sorrel::base::v0_1 {
namespace {

namespace out = plinth::v3_0;
using config::common::TranslateOptions;
using translate::Frame;
using translate::MergeP;
using translate::Prefixed;

// No mount units, no trees, no kernel arguments; resources occur only as
// file contents and plinth references, and the references translate field
// by field.
struct Description : v0_5_exp::Translation<Config, out::Config> {
  static constexpr const semver::Version& kSpecVersion = out::SpecVersion;
  static constexpr bool kKernelArguments = false;
  static constexpr bool kMountUnits = false;
  static constexpr bool kTrees = false;
  static constexpr bool kResourcesAtTop = false;

  // Without a proxy, and with nothing of its own to register.
  static void translatePlinth(const Plinth& from, out::Plinth& to, const TranslateOptions& options,
                              Frame& f) {
    translate::Translator tr("yaml", "json", options);
    to.Version = kSpecVersion.String();
    Prefixed(tr, f, "config", from.Config, to.Config);
    MergeP(tr, f, "security", from.Security, to.Security);
    MergeP(tr, f, "timeouts", from.Timeouts, to.Timeouts);
  }

  // Inline contents are always written percent-escaped, whatever their
  // length, and never compressed: the compression stays as the user gave it.
  static void translateFileContents(const FileContents& from, out::FileContents& to,
                                    const TranslateOptions& options, Frame& f) {
    thread_local v0_5_exp::internal::Kept kept;
    auto tr = kept.Get(options, v0_5_exp::internal::Plain);
    to.SourceEncoded = false;  // until the contents are encoded below
    Prefixed(*tr, f, "verification", from.Verification, to.Verification);
    MergeP(*tr, f, "source", from.Source, to.Source);
    MergeP(*tr, f, "compression", from.Compression, to.Compression);
    if (from.Inline) {
      to.Source = util::MakePercentDataURL(*from.Inline);
      to.SourceEncoded = true;
      f.Add({"inline"}, {"source"});
    }
  }
};

}  // namespace

config::util::Unvalidated<out::Config> Config::ToPlinth3_0Unvalidated(
    const TranslateOptions& options) const {
  return v0_5_exp::TranslateBase<Description>(*this, options);
}

}  // namespace sorrel::base::v0_1
