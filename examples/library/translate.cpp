// A program that translates a Sorrel config through libsorrel, as the
// `sorrel` program does:
//
//   translate [-p] [-s] [-r] [-d DIR] FILE
//
// Findings go to standard error, the result to standard output; the exit
// status is 0, or 1 when the translation (or reading FILE) failed, 2 for a
// wrong command line.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sorrel/sorrel.hpp>
#include <string>

int main(int argc, char** argv) {
  auto usage = [&] {
    std::cerr << "usage: " << argv[0] << " [-p] [-s] [-r] [-d DIR] FILE\n";
    return 2;
  };
  sorrel::Options options;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-p") {
      options.pretty = true;
    } else if (arg == "-s") {
      options.strict = true;
    } else if (arg == "-r") {
      options.raw = true;
    } else if (arg == "-d" && i + 1 < argc) {
      options.files_dir = argv[++i];
    } else if (!path && !arg.starts_with("-")) {
      path = argv[i];
    } else {
      return usage();
    }
  }
  if (!path) return usage();

  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (!in.is_open() || in.bad()) {
    std::cerr << "failed to read " << path << "\n";
    return 1;
  }

  sorrel::Translation t = sorrel::Translate(bytes, options);
  std::cerr << t.Report();
  if (!t.ok()) {
    std::cerr << "Error translating config: " << t.error << "\n";
    return 1;
  }
  std::cout << t.output;
  return std::cout.flush() ? 0 : 1;
}
