/*
 * Splits a data URL at its first comma into a header and data, then decodes each. The header is
 * consumed in a fixed order: the closing ";base64" is cut off first, then the media type is read,
 * then the parameters one by one. The first problem ends the decoding with its error, so no partly
 * filled result gets out.
 */
#include "plinth/config/util/data_url.hpp"

#include "encoding/base64/base64.hpp"
#include "plinth/config/util/url.hpp"
#include "support/quote.hpp"

namespace sorrel::plinth::util {
namespace {

// Folds ASCII letters only and leaves other bytes alone, whatever the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool EqualsFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// A MIME token: printable ASCII other than space and the special characters.
bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c <= ' ' || c >= 0x7f) return false;  // also every non-ASCII byte
    if (std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos) return false;
  }
  return true;
}

Status SetMediaType(std::string_view written, DataURL& d) {
  // Decoding comes before the search for the slash, so "text%2Fplain" is accepted. A second slash
  // is refused, because IsToken rejects it within the subtype.
  auto decoded = PercentDecode(written);
  if (!decoded) return decoded.error();
  std::string_view type = *decoded;
  size_t slash = type.find('/');
  if (slash == std::string_view::npos || !IsToken(type.substr(0, slash)) ||
      !IsToken(type.substr(slash + 1))) {
    return Error("invalid media type " + Quote(written));
  }
  d.MediaType = LowerCopy(type);
  return std::nullopt;
}

Status AddParam(std::string_view written, DataURL& d) {
  // Unlike the media type, the name is checked as written, and only the value is percent-decoded.
  // Later "=" signs belong to the value.
  size_t eq = written.find('=');
  if (eq == std::string_view::npos || !IsToken(written.substr(0, eq))) {
    return Error("invalid media type parameter " + Quote(written));
  }
  auto value = PercentDecode(written.substr(eq + 1));
  if (!value) return value.error();
  d.Params.emplace_back(LowerCopy(written.substr(0, eq)), std::move(*value));
  return std::nullopt;
}

}  // namespace

Result<DataURL> DecodeDataURL(std::string_view text) {
  // Also guards the next line: text shorter than five bytes fails here, before substr(5) could
  // throw.
  if (!EqualsFold(text.substr(0, 5), "data:")) return Error("missing data prefix");
  std::string_view rest = text.substr(5);
  size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return Error("missing comma");

  DataURL d;
  std::string_view header = rest.substr(0, comma);
  // ";base64" can only close the header; anywhere else it is a parameter
  // without value, and refused as such.
  if (size_t semi = header.rfind(';');
      semi != std::string_view::npos && EqualsFold(header.substr(semi + 1), "base64")) {
    d.Base64 = true;
    header = header.substr(0, semi);
  }
  // For "data:;base64,aGk=" the header is already empty at this point, so the type defaults to
  // "text/plain" and the data decodes to "hi".
  size_t semi = header.find(';');
  std::string_view type = header.substr(0, semi);
  if (!type.empty()) {
    if (auto err = SetMediaType(type, d)) return *err;
  } else {
    d.MediaType = "text/plain";
  }
  // Each round drops the part before `semi` and finds the next one: ";a=1;b=2" gives "a=1", then
  // "b=2".
  while (semi != std::string_view::npos) {
    header.remove_prefix(semi + 1);
    semi = header.find(';');
    if (auto err = AddParam(header.substr(0, semi), d)) return *err;
  }
  // `type` still views the original text, although `header` has moved on.
  if (type.empty() && d.Params.empty()) d.Params.emplace_back("charset", "US-ASCII");

  std::string_view data = rest.substr(comma + 1);
  if (!d.Base64) {
    auto decoded = PercentDecode(data);
    if (!decoded) return decoded.error();
    d.Data = std::move(*decoded);
    return d;
  }
  // Percent-escapes in base64 data are rare; skip the extra copy without them.
  std::string unescaped;
  if (data.find('%') != std::string_view::npos) {
    auto decoded = PercentDecode(data);
    if (!decoded) return decoded.error();
    unescaped = std::move(*decoded);
    // `data` now points into `unescaped`, which is declared outside this block so that it lives
    // until the base64 decoding.
    data = unescaped;
  }
  auto bytes = encoding::Base64Decode(data);
  if (!bytes) return bytes.error();
  d.Data = std::move(*bytes);
  return d;
}

}  // namespace sorrel::plinth::util
