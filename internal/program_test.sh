#!/usr/bin/env bash
# The program itself, not Run in-process: a failed write of the output, to
# standard output or to a file, is still reported with status 1 when the
# process ends without its exit-time destructors; a program linked
# statically starts under an address-space limit that leaves no room for
# loading shared libraries.
#
#   program_test.sh SORREL STATIC     STATIC: 1 when the build linked it statically
set -uo pipefail
sorrel=$1
static=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

printf 'variant: skua\nversion: 1.5.0-experimental\n' >"$work/in.yaml"

# stdout|args...|expected standard error
cases=(
  "/dev/full||Failed to write config to /dev/stdout: write /dev/stdout: No space left on device"
  "$work/out|-o /dev/full|Failed to write config to /dev/full: write /dev/full: No space left on device"
)
for c in "${cases[@]}"; do
  IFS='|' read -r out args want <<<"$c"
  # shellcheck disable=SC2086  # the arguments are split on purpose
  "$sorrel" "$work/in.yaml" $args >"$out" 2>"$work/err"
  status=$?
  [[ $status -eq 1 ]] || fail "$args >$out: status $status, expected 1"
  [[ "$(cat "$work/err")" == "$want" ]] || fail "$args >$out: standard error $(cat "$work/err")"
done

if [[ $static == 1 ]]; then
  got=$(ulimit -v 5000 && "$sorrel" --version 2>&1) || fail "--version under a 5 MB address-space limit: $got"
fi
exit $failed
