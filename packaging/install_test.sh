#!/usr/bin/env bash
# `make install` and `make uninstall` into a DESTDIR: everything lands in its
# usual place under the prefix, the installed program runs, and uninstalling
# removes every installed file and Sorrel's own directories while leaving
# other packages' files and the shared directories alone.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/usr/local
root="$stage$prefix"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# What was there before, and must still be there after.
mkdir -p "$root/share/man/man1" "$root/share/man/man5" "$root/bin"
echo other >"$root/share/man/man1/other.1"
echo other >"$root/share/man/man5/other.5"

# As make install does it: stripped (the archive by the rule in lib/).
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" --strip >/dev/null

libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
expected=(
  bin/sorrel
  share/man/man1/sorrel.1
  share/man/man5/sorrel-config.5
  share/bash-completion/completions/sorrel
  share/zsh/site-functions/_sorrel
  share/fish/vendor_completions.d/sorrel.fish
  bin/sorrel-check
  share/man/man1/sorrel-check.1
  share/bash-completion/completions/sorrel-check
  share/zsh/site-functions/_sorrel-check
  share/fish/vendor_completions.d/sorrel-check.fish
  share/sorrel/schemas/sorrel.json
  share/sorrel/schemas/skua-1.5.0-experimental.json
  share/sorrel/schemas/albatross-4.8.0.json
  include/sorrel/sorrel.hpp
  "$libdir/libsorrel.a"
  "$libdir/libsorrel.so"
  "$libdir/pkgconfig/sorrel.pc"
  "$libdir/cmake/Sorrel/SorrelConfig.cmake"
)
for f in "${expected[@]}"; do
  [[ -e "$root/$f" ]] || fail "make install did not install $prefix/$f"
done
[[ -x "$root/bin/sorrel" ]] || fail "the installed program is not executable"
[[ -x "$root/bin/sorrel-check" ]] || fail "the installed sorrel-check is not executable"
for f in bin/sorrel bin/sorrel-check "$libdir/libsorrel.a" "$libdir/libsorrel.so"; do
  if objdump -h "$root/$f" | grep -q '\.debug_info'; then fail "$f was installed with its debug information"; fi
done

version=$("$root/bin/sorrel" --version)
[[ "$version" == "$("$build/sorrel" --version)" ]] || fail "installed program says $version"
"$root/bin/sorrel" --files-dir "$src/examples" "$src/examples/skua-web-server.yaml" >"$stage/out.json" \
  || fail "the installed program failed on the example"
"$build/sorrel" --files-dir "$src/examples" "$src/examples/skua-web-server.yaml" \
  | cmp -s - "$stage/out.json" || fail "the installed program writes other output than the build's"
"$root/bin/sorrel-check" --files-dir "$src/examples" "$src/examples/skua-web-server.yaml" 2>"$stage/summary" \
  || fail "the installed sorrel-check failed on the example: $(cat "$stage/summary")"

# No installed file may point back into the build or source tree.
if grep -rlF -e "$build" -e "$src" "$root" --exclude=sorrel --exclude=sorrel-check --exclude='*.a' --exclude='*.so*' >"$stage/leaks"; then
  fail "installed files name the build or source tree: $(tr '\n' ' ' <"$stage/leaks")"
fi

DESTDIR="$stage" "$src/packaging/uninstall" "$build" "$prefix" >/dev/null
left=$(cd "$stage" && find . \( -type f -o -type l \) ! -name other.1 ! -name other.5 ! -name out.json ! -name summary ! -name leaks)
[[ -z "$left" ]] || fail "make uninstall left: $left"
[[ -f "$root/share/man/man1/other.1" && -f "$root/share/man/man5/other.5" ]] \
  || fail "make uninstall removed another package's file"
[[ -d "$root/bin" ]] || fail "make uninstall removed the shared bin directory"
[[ ! -e "$root/include/sorrel" ]] || fail "make uninstall left include/sorrel"
[[ ! -e "$root/share/sorrel" ]] || fail "make uninstall left share/sorrel"
[[ ! -e "$root/$libdir/cmake/Sorrel" ]] || fail "make uninstall left $libdir/cmake/Sorrel"

# A second uninstall finds nothing to do and still succeeds.
DESTDIR="$stage" "$src/packaging/uninstall" "$build" "$prefix" | grep -q '^uninstall: 0 files removed$' \
  || fail "a second uninstall did not report 0 files"
echo "install and uninstall under $prefix: ${#expected[@]} files checked"
