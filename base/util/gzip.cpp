#include "base/util/gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace sorrel::base::util {
namespace {

using internal::DeflaterState;

// Adding 16 to windowBits asks zlib for the gzip wrapper, whose default header
// has no name, no comment and mtime 0.
struct DeflaterShape {
  int window_bits;
  int mem_level;
};

// windowBits 15 is the largest window. On 20 MB of config text memLevel 9
// saved 0.05% of the output for 5-9% more time than 8
// (bench/data_url_bench.cpp); 8 it is.
constexpr DeflaterShape kBigShape{15 + 16, 8};

// Creating the big state takes a quarter of a megabyte and resetting it clears
// a 32 Ki-entry hash table: for the few hundred bytes of a typical inline file
// that is most of the work. Inputs of at most kSmallDeflaterMaxInput (n <= 1023)
// bytes go to a 2 KiB window (windowBits 11) with memLevel 4 instead, still at
// level 9 with the default strategy, and come out byte for byte as the big
// state writes them, because nothing that differs between the two is reached:
//
// - Distance. A match reaches back at most the window size less 262 bytes
//   (1786 here). Position 0 is never a candidate and a match is looked for
//   only where three bytes remain, so every distance is below n - 3 (1020).
//   The input never fills the window, which therefore never slides.
// - Blocks. memLevel m holds 2^(m+6) - 1 symbols (1023 here), and the symbol
//   that fills the buffer closes the block early. A symbol covers at least one
//   byte, so up to 1022 bytes can never fill it. 1023 symbols in 1023 bytes
//   are all literals, and lazy matching holds the last literal back until the
//   input has ended, when it joins the final block instead of closing one
//   early. (1024 literals do split the block.)
// - Hash chains. At level 9 a search follows at most 4096 entries, 1024 once a
//   32-byte match is in hand. The smaller hash table (2^11 heads instead of
//   2^15) puts more unrelated positions on each chain, but every position that
//   really matches the next three bytes is on the chain in both states, newest
//   first, and the others are rejected by comparing bytes (2^8 heads or more
//   still tell the third byte apart when the first two agree). A chain holds at
//   most positions 1 .. n - 4, fewer than 1024, so no search is cut short and
//   both states pick the same match. A search stops at the end of the input,
//   so whatever a reused window holds beyond it never counts.
// - Wrapper. The gzip header records no window size; its XFL byte depends on
//   the level alone, and the trailer is the CRC and length of the input.
//
// gzip_test.cpp compresses inputs up to and around the bound with both states.
constexpr DeflaterShape kSmallShape{11 + 16, 4};

// zlib counts buffer sizes in `uInt`; larger inputs are fed in pieces.
constexpr size_t kMaxChunk = std::numeric_limits<uInt>::max();

Error ZlibError(const z_stream& zs, int rc) {
  return Error(zs.msg != nullptr ? zs.msg : zError(rc));
}

// A compressor kept per thread and reset between uses, so that a config with
// many files does not allocate and clear its state afresh (and the heap give
// it back and take it again) for each.
class Deflater {
 public:
  explicit Deflater(DeflaterShape shape) {
    rc_ = deflateInit2(&zs_, Z_BEST_COMPRESSION, Z_DEFLATED, shape.window_bits, shape.mem_level,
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

// Each state is made on its first use in a thread, so a thread that only ever
// sees small inputs never pays for the big one.
Deflater& ThreadDeflater(DeflaterState state) {
  if (state == DeflaterState::kSmall) {
    thread_local Deflater small(kSmallShape);
    return small;
  }
  thread_local Deflater big(kBigShape);
  return big;
}

}  // namespace

namespace internal {

DeflaterState DeflaterStateFor(size_t input_size) {
  return input_size <= kSmallDeflaterMaxInput ? DeflaterState::kSmall : DeflaterState::kBig;
}

Result<std::string> GzipCompressWith(DeflaterState state, std::string_view bytes) {
  Result<z_stream*> fresh = ThreadDeflater(state).Fresh();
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

}  // namespace internal

Result<std::string> GzipCompress(std::string_view bytes) {
  return internal::GzipCompressWith(internal::DeflaterStateFor(bytes.size()), bytes);
}

}  // namespace sorrel::base::util
