#!/usr/bin/env bash
# The program's hot layout (cmake/HotLayout.cmake):
#  1. a small program linked with the program's own link options but an
#     ordering file that names functions that do not exist, as a stale one
#     does after a rename: the link succeeds quietly, the order of the names
#     that do exist is kept, and the function nothing calls is dropped;
#  2. the program as built: the functions the ordering file lists first sit
#     in that order.
#
#   hot_layout_test.sh CXX PROGRAM ORDER_FILE LINK_OPTION...
set -euo pipefail

cxx=$1 program=$2 order=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$work/order.txt" <<'ORDER'
_Z22sorrel_renamed_long_agov
sorrel_no_such_function
first_reached

then_this
ORDER
options=()
for o in "$@"; do
  case "$o" in
    -Wl,--symbol-ordering-file=*) options+=("-Wl,--symbol-ordering-file=$work/order.txt") ;;
    LINKER:*) options+=("-Wl,${o#LINKER:}") ;;
    *) options+=("$o") ;;
  esac
done
[[ " ${options[*]} " == *" -Wl,--symbol-ordering-file=$work/order.txt "* ]] ||
  fail "the link options hold no ordering file: $*"

# Defined in the opposite order to the ordering file, so that an ignored
# order shows.
cat >"$work/small.cpp" <<'CPP'
extern "C" {
__attribute__((noinline)) int then_this(int x) { return x * 3; }
__attribute__((noinline)) int never_called(int x) { return x - 7; }
__attribute__((noinline)) int first_reached(int x) { return x + 1; }
}
int main(int argc, char**) { return then_this(first_reached(argc)) == 6 ? 0 : 1; }
CPP
"$cxx" -O2 -ffunction-sections -fdata-sections -o "$work/small" "$work/small.cpp" "${options[@]}" \
  >"$work/link.log" 2>&1 || { cat "$work/link.log" >&2; fail "the link with a stale order failed"; }
[[ ! -s "$work/link.log" ]] || { cat "$work/link.log" >&2; fail "the link with a stale order was not quiet"; }
"$work/small" || fail "the small program does not run"
addr() { nm "$1" | awk -v n="$2" '$3 == n { print $1 }'; }
first=$(addr "$work/small" first_reached) then=$(addr "$work/small" then_this)
[[ -n "$first" && -n "$then" ]] || fail "the small program lacks its functions"
[[ $((16#$first)) -lt $((16#$then)) ]] || fail "first_reached ($first) is not before then_this ($then)"
[[ -z "$(addr "$work/small" never_called)" ]] || fail "the function nothing calls was kept"

# The program: the first 50 listed names of its own code (the sorrel
# namespace) that it defines once each appear at rising addresses (names that
# share an address are aliases of one function). Only its own code is built
# with a section for each function; the system archives linked into a static
# program hold several functions in a section, which moves as a whole.
nm --defined-only "$program" | awk '{ print $3, $1 }' | sort -k1,1 >"$work/symbols"
awk 'NR == FNR { n[$1]++; a[$1] = $2; next }
     $1 ~ /6sorrel/ && n[$1] == 1 && !seen[$1]++ { print $1, a[$1]; if (++k == 50) exit }' \
  "$work/symbols" "$order" >"$work/listed"
[[ $(wc -l <"$work/listed") -eq 50 ]] || fail "fewer than 50 names of $order are in $program"
prev=0
while read -r name a; do
  (( 16#$a >= prev )) || fail "$name (at $a) is out of the order of $order"
  prev=$((16#$a))
done <"$work/listed"
echo "ok"
