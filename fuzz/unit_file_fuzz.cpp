// Feeds arbitrary bytes to the unit-file parser and the unit-name escaping:
// every input must end in options or one error, never a crash, a hang or a
// sanitizer report, and what comes out must have the shape the unit checks
// rely on. A broken shape aborts, so the fuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plinth/config/shared/validations/unit.hpp"
#include "unit/escape.hpp"
#include "unit/unit_file.hpp"

namespace {

bool Trimmed(std::string_view s) { return sorrel::unit::TrimSpace(s).size() == s.size(); }

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  sorrel::unit::DeserializeResult result = sorrel::unit::Deserialize(text);
  Check(!result.error || result.options.empty());
  for (const sorrel::unit::UnitOption& option : result.options) {
    Check(option.Section.find(']') == std::string::npos);
    Check(Trimmed(option.Name) && option.Name.find_first_of("\r\n=") == std::string::npos);
    std::string_view value = option.Value;
    if (value.ends_with('\n')) value.remove_suffix(1);
    Check(Trimmed(value));
  }

  // The checks built on the parser agree with it.
  auto content = sorrel::plinth::validations::validateUnitContent(std::string(text));
  Check(content.ok() == !result.error);
  if (content.ok()) {
    (void)sorrel::plinth::validations::ValidateInstallSection("fuzz.service", true, text.empty(),
                                                              content->empty() ? nullptr : &*content);
  }

  const std::string name = sorrel::unit::EscapePath(text);
  Check(!name.empty() && name.find('/') == std::string::npos);
  return 0;
}
