// The newest base version's translation (into Plinth 3.4.0-experimental) and
// the parts of every version's translation that do not depend on its
// records.
#include "base/v0_5_exp/translate.hpp"

#include <utility>

#include "base/util/file.hpp"
#include "base/util/url.hpp"
#include "base/v0_5_exp/schema.hpp"
#include "plinth/config/util/path.hpp"

namespace sorrel::base::v0_5_exp {

namespace internal {

namespace {

// The codes of the keys a resource's embedded contents are recorded under,
// made once per table: without a path element or a look-up of their text
// once per file.
struct ResourceKeys {
  uint64_t serial = 0;
  translate::StepCode inline_ = 0;
  translate::StepCode local = 0;
  translate::StepCode source = 0;
  translate::StepCode compression = 0;

  static const ResourceKeys& Of(translate::PathTable& t) {
    thread_local ResourceKeys keys;
    if (keys.serial != t.serial()) {
      keys = ResourceKeys{t.serial(), t.LiteralCode("inline"), t.LiteralCode("local"),
                          t.LiteralCode("source"), t.LiteralCode("compression")};
    }
    return keys;
  }
};

}  // namespace

bool EmbedContents(std::string_view bytes, const char* key, record::Optional<record::Text>& source,
                   record::Optional<record::Text>& compression, bool& encoded,
                   const TranslateOptions& options, Frame& f) {
  Result<util::DataURL> url = util::MakeDataURL(bytes, compression, !options.NoResourceAutoCompression);
  if (!url) {
    f.report.AddOnError(context::ContextPath("yaml", {key}), url.error());
    return false;
  }
  source = url->url;
  encoded = true;
  const ResourceKeys& keys = ResourceKeys::Of(f.table());
  const translate::StepCode from = std::string_view(key) == "local" ? keys.local : keys.inline_;
  f.AddStep(from, keys.source);
  if (url->compressed) {
    compression = record::Text::View("gzip");
    f.AddStep(from, keys.compression);
  }
  return true;
}

Result<std::string> ReadLocal(std::string_view local, const TranslateOptions& options) {
  if (options.FilesDir.empty()) return Error(config::common::ErrFilesDirMissing);
  return util::ReadLocalFile(plinth::util::JoinPath(options.FilesDir, local), options.FilesDir);
}

}  // namespace internal

namespace {

struct Newest : Translation<Config, plinth::v3_4_experimental::Config> {
  static constexpr const semver::Version& kSpecVersion = plinth::v3_4_experimental::SpecVersion;
};

}  // namespace

config::util::Unvalidated<plinth::v3_4_experimental::Config> Config::ToPlinth3_4Unvalidated(
    const config::common::TranslateOptions& options) const {
  return TranslateBase<Newest>(*this, options);
}

}  // namespace sorrel::base::v0_5_exp
