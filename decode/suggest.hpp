// What an unknown key most likely was, for the decoder's strict-mode error
// and for the note beside an unused-key warning:
//
//   "did you mean \"mode\"?"   the nearest key of the record it is written in
//   "known from skua 1.1.0"    the key of the same record in a newer version
//   ""                         nothing close enough to offer
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "decode/decode.hpp"
#include "record/record.hpp"

namespace sorrel::decode {

// `record` is the record the key is written in, `tag` the tag its keys are
// read by, and `fields` the keys of the fields that lead from the root to
// that record (list items left out); `newer` the variant's newer versions,
// oldest first.
std::string SuggestKey(const record::RecordDesc& record, std::string_view tag, std::string_view key,
                       std::span<const std::string_view> fields,
                       std::span<const OtherVersion> newer);

// The record reached from `root` through the fields keyed (for `tag`)
// `fields`, list items and optionals passed through; null where there is
// no such field or what it holds is no record.
const record::RecordDesc* RecordAt(const record::TypeDesc& root, std::string_view tag,
                                   std::span<const std::string_view> fields);

}  // namespace sorrel::decode
