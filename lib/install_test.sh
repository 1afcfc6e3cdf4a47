#!/usr/bin/env bash
# Installs libsorrel from a build tree into a temporary prefix, component by
# component, and builds examples/library against the installed files four
# ways (CMake package shared and static, pkg-config shared and static). Each
# consumer must translate documents exactly as the program does, the run
# examples/library/README.md shows among them; the shared library must carry
# its soname and export only the API.
#
#   install_test.sh <build dir> <source dir> <sorrel binary> <version> [<cmake generator>]
set -euo pipefail

if [[ $# -lt 4 ]]; then
  echo "usage: $0 <build dir> <source dir> <sorrel binary> <version> [<cmake generator>]" >&2
  exit 2
fi
build=$(realpath "$1")
src=$(realpath "$2")
sorrel=$(realpath "$3")
version=$4
soversion=${version%.*}
generator=${5:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"

fail() {
  echo "install test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" --component library --strip >/dev/null
# The runtime alone: the versioned library and its soname link, nothing to
# build against.
runtime=$(cd "$prefix" && find . -type f -o -type l | sort)
libdir=$(dirname "$(cd "$prefix" && find . -name 'libsorrel.so.*.*.*' | head -1)")
[[ -n "$libdir" && "$libdir" != . ]] || fail "no libsorrel.so.N.N.N in the library component"
want_runtime=$(printf '%s\n' "$libdir/libsorrel.so.$soversion" "$libdir/libsorrel.so.$version")
[[ "$runtime" == "$want_runtime" ]] || fail "the library component installs:
$runtime
expected:
$want_runtime"

cmake --install "$build" --prefix "$prefix" --component dev --strip >/dev/null
libdir="$prefix/${libdir#./}"
for f in include/sorrel/sorrel.hpp; do
  [[ -f "$prefix/$f" ]] || fail "$f not installed"
done
for f in libsorrel.a libsorrel.so pkgconfig/sorrel.pc cmake/Sorrel/SorrelConfig.cmake \
  cmake/Sorrel/SorrelConfigVersion.cmake cmake/Sorrel/SorrelTargets.cmake; do
  [[ -e "$libdir/$f" ]] || fail "$f not installed in $libdir"
done

# Relocatable: no installed text (the package files, sorrel.pc, the header)
# names the build or source tree or the prefix it was installed into, and
# the library has no run path. (Debug information may name the sources.)
if grep -rlIF -e "$build" -e "$src" -e "$prefix" "$prefix" >"$tmp/absolute"; then
  fail "installed files with absolute paths: $(cat "$tmp/absolute")"
fi

so="$libdir/libsorrel.so.$version"
soname=$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ "$soname" == "libsorrel.so.$soversion" ]] || fail "soname is '$soname'"
if readelf -d "$so" | grep -E '\((RPATH|RUNPATH)\)'; then
  fail "libsorrel.so has a run path"
fi
exported=$(nm -D --defined-only "$so" | c++filt | sed 's/^[0-9a-f]* [A-Za-z] //' | sort)
want_exported=$(sort <<'LIST'
sorrel::CheckPlinth(std::basic_string_view<char, std::char_traits<char> >, sorrel::Options const&)
sorrel::Finding::String[abi:cxx11]() const
sorrel::Translate(std::basic_string_view<char, std::char_traits<char> >, sorrel::Options const&)
sorrel::Translation::Report[abi:cxx11]() const
sorrel::Version()
LIST
)
[[ "$exported" == "$want_exported" ]] || fail "libsorrel.so exports:
$exported"

# Moved after installing, to show that nothing depends on where it was put.
mv "$prefix" "$tmp/moved"
prefix="$tmp/moved"
libdir="$prefix/${libdir#"$tmp/prefix/"}"

gen=()
[[ -n "$generator" ]] && gen=(-G "$generator")
consumers=()
for static in OFF ON; do
  out="$tmp/cmake-$static"
  cmake -S "$src/examples/library" -B "$out" "${gen[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
    -DSORREL_STATIC=$static >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "configuring (static $static)"; }
  cmake --build "$out" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "building (static $static)"; }
  consumers+=("$out/translate")
done
export PKG_CONFIG_PATH="$libdir/pkgconfig"
cxx=${CXX:-c++}
# shellcheck disable=SC2046 # pkg-config's words are meant to split
"$cxx" -std=c++20 "$src/examples/library/translate.cpp" $(pkg-config --cflags --libs sorrel) \
  -o "$tmp/pc-shared"
# shellcheck disable=SC2046
"$cxx" -std=c++20 "$src/examples/library/translate.cpp" $(pkg-config --cflags sorrel) \
  -Wl,-Bstatic $(pkg-config --static --libs sorrel) -Wl,-Bdynamic -o "$tmp/pc-static"
consumers+=("$tmp/pc-shared" "$tmp/pc-static")

# The shared consumers load the installed library (the CMake build through
# its run path, the plain one through LD_LIBRARY_PATH); the static ones none.
for c in "${consumers[@]}"; do
  needs=$(readelf -d "$c" | grep -c 'NEEDED.*libsorrel' || true)
  case "$c" in
    *-ON/translate | *pc-static) [[ "$needs" == 0 ]] || fail "$c loads libsorrel.so" ;;
    *) [[ "$needs" == 1 ]] || fail "$c does not load libsorrel.so" ;;
  esac
done

# A success with a files directory, a failure, and the cluster variant.
cases=("$src/tests/cases/skua-data-urls|-p -d files" "$src/tests/cases/skua-source-checks|"
  "$src/tests/cases/albatross-minimal|")
for entry in "${cases[@]}"; do
  dir=${entry%%|*}
  read -ra args <<<"${entry#*|}"
  (cd "$dir" && "$sorrel" "${args[@]}" stdin >"$tmp/want.out" 2>"$tmp/want.err") && want=0 || want=$?
  for c in "${consumers[@]}"; do
    (cd "$dir" && LD_LIBRARY_PATH="$libdir" "$c" "${args[@]}" stdin >"$tmp/got.out" 2>"$tmp/got.err") &&
      got=0 || got=$?
    [[ "$got" == "$want" ]] || fail "$c on $(basename "$dir"): exit $got, sorrel $want"
    cmp -s "$tmp/want.out" "$tmp/got.out" || fail "$c on $(basename "$dir"): stdout differs from sorrel's"
    cmp -s "$tmp/want.err" "$tmp/got.err" || fail "$c on $(basename "$dir"): stderr differs from sorrel's"
  done
done
# The run examples/library/README.md shows, from the top of the source tree,
# with the consumer its CMake build makes.
readme_args=$(sed -n 's|^/tmp/translate/translate ||p' "$src/examples/library/README.md")
[[ -n "$readme_args" ]] || fail "examples/library/README.md shows no run of /tmp/translate/translate"
read -ra args <<<"$readme_args"
(cd "$src" && "$tmp/cmake-OFF/translate" "${args[@]}" >"$tmp/got.out" 2>"$tmp/got.err") ||
  fail "translate ${args[*]}, as examples/library/README.md shows it, fails: $(cat "$tmp/got.err")"
(cd "$src" && "$sorrel" "${args[@]}" 2>/dev/null) | cmp -s - "$tmp/got.out" ||
  fail "translate ${args[*]} writes other output than sorrel"
echo "install test: ok (${#consumers[@]} consumers)"
