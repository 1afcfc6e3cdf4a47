#include "encoding/yaml/testing/read_pyyaml.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "encoding/json/json_parse.hpp"

namespace sorrel::encoding::testing {
namespace {

// Loads standard input with the pure-Python safe loader (not the libyaml
// binding) and writes the tree as JSON, refusing what JSON would change:
// keys that are not texts, and values of other kinds.
constexpr const char* kScript = R"PY(
import json, sys, yaml
def check(v, at):
    if isinstance(v, dict):
        for k, x in v.items():
            if not isinstance(k, str):
                sys.exit("key %r at %s reads as %s" % (k, at, type(k).__name__))
            check(x, at + "." + k)
    elif isinstance(v, list):
        for i, x in enumerate(v):
            check(x, "%s.%d" % (at, i))
    elif v is not None and not isinstance(v, (str, bool, int, float)):
        sys.exit("value at %s reads as %s" % (at, type(v).__name__))
doc = yaml.load(sys.stdin.buffer.read().decode("utf-8"), Loader=yaml.SafeLoader)
check(doc, "$")
sys.stdout.write(json.dumps(doc, allow_nan=False))
)PY";

// Debian's interpreter, which Debian's python3-yaml serves (scripts/install-deps
// installs it); another python3 on the PATH may lack the module or differ.
constexpr const char* kPython = "/usr/bin/python3";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scratch file removed on destruction.
struct Scratch {
  std::string path;
  Scratch() {
    char name[] = "/tmp/sorrel-pyyaml-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~Scratch() { std::remove(path.c_str()); }
};

}  // namespace

bool PyYAMLAvailable() {
  static const bool available =
      std::system((std::string(kPython) + " -c 'import yaml' >/dev/null 2>&1").c_str()) == 0;
  return available;
}

Result<Tree> ReadWithPyYAML(std::string_view yaml) {
  Scratch script, in, out, err;
  std::ofstream(script.path, std::ios::binary) << kScript;
  std::ofstream(in.path, std::ios::binary) << yaml;
  const std::string command = std::string(kPython) + " " + script.path + " <" + in.path + " >" + out.path +
                              " 2>" + err.path;
  if (std::system(command.c_str()) != 0) return Error("PyYAML: " + Slurp(err.path));
  Result<Tree> tree = ParseJSON(Slurp(out.path));
  if (!tree) return Error("PyYAML's JSON: " + tree.error().text);
  return tree;
}

}  // namespace sorrel::encoding::testing
