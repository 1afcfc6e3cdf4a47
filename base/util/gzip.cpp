#include "base/util/gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace sorrel::base::util {
namespace {

// windowBits 15 is the largest window; adding 16 asks zlib for the gzip
// wrapper, whose default header has no name, no comment and mtime 0.
constexpr int kWindowBits = 15 + 16;
// On 20 MB of config text memLevel 9 saved 0.05% of the output for 5-9%
// more time than 8 (bench/data_url_bench.cpp); 8 it is.
constexpr int kMemLevel = 8;

// zlib counts buffer sizes in `uInt`; larger inputs are fed in pieces.
constexpr size_t kMaxChunk = std::numeric_limits<uInt>::max();

Error ZlibError(const z_stream& zs, int rc) {
  return Error(zs.msg != nullptr ? zs.msg : zError(rc));
}

// One compressor per thread, reset between uses: its state is a quarter of
// a megabyte, and a config with many files would otherwise allocate and
// clear it afresh (and the heap give it back and take it again) for each.
class Deflater {
 public:
  Deflater() {
    rc_ = deflateInit2(&zs_, Z_BEST_COMPRESSION, Z_DEFLATED, kWindowBits, kMemLevel,
                       Z_DEFAULT_STRATEGY);
  }
  ~Deflater() {
    if (rc_ == Z_OK) deflateEnd(&zs_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The stream ready for a new input, or the error of setting it up.
  Result<z_stream*> Fresh() {
    if (rc_ != Z_OK) return ZlibError(zs_, rc_);
    if (int rc = deflateReset(&zs_); rc != Z_OK) return ZlibError(zs_, rc);
    return &zs_;
  }

 private:
  z_stream zs_{};
  int rc_;
};

}  // namespace

Result<std::string> GzipCompress(std::string_view bytes) {
  thread_local Deflater deflater;
  Result<z_stream*> fresh = deflater.Fresh();
  if (!fresh) return fresh.error();
  z_stream& zs = **fresh;
  int rc;

  // deflateBound is zlib's worst case for the whole stream, wrapper included,
  // so the output is sized once and never grows.
  std::string out(deflateBound(&zs, bytes.size()), '\0');
  const auto* in = reinterpret_cast<const Bytef*>(bytes.data());
  size_t in_left = bytes.size();
  size_t produced = 0;
  do {
    if (zs.avail_in == 0 && in_left > 0) {
      size_t chunk = std::min(in_left, kMaxChunk);
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(chunk);
      in += chunk;
      in_left -= chunk;
    }
    if (produced == out.size()) out.resize(out.size() * 2);  // not reached: the bound holds
    size_t room = std::min(out.size() - produced, kMaxChunk);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    zs.avail_out = static_cast<uInt>(room);
    rc = deflate(&zs, in_left == 0 ? Z_FINISH : Z_NO_FLUSH);
    produced += room - zs.avail_out;
    // Z_BUF_ERROR only says that no progress was possible with this buffer;
    // the next round supplies more room or input.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return ZlibError(zs, rc);
  } while (rc != Z_STREAM_END);
  out.resize(produced);
  return out;
}

}  // namespace sorrel::base::util
