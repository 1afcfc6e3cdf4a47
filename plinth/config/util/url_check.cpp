/*
 * Decides by scheme whether a URL is acceptable where a config uses it. Each check parses the text
 * first, then compares the scheme with those its field allows. Only validateURL looks further,
 * into an s3 query and a data URL's contents.
 */
#include "plinth/config/util/url_check.hpp"

#include "plinth/config/shared/errors/errors.hpp"
#include "plinth/config/util/data_url.hpp"
#include "plinth/config/util/url.hpp"

namespace sorrel::plinth::util {

using errors::Err;
namespace {

// Exact comparison is enough because ParseURL lower-cases the scheme.
bool IsHTTP(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

}  // namespace

Status validateURL(std::string_view text, const URLCheckOptions& options) {
  auto u = ParseURL(text);
  if (!u) return Err(errors::ErrURLUnparsable);
  const std::string& scheme = u->Scheme;
  if (scheme == "http" || scheme == "https" || scheme == "tftp") return std::nullopt;
  if (scheme == "s3") {
    if (!u->RawQuery) return std::nullopt;
    auto version = QueryValue(ParseQuery(*u->RawQuery), "versionId");
    // A missing versionId is fine, but "?versionId=" is an error. The first pair with that key
    // decides.
    if (version && version->empty()) return Err(errors::ErrS3VersionIdInvalid);
    return std::nullopt;
  }
  if (scheme == "gs" && options.AcceptGS) return std::nullopt;
  if (scheme == "data") {
    // Takes the whole text, since the parse has split off what follows "?" or "#", which may
    // belong to the data.
    auto d = DecodeDataURL(text);
    if (!d) return d.error();
    return std::nullopt;
  }
  return Err(errors::ErrURLSchemeInvalid);
}

Status validateURLNilOK(std::optional<std::string_view> text, const URLCheckOptions& options) {
  if (!text || text->empty()) return std::nullopt;
  return validateURL(*text, options);
}

Status validateTangURL(std::string_view text) {
  auto scheme = URLScheme(text);
  if (!scheme) return Err(errors::ErrURLUnparsable);
  if (!IsHTTP(*scheme)) return Err(errors::ErrURLSchemeInvalid);
  return std::nullopt;
}

// An absent proxy gives no findings, but an empty one parses with no scheme and is an error. Plain
// http in the HTTPS field is only a warning.
ProxyFindings validateProxyURL(std::optional<std::string_view> proxy, ProxyField field) {
  ProxyFindings f;
  if (!proxy) return f;
  auto scheme = URLScheme(*proxy);
  if (!scheme) {
    f.error = Err(errors::ErrURLUnparsable);
  } else if (!IsHTTP(*scheme)) {
    f.error = Err(errors::ErrProxySchemeInvalid);
  } else if (*scheme == "http" && field == ProxyField::HTTPS) {
    f.warning = Err(errors::WarnProxyInsecure);
  }
  return f;
}

Result<std::string> URLScheme(std::string_view text) {
  auto u = ParseURL(text);
  if (!u) return u.error();
  // The scheme is an owned string, unlike the views beside it, so the result may outlive `text`.
  return std::move(u->Scheme);
}

// Unlike in validateURLNilOK, an absent or empty source is an error.
Status validateHTTPHeadersSource(std::optional<std::string_view> source) {
  if (!source || source->empty()) return Err(errors::ErrURLUnparsable);
  auto scheme = URLScheme(*source);
  if (!scheme) return Err(errors::ErrURLUnparsable);
  if (!IsHTTP(*scheme)) return Err(errors::ErrHTTPHeadersSchemeUnsupported);
  return std::nullopt;
}

}  // namespace sorrel::plinth::util
