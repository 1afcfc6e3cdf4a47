// WriteJSON serialises any record (or any value of a record field kind) as
// JSON, compact or indented by two spaces:
//
//   plinth::v3_4_experimental::Config cfg;
//   cfg.Plinth.Version = "3.4.0-experimental";
//   WriteJSON(cfg, false);  // {"plinth":{"version":"3.4.0-experimental"}}
//   WriteJSON(cfg, true);   // "{\n  \"plinth\": {\n    \"version\": ...\n  }\n}"
//
// Members follow the declaration order of the record's fields, with the
// fields of embedded records in their place; fields without a JSON key are
// never written, and omit-empty fields are left out when
// record::IsZeroForOmission holds. Without omit-empty, an absent optional or
// list is written as null. Map keys come in byte order, texts are escaped by
// AppendJSONString, so any bytes give valid JSON. Neither form ends with a
// newline.
#pragma once

#include <string>
#include <type_traits>

#include "record/record.hpp"

namespace sorrel::encoding {

// Appends the JSON of `value` to `out`.
void AppendJSON(std::string& out, record::ConstValueRef value, bool pretty);

std::string WriteJSON(record::ConstValueRef value, bool pretty);

template <typename T>
requires(!std::is_convertible_v<T, record::ConstValueRef>) std::string
    WriteJSON(const T& value, bool pretty) {
  return WriteJSON(record::Ref(value), pretty);
}

}  // namespace sorrel::encoding
