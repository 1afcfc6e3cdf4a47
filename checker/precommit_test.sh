#!/usr/bin/env bash
# precommit_test.sh SORREL-CHECK: the program as a pre-commit hook runs it,
# over a repository's directory of configs: the findings in the order of the
# files, the summary, and the exit status that passes or stops the commit.
set -euo pipefail
check=$(realpath -- "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p repo/configs/web repo/configs/.git repo/docs
header=$'variant: skua\nversion: 1.5.0-experimental\n'
printf '%sstorage:\n  files:\n    - path: /etc/motd\n      mode: 0644\n' "$header" >repo/configs/base.yaml
printf '%sstorage:\n  files:\n    - path: /etc/motd\n      moed: 0644\n' "$header" >repo/configs/web/typo.yml
printf '%sstorage:\n  files:\n    - path: etc/motd\n' "$header" >repo/configs/web/bad.yaml
printf 'not: [checked\n' >repo/configs/.git/hidden.yaml
printf 'notes\n' >repo/docs/README.md

# expect_run NAME STATUS STDOUT STDERR COMMAND...: STDOUT "*" takes any.
expect_run() {
  local name=$1 status=$2 out=$3 err=$4 got=0
  shift 4
  "$@" >"$tmp/out" 2>"$tmp/err" || got=$?
  [[ $got == "$status" ]] || fail "$name: exit status $got, not $status; stderr: $(cat "$tmp/err")"
  [[ $out == "*" || "$(cat "$tmp/out")" == "$out" ]] || fail "$name: stdout"$'\n'"$(cat "$tmp/out")"$'\n'"expected"$'\n'"$out"
  [[ "$(cat "$tmp/err")" == "$err" ]] || fail "$name: stderr"$'\n'"$(cat "$tmp/err")"$'\n'"expected"$'\n'"$err"
}

expect_run "the whole directory" 1 \
  "repo/configs/web/bad.yaml:5:13: error: path not absolute [\$.storage.files.0.path]
repo/configs/web/typo.yml:6:7: warning: Unused key moed [\$.storage.files.0.moed]
repo/configs/web/typo.yml:6:7: note: did you mean \"mode\"?" \
  "3 files, 1 error, 1 warning" \
  "$check" repo

# The files a hook is handed, as named, checked at once.
expect_run "the staged files, as CI annotations" 1 \
  "::warning file=repo/configs/web/typo.yml,line=6,col=7::Unused key moed [\$.storage.files.0.moed] (did you mean \"mode\"?)
::error file=repo/configs/web/bad.yaml,line=5,col=13::path not absolute [\$.storage.files.0.path]" \
  "3 files, 1 error, 1 warning" \
  "$check" --jobs 4 --format github repo/configs/web/typo.yml repo/configs/web/bad.yaml repo/configs/base.yaml

expect_run "a clean commit" 0 "" "1 file, 0 errors, 0 warnings" "$check" repo/configs/base.yaml
expect_run "a warning passes" 0 \
  "repo/configs/web/typo.yml:6:7: warning: Unused key moed [\$.storage.files.0.moed]
repo/configs/web/typo.yml:6:7: note: did you mean \"mode\"?" \
  "1 file, 0 errors, 1 warning" "$check" repo/configs/web/typo.yml
expect_run "--strict stops it" 1 \
  "repo/configs/web/typo.yml:6:7: error: unknown key \"moed\" at \$.storage.files.0; did you mean \"mode\"? [\$.storage.files.0.moed]" \
  "1 file, 1 error, 0 warnings" "$check" --strict repo/configs/web/typo.yml
expect_run "a deleted file" 2 "" \
  "sorrel-check: cannot read repo/gone.yaml: No such file or directory
1 file, 1 error, 0 warnings" "$check" repo/gone.yaml
echo "ok: sorrel-check runs as a pre-commit hook would"
