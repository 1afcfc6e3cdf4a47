// Arbitrary bytes through the data-URL decoder, and the same bytes as the
// payload of data URLs in both encodings, which must decode back to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "encoding/base64/base64.hpp"
#include "plinth/config/util/data_url.hpp"

using namespace sorrel::plinth::util;

namespace {

// Every byte but letters and digits escaped: the widest form a writer uses.
std::string PercentForm(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "data:,";
  for (unsigned char c : bytes) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto d = DecodeDataURL(bytes);
  if (d.ok() && d->MediaType.find('/') == std::string::npos) abort();

  auto percent = DecodeDataURL(PercentForm(bytes));
  if (!percent.ok() || percent->Data != bytes || percent->Base64) abort();
  auto base64 = DecodeDataURL("data:application/octet-stream;base64," +
                              sorrel::encoding::Base64Encode(bytes));
  if (!base64.ok() || base64->Data != bytes || !base64->Base64) abort();
  return 0;
}
