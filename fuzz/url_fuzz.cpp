// Arbitrary bytes through the URL parser and every URL check: none may crash,
// and the checks must agree with the parser on what parses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plinth/config/util/url.hpp"
#include "plinth/config/util/url_check.hpp"

using namespace sorrel::plinth::util;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto u = ParseURL(text);
  bool parsed = u.ok();
  if (parsed) {
    for (char c : u->Scheme) {
      if (c >= 'A' && c <= 'Z') abort();  // schemes are lower-cased
    }
    if (u->RawQuery) {
      auto pairs = ParseQuery(*u->RawQuery);
      (void)QueryValue(pairs, "versionId");
    }
    (void)PercentDecode(u->Path);
  }

  for (bool gs : {true, false}) {
    sorrel::Status s = validateURL(text, {.AcceptGS = gs});
    if (parsed == (s && s->text == "unable to parse url")) abort();
  }
  (void)validateURLNilOK(text);
  (void)validateTangURL(text);
  (void)validateHTTPHeadersSource(text);
  for (ProxyField field : {ProxyField::HTTP, ProxyField::HTTPS}) {
    ProxyFindings f = validateProxyURL(text, field);
    if (f.error && f.warning) abort();  // one finding at most
  }
  return 0;
}
