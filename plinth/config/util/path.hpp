// Lexical path handling for the paths a Plinth config names on the target
// machine: simplification, joining, depth, and the path checks.
//
// Everything here works on the text alone; nothing touches the file system.
//
//   SimplifyPath("/a/./b//c/")  == "/a/b/c"
//   SimplifyPath("/../x")       == "/x"
//   SimplifyPath("a/../..")     == ".."
//   JoinPath("files", "/etc/x") == "files/etc/x"
//   PathDepth("/etc/x/")        == 2
//   validatePath("/etc/")       -> Error("path is not fully simplified")
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace sorrel::plinth::util {

// The lexical simplification: runs of "/" become one, "." elements go, each
// ".." removes itself and the element before it (a rooted path drops leading
// ".." elements, a relative one keeps them), no trailing "/" except for "/"
// itself, and an empty result is ".". Linear in the length of the path.
std::string SimplifyPath(std::string_view path);

// `a` and `b` joined by "/" and simplified. An empty part is ignored, so the
// join of two empty parts is the empty text. `b` is appended even when it is
// absolute: JoinPath("d", "/x") is "d/x".
std::string JoinPath(std::string_view a, std::string_view b);

// How many times the parent directory must be taken from the simplified path
// to reach "/": "/" is 0, "/etc" 1, "/a/./b//c/" 3. A relative path counts
// its elements the same way ("a/b" is 2, "." is 0), so that the answer is
// always finite even though only absolute paths pass the path check.
int PathDepth(std::string_view path);

// "path not specified" for an empty text, "path not absolute" when it does not
// begin with "/", "path is not fully simplified" when it differs from its
// simplification.
Status validatePath(std::string_view path);
// No error when absent or empty; otherwise `validatePath`.
Status validatePathNilOK(std::optional<std::string_view> path);

}  // namespace sorrel::plinth::util
