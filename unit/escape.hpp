// EscapePath: a file-system path written as a systemd unit name, the way the
// unit that mounts a filesystem (or enables a swap device) is named after it.
//
//   EscapePath("/var/lib/data")            == "var-lib-data"   // var-lib-data.mount
//   EscapePath("/")                        == "-"              // -.mount
//   EscapePath("/dev/disk/by-label/data")  == "dev-disk-by\\x2dlabel-data"
//
// Slashes at either end vanish and every inner run of them becomes one "-";
// ASCII letters and digits, ":", "_" and "." stay (a leading "." does not);
// every other byte becomes "\x" and its value in lower-case hex.
#pragma once

#include <string>
#include <string_view>

namespace sorrel::unit {

std::string EscapePath(std::string_view path);

}  // namespace sorrel::unit
