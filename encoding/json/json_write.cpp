/*
 * Both entry points hand a record walk to a JSONTextWriter that appends to a string; WriteJSON
 * differs in starting from its own buffer of at least 4096 reserved bytes.
 */
#include "encoding/json/json_write.hpp"

#include <algorithm>

#include "encoding/json/json_walk.hpp"

namespace sorrel::encoding {

void AppendJSON(std::string& out, record::ConstValueRef value, bool pretty) {
  JSONTextWriter writer(out, pretty);
  WalkJSON(writer, *value.type, value.ptr);
}

std::string WriteJSON(record::ConstValueRef value, bool pretty, size_t expected) {
  std::string out;
  out.reserve(std::max<size_t>(4096, expected));  // a small config in one go
  AppendJSON(out, value, pretty);
  return out;
}

}  // namespace sorrel::encoding
