// WriteYAML writes a value tree as one YAML document, the form of Sorrel's
// cluster output:
//
//   Result<Tree> t = ParseJSON(R"({"kind": "MachineConfig", "spec": {"fips": true}})");
//   WriteYAML(t->root());  // -> "kind: MachineConfig\nspec:\n  fips: true\n"
//
// Block style with two-space indentation (a list under a key starts at the
// key's column), no line folding, every character written as it is unless
// only an escape can carry it, and neither a "---" start marker nor a "..."
// end marker. Mapping keys come in natural order (natural_order.hpp), a key
// repeated in the tree once with its last value; keys longer than 128 bytes or
// holding a line break are written as explicit keys ("? key").
//
// Scalars:
//   - integers digit for digit, however long (a number written as an integer
//     in the tree, or a double with an integral value below 2^63); other
//     numbers in the shortest form that reads back as the same double, in
//     exponent form from 1e+06 upward and below 0.0001 in magnitude (0.5,
//     1.5e+06, 1.5e-05), and .inf, -.inf, .nan;
//   - texts with a line break as literal blocks: "|" with "2" when the text
//     starts with a space, a tab or a line break (the indentation of its
//     lines then cannot tell it), and "-" for no final line break, none for
//     one, "+" for more;
//   - double-quoted, with escapes: a text a literal block cannot carry (other
//     control characters, CR among them, DEL, C1 controls, U+FEFF, U+FFFE,
//     U+FFFF, and U+0085, U+2028 and U+2029, which YAML 1.1 readers take for
//     line breaks), a text with a line break that ends the document with a
//     line break (the final line breaks of the document may be trimmed
//     without changing what it holds), and a text that cannot stand plain: one a YAML 1.1 or 1.2 reader would
//     take for another kind (null, true, no, 0x1f, 1_000, 1e3, .inf,
//     2001-12-14, ...), or that starts with an indicator, holds ": " or " #",
//     a tab, or leading or trailing spaces;
//   - any other text plain.
// Empty mappings and sequences are {} and []. Nesting is bounded by
// kMaxYAMLDepth, since every level of a block document indents all that lies
// below it. The writer makes one pass into one buffer, with no allocation per
// node.
#pragma once

#include <cstddef>
#include <string>

#include "encoding/value/value.hpp"
#include "support/error.hpp"

namespace sorrel::encoding {

inline constexpr size_t kMaxYAMLDepth = 1000;

// Appends the document to `out`.
Status AppendYAML(std::string& out, Value value);

Result<std::string> WriteYAML(Value value);

// A number that is not an integer, as WriteYAML writes it.
std::string FormatYAMLNumber(double n);

}  // namespace sorrel::encoding
