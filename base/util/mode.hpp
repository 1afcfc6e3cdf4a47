// The warning for a file or directory mode written in decimal where octal was
// meant: `mode: 644` is the mode 0o1204, which nobody wants, while 0o644 is a
// common one.
//
//   CheckForDecimalMode(644, false)   // ErrModeLooksDecimal
//   CheckForDecimalMode(0644, false)  // ok: already octal
//   CheckForDecimalMode(744, false)   // ok: 0o744 is not a typical mode either
#pragma once

#include <cstdint>

#include "support/error.hpp"

namespace sorrel::base::util {

// ErrModeLooksDecimal when `mode`, read as decimal digits, spells a typical
// octal mode and is not a typical mode itself; nothing otherwise.
Status CheckForDecimalMode(int64_t mode, bool directory);

// Whether `mode` (its low twelve bits) is a permission set people actually
// use for a file, or for a directory when `directory` is true: each wider
// class (group, then owner) has at least the rights of the narrower one,
// nothing is writable or executable without being readable, and the special
// bits only appear where they mean something.
bool isTypicalMode(int64_t mode, bool directory);

}  // namespace sorrel::base::util
