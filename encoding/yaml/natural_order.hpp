// The order in which the YAML writer lays out the keys of a mapping: natural
// order, where runs of digits count by their value and letters come by code
// point.
//
//   NaturalKeyLess("a2", "a10")   // true: 2 < 10
//   NaturalKeyLess("a_", "ab")    // true: a non-letter before a letter
//   NaturalKeyLess("1b", "1_")    // true: right after a digit, a letter first
//
// Keys are compared character by character (code points; a byte that is not
// valid UTF-8 counts as U+FFFD), from the first place where they differ:
//   - two letters: by code point;
//   - a letter and a non-letter: the letter sorts after, except right after a
//     digit (the characters before this place are equal), where it sorts before;
//   - two non-letters: the digit runs through this place are compared by
//     value, counting the digits just before it that both keys share (so
//     "a9" < "a10" and "19" < "100"); where one key has no digit here, its run
//     ends before this place ("1-" < "10", "a_" < "a1"); runs of equal value
//     put the shorter first ("1" < "01"), and then the code points here decide.
// A key that is a prefix of the other sorts first. Letters and decimal digits
// are those of Unicode (digits of any script count by their value). Keys made
// only of ASCII letters therefore come out in plain byte order.
#pragma once

#include <string>
#include <string_view>

namespace sorrel::encoding {

bool NaturalKeyLess(std::string_view a, std::string_view b);

// The same order on keys already decoded to code points, for callers that sort
// many keys and decode each once.
bool NaturalKeyLess(std::u32string_view a, std::u32string_view b);
std::u32string DecodeKey(std::string_view key);

}  // namespace sorrel::encoding
