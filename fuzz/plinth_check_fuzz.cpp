// Any bytes checked as a Plinth config end in a report or an error value:
// never a crash, a hang or unbounded growth. Every finding of a config that
// was read is placed in the document, and an error says what it is.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plinth/config/check/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  for (bool strict : {false, true}) {
    auto r = sorrel::plinth::check::Check(json, {.strict = strict});
    if (!r) {
      if (r.error().text.empty()) __builtin_trap();
      continue;
    }
    for (const auto& e : r->Entries) {
      if (!e.marker.StartP || e.marker.StartP->Line < 1) __builtin_trap();  // a finding off the document
    }
    (void)r->String();
  }
  return 0;
}
