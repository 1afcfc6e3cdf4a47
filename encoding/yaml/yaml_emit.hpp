// EmitYAML writes a Value tree as one YAML document, the form of Sorrel's
// cluster output:
//
//   EmitYAML(Value(Object{{"kind", "MachineConfig"}, {"spec", Object{{"fips", true}}}}))
//   // -> "kind: MachineConfig\nspec:\n  fips: true\n"
//
// Block style with two-space indentation, no line folding, non-ASCII written
// as it is (characters beyond U+FFFF are escaped, in double quotes), and
// neither a "---" start marker nor a "..." end marker. Mapping keys come in
// natural order (natural_order.hpp). Numbers take the shortest form that reads
// back as the same double, in exponent form from 1e+06 upward and below 0.0001
// in magnitude (420, 0.5, 1e+06, 1.5e-05), and .inf, -.inf, .nan. Texts that a
// YAML 1.1 or 1.2 reader would take for anything but a text (null, true, no,
// 0x1f, 1_000, 2001-12-14, ...) or that cannot stand plain are double-quoted.
// Texts holding line breaks are literal blocks (|, |-, |+) where a block reads
// back the same, and double-quoted elsewhere, including the one text that ends
// the document: the final line breaks of the document may be trimmed without
// changing what it holds. Empty mappings and sequences are {} and [].
// Nesting is bounded by kMaxYAMLDepth, since every level of a block document
// indents all that lies below it.
#pragma once

#include <cstddef>
#include <string>

#include "encoding/value/value.hpp"
#include "support/error.hpp"

namespace sorrel::encoding {

inline constexpr size_t kMaxYAMLDepth = 1000;

Result<std::string> EmitYAML(const Value& value);

// The number as EmitYAML writes it.
std::string FormatYAMLNumber(double n);

}  // namespace sorrel::encoding
