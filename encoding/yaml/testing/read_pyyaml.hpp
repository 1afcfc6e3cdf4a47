// Test help: YAML read back by a second reader, independent of libyaml: the
// pure-Python safe loader of PyYAML, a YAML 1.1 reader, run in a child
// process whose result comes back as JSON.
//
//   Result<Tree> t = ReadWithPyYAML("kind: MachineConfig\nsize: 1e+06\n");
//   t->root().Find("size")->text();  // "1e+06": a text to a YAML 1.1 reader
//
// What the loader resolves to anything but a text, number, boolean, null,
// list or mapping with text keys (a timestamp, a key read as a number, ...)
// is an error, so that a test sees it. PyYAMLAvailable tells whether the
// reader can run here (Debian's python3 with its yaml module).
#pragma once

#include <string>
#include <string_view>

#include "encoding/value/value.hpp"
#include "support/error.hpp"

namespace sorrel::encoding::testing {

bool PyYAMLAvailable();
Result<Tree> ReadWithPyYAML(std::string_view yaml);

}  // namespace sorrel::encoding::testing
