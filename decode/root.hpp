// Reading a whole document into a fresh value of a root record kind, as
// every reader of a whole document does first (the translation pipeline,
// the check of a Plinth config): decode it, and place the warnings about
// the keys the decoding passed over at their lines and columns.
//
//   Result<DecodedRoot> read = DecodeRoot(doc, *record::TypeOf<Config>(), {.strict = strict});
//   if (!read) return read.error();      // not readable as a Config
//   read->unused;                        // "Unused key K" warnings, placed
//   read->ref();                         // the Config, to walk
#pragma once

#include <memory>

#include "context/report/report.hpp"
#include "context/yaml/document.hpp"
#include "decode/decode.hpp"
#include "record/record.hpp"
#include "support/error.hpp"

namespace sorrel::decode {

struct DecodedRoot {
  std::unique_ptr<void, void (*)(void*)> value;
  const record::TypeDesc* type;
  context::Report unused;

  record::ConstValueRef ref() const { return {type, value.get()}; }
};

// `options.unused` is the call's own: the warnings land in `unused`.
Result<DecodedRoot> DecodeRoot(const context::yaml::Document& doc, const record::TypeDesc& root,
                               DecodeOptions options);

}  // namespace sorrel::decode
