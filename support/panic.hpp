// Stops the program on an internal invariant failure: a schema or registration
// defect, never bad user input. Writes "panic: " and the message to standard
// error and exits with status 2.
#pragma once

#include <string_view>

namespace sorrel {

[[noreturn]] void Panic(std::string_view message);

}  // namespace sorrel
