#!/usr/bin/env bash
# Runs one golden case of the sorrel program and compares what it did with
# what the case expects.
#
#   run-case.sh <path to the sorrel binary> <case folder>
#
# A case folder holds:
#   args            one argument per line (an empty line is an empty argument);
#                   no file means no arguments
#   stdin           fed to standard input; without it standard input is /dev/null
#   stdout, stderr  the expected streams, byte for byte
#   status          the expected exit status
#   expected-files  optional: paths (one a line, relative to the case) that must
#                   exist afterwards; when expected/<path> exists in the case,
#                   the file must also have exactly its contents
#   absent-files    optional: paths that must not exist afterwards
#   anything else   input files the arguments name
#
# The program runs as "sorrel" (its argv[0]) in a fresh copy of the case folder,
# so relative paths work and files it writes are checked there.
set -uo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 <sorrel binary> <case folder>" >&2
  exit 2
fi
bin=$(realpath "$1")
case_dir=$(realpath "$2")
name=$(basename "$case_dir")

for f in stdout stderr status; do
  if [[ ! -f "$case_dir/$f" ]]; then
    echo "$name: the case has no $f file" >&2
    exit 1
  fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
work="$tmp/work"
got="$tmp/got"
mkdir "$work" "$got"
cp -a "$case_dir/." "$work/"

args=()
if [[ -f "$case_dir/args" ]]; then
  mapfile -t args <"$case_dir/args"
fi
stdin=/dev/null
if [[ -f "$case_dir/stdin" ]]; then
  stdin="$case_dir/stdin"
fi

(cd "$work" && exec -a sorrel "$bin" "${args[@]}") <"$stdin" >"$got/stdout" 2>"$got/stderr"
status=$?
printf '%s\n' "$status" >"$got/status"

failed=0
fail() {
  echo "$name: $*" >&2
  failed=1
}

for f in stdout stderr; do
  if ! cmp -s "$case_dir/$f" "$got/$f"; then
    fail "$f differs (--- expected, +++ actual):"
    diff -u --label expected --label actual "$case_dir/$f" "$got/$f" >&2
  fi
done
want_status=$(tr -d '[:space:]' <"$case_dir/status")
if [[ "$want_status" != "$status" ]]; then
  fail "exit status $status, expected $want_status"
fi

if [[ -f "$case_dir/expected-files" ]]; then
  while IFS= read -r path || [[ -n "$path" ]]; do
    [[ -z "$path" ]] && continue
    if [[ ! -e "$work/$path" ]]; then
      fail "expected file $path does not exist"
    elif [[ -f "$case_dir/expected/$path" ]] && ! cmp -s "$case_dir/expected/$path" "$work/$path"; then
      fail "file $path differs (--- expected, +++ actual):"
      diff -u --label expected --label actual "$case_dir/expected/$path" "$work/$path" >&2
    fi
  done <"$case_dir/expected-files"
fi
if [[ -f "$case_dir/absent-files" ]]; then
  while IFS= read -r path || [[ -n "$path" ]]; do
    [[ -z "$path" ]] && continue
    if [[ -e "$work/$path" ]]; then
      fail "file $path exists but should not"
    fi
  done <"$case_dir/absent-files"
fi

if [[ $failed -ne 0 ]]; then
  exit 1
fi
echo "$name: ok"
