// A lenient parser of URL references (RFC 3986) for the checks of the URLs a
// Plinth config names: resource sources, proxies, key servers.
//
// It is lenient where the agent that consumes the config is lenient: a path,
// query, fragment or user info may hold spaces, quotes and non-ASCII bytes as
// they are. It fails only on
//   - a control character (a byte below 0x20, or 0x7f) anywhere;
//   - a ":" as the very first character (an empty scheme);
//   - a malformed percent-escape in the user info, host, path, fragment or
//     opaque part;
//   - a malformed host: a character outside the host-name set, or an IP
//     literal in brackets that is unbalanced, misplaced or not an address;
//   - a port that is not made of digits;
//   - a colon in the first path segment of a reference without scheme (it
//     would read as a scheme).
// The query is kept raw: its encoding is the business of whoever serves it,
// and `ParseQuery` keeps a malformed escape as it is written. After
// "scheme:" a rest that does not begin with "/" is opaque. A data URL that
// parses is then decoded whole by the data-URL decoder (data_url.hpp), which
// judges what the parse leaves alone, such as an escape in its query.
//
//   Result<URL> u = ParseURL("HTTPS://user@example.com:8443/a%20b?x=1#top");
//   u->Scheme == "https"; u->Host == "example.com"; u->Port == "8443";
//   u->Path == "/a%20b";  *u->RawQuery == "x=1";   *u->Fragment == "top";
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.hpp"

namespace sorrel::plinth::util {

// The parts of a reference, as written except for the scheme's case. The
// parts are views into the parsed text, which must outlive the `URL`: a data
// URL can carry megabytes of contents, and its check should not copy them.
struct URL {
  std::string Scheme;         // lower-cased; empty when the reference has none
  std::string_view Opaque;    // the rest after "scheme:" when it does not begin with "/"
  bool HasAuthority = false;  // the reference has a "//" authority
  std::optional<std::string_view> UserInfo;  // before the "@" of the authority
  std::string_view Host;  // a host name, IPv4 address or bracketed IP literal; may be empty
  std::string_view Port;  // digits only; empty when absent or when the ":" stands alone
  std::string_view Path;  // percent-escapes kept
  std::optional<std::string_view> RawQuery;  // after "?", undecoded
  std::optional<std::string_view> Fragment;  // after "#", percent-escapes kept
};

Result<URL> ParseURL(std::string_view text);

// Query pairs in order. The query is split at "&" and ";", each piece at its
// first "=" (a piece without one has an empty value); keys and values are
// percent-decoded with "+" read as a space, a "%" that begins no complete
// escape staying as it is. Empty pieces are skipped, and no other: a value
// with a malformed escape is never empty, so it can never pass for one.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;
QueryPairs ParseQuery(std::string_view raw_query);

// The value of the first pair named `key`, if any.
std::optional<std::string> QueryValue(const QueryPairs& pairs, std::string_view key);

// Replaces each "%XX" by its byte (and "+" by a space when `plus_is_space`).
// Fails on a "%" not followed by two hexadecimal digits, naming the escape.
Result<std::string> PercentDecode(std::string_view text, bool plus_is_space = false);

}  // namespace sorrel::plinth::util
