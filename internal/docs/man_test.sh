#!/usr/bin/env bash
# man_test.sh TOOL PAGE: renders the generated manual page with one tool
# (groff, mandoc or man) and fails on any warning it prints. A missing tool
# skips (status 77) with a message, so that CTest shows it as skipped.
set -euo pipefail

tool=$1
page=$2
section=${page##*.}
name=$(basename "$page" ".$section")
title="${name^^}($section)"
# A command's page has its options; any page has its description.
heading=DESCRIPTION
[[ $section == 1 ]] && heading=OPTIONS

if ! command -v "$tool" >/dev/null 2>&1; then
  echo "SKIP: $tool is not installed" >&2
  exit 77
fi
if [[ ! -s $page ]]; then
  echo "FAIL: $page is missing or empty; build the sorrel_docs_files target" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

case $tool in
  groff)
    # -ww: every warning; -z: format without writing the result.
    groff -ww -man -z "$page" 2>"$tmp/err" || status=$?
    ;;
  mandoc)
    # lint prints every message down to STYLE; none is accepted.
    mandoc -T lint -W style "$page" >"$tmp/err" 2>&1 || status=$?
    ;;
  man)
    MANWIDTH=80 man --warnings -l "$page" >"$tmp/out" 2>"$tmp/err" || status=$?
    if ! grep -qF "$title" <(head -1 "$tmp/out") || ! grep -q "^$heading" "$tmp/out"; then
      echo "FAIL: man -l did not render the page's header and $heading section" >&2
      head -20 "$tmp/out" >&2
      exit 1
    fi
    ;;
  *)
    echo "FAIL: unknown tool $tool" >&2
    exit 1
    ;;
esac

if [[ ${status:-0} -ne 0 || -s $tmp/err ]]; then
  echo "FAIL: $tool exited with ${status:-0} on $page and printed:" >&2
  cat "$tmp/err" >&2
  exit 1
fi
echo "ok: $tool renders $page without warnings"
