#include "decode/suggest.hpp"

namespace sorrel::decode {

std::string SuggestKey(const record::RecordDesc&, std::string_view, std::string_view,
                       std::span<const std::string_view>, std::span<const OtherVersion>) {
  return {};
}

}  // namespace sorrel::decode
