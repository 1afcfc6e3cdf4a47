// Any Plinth config of any spec version, built from the fuzzer's bytes through
// the record layer, is checked (duplicates and every record check) and
// written as JSON without a crash or undefined behaviour, and the JSON reads
// back. The bytes choose presence, list lengths, integers and texts; texts
// come from a small set of telling values (paths, URLs, formats, levels) or
// are raw bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "context/validate/validate.hpp"
#include "encoding/json/json_parse.hpp"
#include "encoding/json/json_write.hpp"
#include "plinth/config/v3_0/types/config.hpp"

namespace {

using sorrel::record::TypeDesc;
using sorrel::record::TypeKind;

class Filler {
 public:
  Filler(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  void Fill(const TypeDesc& t, void* p, int depth) {
    switch (t.kind) {
      case TypeKind::Bool:
        *static_cast<bool*>(p) = Byte() & 1;
        break;
      case TypeKind::Int:
        *static_cast<int64_t*>(p) = Int();
        break;
      case TypeKind::String:
        *t.text(p) = Text();
        break;
      case TypeKind::Optional:
        if (Byte() & 1) {
          sorrel::record::OptionalStore(t, p, [&](sorrel::record::ValueRef content) { Fill(t.Elem(), content.ptr, depth); });
        }
        break;
      case TypeKind::List: {
        size_t n = depth > 6 ? 0 : Byte() % 4;
        t.list_resize(p, n);
        if (n == 0 && (Byte() & 1)) t.list_set_present(p, true);
        for (size_t i = 0; i < n; ++i) Fill(t.Elem(), t.list_at(p, i), depth + 1);
        break;
      }
      case TypeKind::Record:
        for (const auto& f : sorrel::record::GetFields(t.Record())) {
          // Most fields stay at their zero value, as in real configs.
          if (Byte() % 3 == 0) Fill(f.field->Type(), f.Get(p), depth + 1);
        }
        break;
      case TypeKind::Map:
        break;
    }
  }

 private:
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  int64_t Int() {
    static const int64_t kValues[] = {0,    1,    2,  10,        11,        100,
                                      4095, 4096, -1, INT64_MAX, INT64_MIN, INT64_MAX - 1};
    uint8_t b = Byte();
    if (b < 200) return kValues[b % (sizeof kValues / sizeof kValues[0])];
    int64_t v = 0;
    for (int i = 0; i < 8; ++i) v = static_cast<int64_t>(static_cast<uint64_t>(v) << 8 | Byte());
    return v;
  }

  std::string Text() {
    static const char* const kValues[] = {
        "",
        "/",
        "/a",
        "/a/b",
        "/a/",
        "a/b",
        "/dev/sda",
        "/dev/../x",
        "https://e.com/x",
        "http://p:3128",
        "s3://b/k?versionId=",
        "gs://b/o",
        "data:,x",
        "data:;base64,%zz",
        "tftp://h/f",
        "ftp://x",
        "https:foo%zz",
        "xfs",
        "ext4",
        "none",
        "swap",
        "vfat",
        "btrfs",
        "raid0",
        "raid1",
        "stripe",
        "linear",
        "tang",
        "tpm2",
        "sss",
        "gzip",
        "sha512-abc",
        "sha256-0000000000000000000000000000000000000000000000000000000000000000",
        "a.service",
        "a.conf",
        "[Unit]\nDescription=x\n",
        "[Install]\nWantedBy=x\n",
        "[Service]\nExecStart=a \\\n b",
        "[Unit",
        "label:with:colon",
        "0FC63DAF-8483-4772-8E79-3D69D8477DE4",
        "3.4.0-experimental",
        "3.4.0",
        "3.2.0"};
    uint8_t b = Byte();
    if (b < 230) return kValues[b % (sizeof kValues / sizeof kValues[0])];
    size_t n = Byte();
    std::string s;
    for (size_t i = 0; i < n && pos_ < size_; ++i) s.push_back(static_cast<char>(Byte()));
    return s;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// One version's config from the bytes, checked and written.
template <typename Config>
void Run(const uint8_t* data, size_t size, const sorrel::plinth::util::Rules& rules) {
  Config config;
  Filler(data, size).Fill(*sorrel::record::TypeOf<Config>(), &config, 0);
  auto report = sorrel::context::ValidateWith(config, "json", sorrel::context::ValidateDups);
  report.Merge(
      sorrel::context::ValidateWith(config, "json", sorrel::context::DefaultValidatorFor(rules)));
  (void)report.String();
  for (bool pretty : {false, true}) {
    std::string json = sorrel::encoding::WriteJSON(config, pretty);
    if (!sorrel::encoding::ParseJSON(std::move(json))) __builtin_trap();  // the writer wrote invalid JSON
  }
}

}  // namespace

// The first byte picks the spec version.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace p = sorrel::plinth;
  if (size == 0) return 0;
  switch (data[0] % 5) {
    case 0:
      Run<p::v3_4_experimental::Config>(data + 1, size - 1,
                                        p::v3_4_experimental::ValidationRules());
      break;
    case 1:
      Run<p::v3_3::Config>(data + 1, size - 1, p::v3_3::ValidationRules());
      break;
    case 2:
      Run<p::v3_2::Config>(data + 1, size - 1, p::v3_2::ValidationRules());
      break;
    case 3:
      Run<p::v3_1::Config>(data + 1, size - 1, p::v3_1::ValidationRules());
      break;
    default:
      Run<p::v3_0::Config>(data + 1, size - 1, p::v3_0::ValidationRules());
      break;
  }
  return 0;
}
