#!/usr/bin/env bash
# What README.md shows a newcomer is what happens: its example documents,
# run as it says, give the outputs and reports it quotes; its option listing
# is the program's usage text; and `make run` builds only the program before
# translating the example.
#
#   readme_test.sh <sorrel binary> <source dir> <sorrel-check binary>
set -euo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: $0 <sorrel binary> <source dir> <sorrel-check binary>" >&2
  exit 2
fi
bin=$(realpath "$1")
src=$(realpath "$2")
check=$(realpath "$3")
readme="$src/README.md"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The contents of the first fenced block below the first line that holds $1.
block_after() {
  awk -v mark="$1" '
    state == 0 && index($0, mark) { state = 1; next }
    state == 1 && /^```/ { state = 2; next }
    state == 2 && /^```/ { found = 1; exit }
    state == 2 { print }
    END { exit found ? 0 : 1 }' "$readme" || {
    echo "FAIL: README.md has no fenced block below a line with: $1" >&2
    exit 1
  }
}

# Runs sorrel as "sorrel" with $1 as the expected exit status, then the
# arguments; leaves its streams in out and err.
run() {
  local want=$1 got=0
  shift
  (exec -a sorrel "$bin" "$@") >out 2>err || got=$?
  [[ "$got" == "$want" ]] || fail "sorrel $*: exit status $got, README.md says $want"
}

# Compares the file $1 (what happened) with the text $2 (what README.md says).
same() {
  if ! diff -u --label "README.md, $3" --label "sorrel" <(printf '%s\n' "$2") "$1" >diff; then
    fail "$3 differs from what the program does:"
    cat diff >&2
  fi
}

block_after '## Example' >web.yaml
run 0 --pretty web.yaml
same out "$(block_after '`build/sorrel --pretty web.yaml` writes')" "the output of web.yaml"

# The mistake: a relative path and a mode written in decimal.
sed -e 's|path: /etc/motd|path: etc/motd|' -e 's|mode: 0644|mode: 644|' web.yaml >mistake.yaml
[[ "$(diff web.yaml mistake.yaml | grep -c '^>')" == 2 ]] || fail "web.yaml no longer has the path and mode the mistake changes"
run 1 mistake.yaml
same err "$(block_after '`mode: 644` above')" "the report of the mistake"

# A misspelt key: a warning, and with --strict a failure.
sed 's|mode: 0644|moed: 0644|' web.yaml >typo.yaml
warning=$(grep -o 'warning at \$\.storage\.files\.0\.moed[^`]*' "$readme") || fail "README.md quotes no warning for moed"
run 0 typo.yaml
grep -qxF "$warning" err || fail "typo.yaml does not warn '$warning' but: $(cat err)"
run 1 --strict typo.yaml

# When something is wrong: the located problems, the strict error, and
# sorrel-check over the example and three variations of it.
mkdir configs
cp web.yaml configs/web.yaml
cp typo.yaml configs/typo.yaml
sed -e 's|mode: 0644|mode: rw|' -e 's|with_mount_unit: true|with_mount_unit: maybe|' web.yaml >configs/kinds.yaml
sed 's|path: /etc/motd|path: etc/motd|' web.yaml >configs/relative.yaml
run 1 configs/kinds.yaml
same err "$(block_after '`with_mount_unit: maybe` in the example')" "the problems of kinds.yaml"
run 1 --strict typo.yaml
same err "$(block_after '`moed: 0644` in the example')" "the strict error of typo.yaml"
got=0
(cd configs/.. && "$check" configs) >out 2>err || got=$?
[[ "$got" == 1 ]] || fail "sorrel-check configs: exit status $got, README.md says 1"
cat out err >both
same both "$(block_after 'in `configs/`, `sorrel-check configs` prints')" "the output of sorrel-check configs"

examples=$(block_after '`examples/albatross-worker.yaml`:')
same "$src/examples/albatross-worker.yaml" "$examples" "the quoted examples/albatross-worker.yaml"
run 0 "$src/examples/albatross-worker.yaml"
same out "$(block_after '`build/sorrel examples/albatross-worker.yaml` writes')" \
  "the output of examples/albatross-worker.yaml"

run 0 --help
same out "$(block_after '## Options')" "the option listing"

# `make run` builds the program target alone (the tests are most of a full
# build) and then translates the example the README names.
env -u MAKEFLAGS -u MAKELEVEL make -s -n --no-print-directory -C "$src" run BUILD=build-dir >make-run
builds=$(grep -F 'cmake --build' make-run || true)
[[ -n "$builds" ]] || fail "make run builds nothing: $(cat make-run)"
if grep -vF -- '--target sorrel' <<<"$builds"; then fail "make run builds more than the sorrel program"; fi
grep -qE '^build-dir/sorrel .*examples/skua-web-server\.yaml$' make-run \
  || fail "make run does not translate examples/skua-web-server.yaml: $(cat make-run)"

[[ "$failures" == 0 ]] || exit 1
echo "README.md: examples, option listing, sorrel-check and make run checked"
