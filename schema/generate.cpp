// sorrel_schemas OUTPUT-DIR: writes the editor schemas of this build's
// versions into OUTPUT-DIR, <variant>-<version>.json for each and
// sorrel.json for all of them. The build runs it; the files depend on
// nothing but the sources.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "schema/json_schema.hpp"
#include "schema/model.hpp"

namespace {

bool Write(const std::string& dir, const std::string& name, std::string_view text) {
  const std::string path = dir + "/" + name;
  // Written beside the target and renamed, so that an interrupted build
  // leaves no half file that looks up to date.
  const std::string partial = path + ".partial";
  std::FILE* f = std::fopen(partial.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f != nullptr) ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(partial.c_str(), path.c_str()) == 0;
  if (!ok)
    std::fprintf(stderr, "sorrel_schemas: writing %s: %s\n", path.c_str(), std::strerror(errno));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sorrel_schemas OUTPUT-DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  namespace schema = sorrel::schema;
  bool ok = true;
  for (const schema::Document& d : schema::Documents()) {
    ok = ok && Write(dir, schema::SchemaFileName(d), schema::JSONSchema(d));
  }
  // Last, as the build's mark that the set is complete.
  ok = ok && Write(dir, "sorrel.json", schema::DispatcherSchema(schema::Documents()));
  return ok ? 0 : 1;
}
