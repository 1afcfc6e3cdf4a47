#include "base/util/url.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/util/gzip.hpp"
#include "encoding/base64/base64.hpp"

namespace sorrel::base::util {
namespace {

constexpr std::string_view kDataScheme = "data:";
constexpr std::string_view kPercentPrefix = ",";
constexpr std::string_view kBase64Prefix = ";base64,";

// A gzip form that saves this many characters or fewer is not worth the extra
// `compression` field it brings.
constexpr size_t kGzipOverhead = 25;

// The smallest gzip stream zlib writes: a 10-byte header, an empty final
// block (2 bytes) and the 8-byte trailer. A form no longer than the gzip form
// of this size plus the overhead can never be beaten, so small contents skip
// the compressor altogether.
constexpr size_t kMinGzipSize = 20;

constexpr std::array<bool, 256> MakeUnreserved() {
  std::array<bool, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (char c : std::string_view("-_.!~*'()")) t[static_cast<uint8_t>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> kUnreserved = MakeUnreserved();

// Each byte's percent form, as the bytes to write (room for four) and how
// many of them count.
struct PercentForm {
  std::array<char, 4> bytes;
  uint8_t len;
};
constexpr std::array<PercentForm, 256> MakePercentForms() {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::array<PercentForm, 256> t{};
  for (int b = 0; b < 256; ++b) {
    if (kUnreserved[b]) {
      t[b] = PercentForm{{static_cast<char>(b), 0, 0, 0}, 1};
    } else {
      t[b] = PercentForm{{'%', kHex[b >> 4], kHex[b & 15], 0}, 3};
    }
  }
  return t;
}
constexpr std::array<PercentForm, 256> kPercentForms = MakePercentForms();

size_t PercentEncodedLen(std::string_view bytes) {
  size_t escaped = 0;
  for (char c : bytes) escaped += !kUnreserved[static_cast<uint8_t>(c)];
  return bytes.size() + 2 * escaped;
}

// Writes the percent form of `bytes` at `o`, which has room for it.
char* PercentEncodeAt(std::string_view bytes, char* o) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (kUnreserved[b]) {
      *o++ = c;
    } else {
      *o++ = '%';
      *o++ = kHex[b >> 4];
      *o++ = kHex[b & 15];
    }
  }
  return o;
}

// Contents up to this size have their percent form written before its length
// is known, into a buffer kept between calls: one pass over them, not two,
// and the buffer stays small.
constexpr size_t kOnePassMax = 64 * 1024;

// The percent form of `bytes` (at most kOnePassMax of them), in a buffer valid
// until the next call. Every byte's form is written as four bytes, the ones
// past its own overwritten by the next: no branch on the byte.
std::string_view PercentFormOnce(std::string_view bytes) {
  thread_local std::string buffer;
  if (buffer.size() < 3 * bytes.size() + 1) buffer.resize(3 * bytes.size() + 1);
  char* const start = buffer.data();
  char* o = start;
  for (char c : bytes) {
    const PercentForm& f = kPercentForms[static_cast<uint8_t>(c)];
    std::memcpy(o, f.bytes.data(), 4);
    o += f.len;
  }
  return {start, static_cast<size_t>(o - start)};
}

size_t Base64FormLen(size_t n) { return kBase64Prefix.size() + encoding::Base64EncodedLen(n); }

// A URL is written once, straight into the translation's arena: its length
// is known before a byte of it is written, and the output record keeps it.
char* ArenaBytes(size_t n) { return static_cast<char*>(record::Arena::Current().Allocate(n)); }

char* Put(char* o, std::string_view s) {
  std::memcpy(o, s.data(), s.size());
  return o + s.size();
}

record::Text Base64DataURL(std::string_view bytes) {
  const size_t len = kDataScheme.size() + Base64FormLen(bytes.size());
  char* url = ArenaBytes(len);
  char* o = Put(Put(url, kDataScheme), kBase64Prefix);
  encoding::Base64EncodeAt(bytes, o);
  return record::Text::View({url, len});
}

record::Text PercentDataURL(std::string_view bytes, size_t encoded_len) {
  const size_t len = kDataScheme.size() + kPercentPrefix.size() + encoded_len;
  char* url = ArenaBytes(len);
  PercentEncodeAt(bytes, Put(Put(url, kDataScheme), kPercentPrefix));
  return record::Text::View({url, len});
}

}  // namespace

Result<DataURL> MakeDataURL(std::string_view contents,
                            std::optional<std::string_view> compression, bool allowCompression) {
  std::string_view percent_form;
  const bool one_pass = contents.size() <= kOnePassMax;
  if (one_pass) percent_form = PercentFormOnce(contents);
  const size_t percent_encoded = one_pass ? percent_form.size() : PercentEncodedLen(contents);
  const size_t percent_len = kPercentPrefix.size() + percent_encoded;
  const size_t base64_len = Base64FormLen(contents.size());
  const bool use_base64 = base64_len < percent_len;
  const size_t chosen_len = use_base64 ? base64_len : percent_len;

  if (allowCompression && (!compression || compression->empty()) &&
      Base64FormLen(kMinGzipSize) + kGzipOverhead < chosen_len) {
    Result<std::string> gz = GzipCompress(contents);
    if (!gz) return gz.error();
    if (Base64FormLen(gz->size()) + kGzipOverhead < chosen_len) {
      return DataURL{Base64DataURL(*gz), true};
    }
  }
  if (use_base64) return DataURL{Base64DataURL(contents), false};
  if (!one_pass) return DataURL{PercentDataURL(contents, percent_encoded), false};
  const size_t len = kDataScheme.size() + percent_len;
  char* url = ArenaBytes(len);
  Put(Put(Put(url, kDataScheme), kPercentPrefix), percent_form);
  return DataURL{record::Text::View({url, len}), false};
}

record::Text MakePercentDataURL(std::string_view contents) {
  return PercentDataURL(contents, PercentEncodedLen(contents));
}

}  // namespace sorrel::base::util
