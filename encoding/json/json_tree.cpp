#include "encoding/json/json_tree.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "encoding/json/json_walk.hpp"

namespace sorrel::encoding {
namespace {

class TreeSink {
 public:
  void Null() { b_.Null(); }
  void Bool(bool v) { b_.Bool(v); }
  void Int(int64_t n) { b_.Integer(n); }
  void Text(std::string_view s) { b_.ValidText(s); }
  void Open(char c) { b_.Open(c == '{' ? Value::Kind::kObject : Value::Kind::kArray); }
  void Next(size_t) {}
  // Most keys are the schema's own texts, each at one address and met over
  // and over: each is stored and examined once, and its later nodes share
  // the bytes.
  void Key(std::string_view key) {
    Slot& slot = keys_[(reinterpret_cast<uintptr_t>(key.data()) >> 3) % keys_.size()];
    if (slot.data == key.data() && slot.size == key.size()) {
      b_.TextAt(slot.offset, slot.stored, slot.facts);
      return;
    }
    const size_t offset = b_.bytes().size();
    b_.ValidText(key);
    const std::string_view stored = std::string_view(b_.bytes()).substr(offset);
    slot = Slot{key.data(), key.size(), offset, stored.size(), FactsOf(stored)};
  }
  void Close(char, size_t) { b_.Close(); }

  Result<Tree> Finish() && {
    if (b_.too_large()) return Error("value of more than 4 GiB of texts");
    return std::move(b_).Finish();
  }

 private:
  struct Slot {
    const char* data = nullptr;
    size_t size = 0;
    size_t offset = 0, stored = 0;
    uint8_t facts = 0;
  };

  TreeBuilder b_;
  std::array<Slot, 64> keys_{};
};

}  // namespace

Result<Tree> JSONTree(record::ConstValueRef value) {
  TreeSink sink;
  WalkJSON(sink, *value.type, value.ptr);
  return std::move(sink).Finish();
}

}  // namespace sorrel::encoding
