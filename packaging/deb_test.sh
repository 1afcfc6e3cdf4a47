#!/usr/bin/env bash
# `make deb`: the package holds the program, its manual page and completions
# and the editor schemas, says how the program is linked (Depends on the
# shared libraries a dynamic one loads, none for a static one;
# Static-Built-Using naming the source
# packages of the archives linked in), recommends bash-completion and
# states its licence in Debian's machine-readable copyright format; unpacked
# into a scratch root, the program runs from there. lintian, where installed,
# finds no error.
#
#   deb_test.sh BUILD_DIR SOURCE_DIR     exit 77: skipped (no dpkg-deb)
set -euo pipefail
build=$1
src=$2
if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is not installed; the package is not built or checked"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

deb=$("$src/packaging/make-deb" "$build" "$work")
version=$("$build/sorrel" --version | awk '{print $2}')
[[ "$(basename "$deb")" == "sorrel_${version}_$(dpkg --print-architecture).deb" ]] || fail "package named $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == sorrel ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
control=$(dpkg-deb -f "$deb")
if grep -E '^[A-Za-z-]+: *$' <<<"$control"; then fail "the control file has empty fields"; fi
# The source package and version of the -dev package that ships an archive.
built_using() { dpkg-query -W -f='${source:Package} (= ${source:Version})' "$1"; }
static_built_using=$(field Static-Built-Using)
if readelf --dynamic "$build/sorrel" | grep -q '(NEEDED)'; then
  depends=$(field Depends)
  for lib in libc6 libyaml-0-2 zlib1g; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
  done
  static_dev=()
else
  if grep -q '^Depends:' <<<"$control"; then fail "a static program depends on $(field Depends)"; fi
  static_dev=(libc6-dev libyaml-dev zlib1g-dev)
fi
for dev in "${static_dev[@]}"; do
  [[ ", $static_built_using, " == *", $(built_using "$dev"), "* ]] \
    || fail "Static-Built-Using lacks $(built_using "$dev"): $static_built_using"
done
if ! readelf --dynamic "$build/sorrel" | grep -q 'NEEDED.*libstdc++'; then
  [[ "$static_built_using" =~ (^|, )gcc-[0-9]+\ \(=\ [^\)]+\) ]] \
    || fail "Static-Built-Using names no gcc for the C++ runtime linked in: $static_built_using"
fi
# Debian loads bash completions only through bash-completion.
[[ "$(field Recommends)" == *bash-completion* ]] || fail "Recommends lacks bash-completion: $(field Recommends)"

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/sorrel usr/share/man/man1/sorrel.1.gz usr/share/man/man5/sorrel-config.5.gz \
         usr/share/bash-completion/completions/sorrel \
         usr/share/zsh/vendor-completions/_sorrel usr/share/fish/vendor_completions.d/sorrel.fish \
         usr/bin/sorrel-check usr/share/man/man1/sorrel-check.1.gz \
         usr/share/bash-completion/completions/sorrel-check \
         usr/share/zsh/vendor-completions/_sorrel-check \
         usr/share/fish/vendor_completions.d/sorrel-check.fish \
         usr/share/sorrel/schemas/sorrel.json usr/share/sorrel/schemas/skua-1.5.0-experimental.json \
         usr/share/doc/sorrel/copyright usr/share/doc/sorrel/changelog.gz; do
  [[ -e "$work/root/$f" ]] || fail "the package lacks /$f"
done
if find "$work/root" -name 'libsorrel*' -o -path '*/include/*' | grep -q .; then
  fail "the program's package holds library files"
fi

# The copyright file in Debian's machine-readable format: a header naming the
# format, one paragraph for all files, and the licence in a paragraph of its
# own that points to the full text Debian ships (which LICENSE is).
copyright="$work/root/usr/share/doc/sorrel/copyright"
paragraph() { awk -v RS= -v first="$1" 'index($0, first "\n") == 1' "$copyright"; }
[[ "$(head -1 "$copyright")" == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] \
  || fail "the copyright file does not start with the format's Format line"
if grep -vnE '^([A-Za-z][A-Za-z0-9-]*: .*| .+|)$' "$copyright"; then
  fail "the copyright file has lines that are neither fields nor continuations"
fi
files=$(paragraph 'Files: *')
grep -qx 'Copyright: 2026 the Sorrel developers' <<<"$files" || fail "no copyright of the Sorrel developers for Files: *"
grep -qx 'License: Apache-2.0' <<<"$files" || fail "Files: * is not under License: Apache-2.0"
paragraph 'License: Apache-2.0' | grep -qF '"/usr/share/common-licenses/Apache-2.0"' \
  || fail "no License: Apache-2.0 paragraph pointing to /usr/share/common-licenses/Apache-2.0"
if [[ -f /usr/share/common-licenses/Apache-2.0 ]]; then
  cmp -s "$src/LICENSE" /usr/share/common-licenses/Apache-2.0 || fail "LICENSE is not the Apache License 2.0"
fi

"$work/root/usr/bin/sorrel" --version | grep -qx "Sorrel $version" || fail "the unpacked program does not run"
printf 'variant: skua\nversion: 1.5.0-experimental\nstorage:\n  files:\n    - path: /etc/motd\n      contents:\n        inline: hi\n' \
  | "$work/root/usr/bin/sorrel" >"$work/out.json" || fail "the unpacked program failed to translate"
grep -q '"source":"data:,hi"' "$work/out.json" || fail "unexpected output: $(cat "$work/out.json")"
# grep reads from a substitution: quitting at its first match would
# otherwise end zcat on a broken pipe, which pipefail counts as a failure.
grep -q '^\.TH SORREL 1' <(zcat "$work/root/usr/share/man/man1/sorrel.1.gz") \
  || fail "the manual page is not sorrel(1)"
grep -q '^\.TH SORREL\\-CONFIG 5' <(zcat "$work/root/usr/share/man/man5/sorrel-config.5.gz") \
  || fail "the config reference is not sorrel-config(5)"
"$work/root/usr/bin/sorrel-check" --version | grep -qx "sorrel-check $version" || fail "the unpacked sorrel-check does not run"
printf 'variant: skua\nversion: 1.5.0-experimental\n' | "$work/root/usr/bin/sorrel-check" - 2>"$work/summary" \
  || fail "the unpacked sorrel-check failed: $(cat "$work/summary")"
grep -q '^\.TH SORREL\\-CHECK 1' <(zcat "$work/root/usr/share/man/man1/sorrel-check.1.gz") \
  || fail "the manual page is not sorrel-check(1)"

if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
  if grep '^E:' "$work/lintian"; then fail "lintian reports errors"; fi
  echo "lintian: no errors ($(grep -c '^[WIP]:' "$work/lintian" || true) other tags)"
else
  echo "lintian is not installed (scripts/install-deps --lintian): not run"
fi
echo "package $(basename "$deb") checked"
