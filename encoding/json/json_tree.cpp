#include "encoding/json/json_tree.hpp"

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
  void Key(std::string_view key) { b_.ValidText(key); }
  void Close(char, size_t) { b_.Close(); }

  Tree Finish() && { return std::move(b_).Finish(); }

 private:
  TreeBuilder b_;
};

}  // namespace

Tree JSONTree(record::ConstValueRef value) {
  TreeSink sink;
  WalkJSON(sink, *value.type, value.ptr);
  return std::move(sink).Finish();
}

}  // namespace sorrel::encoding
