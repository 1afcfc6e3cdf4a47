/*
 * Decodes into a newly created value, collecting unused-key warnings that are given their
 * positions only once decoding has succeeded.
 */
#include "decode/root.hpp"

#include <optional>
#include <utility>

#include "context/tree/tree.hpp"

namespace sorrel::decode {

Result<DecodedRoot> DecodeRoot(const context::yaml::Document& doc, const record::TypeDesc& root,
                               DecodeOptions options) {
  DecodedRoot read{{root.create(), root.destroy}, &root, {}};
  options.unused = &read.unused.Entries;
  // On an error, `read` goes out of scope and frees the value through root.destroy.
  if (Status err = DecodeInto(doc, record::ValueRef{&root, read.value.get()}, options)) return *err;
  context::Correlate(read.unused, context::TreeOf(doc));
  return read;
}

}  // namespace sorrel::decode
