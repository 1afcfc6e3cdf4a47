// The checks of the URLs a Plinth config names: resource sources, key
// servers and proxies. Each gives its finding as an error value; the records
// that call them decide where in the report it goes.
//
//   validateURL("s3://bucket/key?versionId=")          -> "invalid S3 object VersionId"
//   validateURL("gs://bucket/key", {.AcceptGS = false}) -> "invalid url scheme"
//   validateURL("data:,hello%20world")                 -> no error
//   validateProxyURL("http://proxy:3128", ProxyField::HTTPS).warning
//       -> "insecure plaintext HTTP proxy specified for HTTPS resources"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace sorrel::plinth::util {

// What the spec version being checked accepts; the defaults are the newest.
struct URLCheckOptions {
  bool AcceptGS = true;  // the "gs" scheme, accepted from 3.2.0 on
};

// "unable to parse url" when `text` does not parse; no error for "http",
// "https" and "tftp", for "s3" unless its query names a versionId whose first
// value is empty ("invalid S3 object VersionId"), for "gs" when accepted, and
// for "data" when the whole text decodes as a data URL (otherwise the
// decoder's message); "invalid url scheme" for any other scheme or none.
Status validateURL(std::string_view text, const URLCheckOptions& options = {});
// No error when absent or empty; otherwise `validateURL`.
Status validateURLNilOK(std::optional<std::string_view> text,
                        const URLCheckOptions& options = {});

// A key server's URL: "unable to parse url", or "invalid url scheme" unless
// the scheme is "http" or "https".
Status validateTangURL(std::string_view text);

// Which proxy field is checked: plain HTTP is only worth a warning for the
// proxy of HTTPS resources.
enum class ProxyField { HTTP, HTTPS };

// At most one of the two is set.
struct ProxyFindings {
  Status error;
  Status warning;
};

// A proxy URL, checked only when present (a present empty text fails):
// "unable to parse url" or "proxies must be http(s)" as errors, and for the
// HTTPS field a plain "http" scheme as the warning "insecure plaintext HTTP
// proxy specified for HTTPS resources".
ProxyFindings validateProxyURL(std::optional<std::string_view> proxy, ProxyField field);

// The lower-cased scheme of `text` ("" when it has none), or the parse error.
Result<std::string> URLScheme(std::string_view text);

// Whether a resource with HTTP headers can send them: "unable to parse url"
// when `source` is absent, empty or unparsable, "cannot use HTTP headers with
// this source scheme" when its scheme is neither "http" nor "https".
Status validateHTTPHeadersSource(std::optional<std::string_view> source);

}  // namespace sorrel::plinth::util
