#!/usr/bin/env bash
# Whole-process benchmarks: the sorrel binary timed against baselines with
# hyperfine, and its peak memory. See "Whole runs" in bench/README.md.
#
#   bench/whole/run.sh               # measures build/sorrel (make build)
#   SORREL=/path/to/sorrel bench/whole/run.sh
#
# Environment:
#   SORREL          the binary measured (default: build/sorrel of this checkout)
#   HYPERFINE_ARGS  more options for every hyperfine call, e.g. "--runs 20"
#   BENCH_WHOLE_DIR where to put the inputs, helpers and results; kept after
#                   the run (default: a temporary directory, removed at the end)
#
# Needs hyperfine, python3, cc, pkg-config and libyaml-dev
# (scripts/install-deps --bench). It is a measurement, not a test: it exits 0
# whether or not the targets are met, and 1 only when it cannot measure.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

sorrel=${SORREL:-$root/build/sorrel}
if [[ ! -x "$sorrel" ]]; then
  echo "run.sh: no sorrel binary at $sorrel" >&2
  echo "run.sh: build it first with 'make build' (or set SORREL=/path/to/sorrel)" >&2
  exit 1
fi
sorrel=$(cd "$(dirname "$sorrel")" && pwd)/$(basename "$sorrel")

missing=()
for tool in hyperfine python3 cc pkg-config gzip; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [[ ${#missing[@]} -eq 0 ]] && ! pkg-config --exists yaml-0.1; then missing+=(libyaml-dev); fi
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "run.sh: missing ${missing[*]}; run scripts/install-deps --bench" >&2
  exit 1
fi

if [[ -n "${BENCH_WHOLE_DIR:-}" ]]; then
  work=$BENCH_WHOLE_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/sorrel-bench-whole.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
in=$work/in
bin=$work/bin
out=$work/out
res=$work/results
mkdir -p "$in" "$bin" "$out" "$res"

# The helpers: a bare libyaml parse and a peak-RSS reader.
read -r -a yaml_flags <<<"$(pkg-config --cflags --libs yaml-0.1)"
cc -O2 -o "$bin/bare_parse" "$here/bare_parse.c" "${yaml_flags[@]}"
cc -O2 -o "$bin/peak_rss" "$here/peak_rss.c"

echo "== generating inputs in $in"
python3 "$here/gen.py" "$in" 10000 20000 100000

# The cases, and sorrel's arguments for each (into the array args).
cases=(typical files-10000 files-20000 files-100000 big)
args_of() {
  case $1 in
    big) args=(-d "$in/big" "$in/big.yaml") ;;
    *) args=("$in/$1.yaml") ;;
  esac
}

# One checked run of each case first: the exit status, and whether the output
# is a JSON object. Until the translator of a case lands, sorrel fails on it;
# the timings are then taken all the same (hyperfine -i) but mean nothing.
echo "== checking sorrel's output ($sorrel)"
: >"$res/status.tsv"
failed=0
for name in "${cases[@]}"; do
  args_of "$name"
  status=0
  "$sorrel" "${args[@]}" >"$out/$name.json" 2>"$out/$name.err" || status=$?
  if [[ $status -eq 0 ]] && python3 -c '
import json, sys
with open(sys.argv[1]) as f:
    doc = json.load(f)
sys.exit(0 if isinstance(doc, dict) else 1)' "$out/$name.json" 2>/dev/null; then
    verdict=ok
  else
    verdict=failed
    failed=1
  fi
  first=$(head -n 1 "$out/$name.err" | tr '\t' ' ')
  printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$status" "$verdict" "$(wc -c <"$out/$name.json")" "$first" >>"$res/status.tsv"
  printf '  %-14s exit %s, %s%s\n' "$name" "$status" "$verdict" "${first:+: $first}"
done
ignore=()
if [[ $failed -eq 1 ]]; then
  ignore=(-i)
  echo "  sorrel failed on some inputs: timing with hyperfine -i; their ratios are meaningless"
fi

q() { printf '%q' "$1"; }
s=$(q "$sorrel")
bp=$(q "$bin/bare_parse")
read -r -a extra <<<"${HYPERFINE_ARGS:-}"
hf() { hyperfine -N --warmup 2 "${ignore[@]}" "${extra[@]}" "$@"; }

echo "== (a) a typical 3 KB config against a bare parse"
hf --export-json "$res/a.json" \
  -n "sorrel typical" "$s $(q "$in/typical.yaml")" \
  -n "bare_parse typical" "$bp $(q "$in/typical.yaml")"

echo "== (b) 10,000, 20,000 and 100,000 files"
hf --export-json "$res/b.json" \
  -n "sorrel 10k" "$s $(q "$in/files-10000.yaml")" \
  -n "bare_parse 10k" "$bp $(q "$in/files-10000.yaml")" \
  -n "sorrel 20k" "$s $(q "$in/files-20000.yaml")" \
  -n "sorrel 100k" "$s $(q "$in/files-100000.yaml")"

echo "== (c) a 20 MiB local file against gzip -9"
hf --export-json "$res/c.json" \
  -n "sorrel big" "$s -d $(q "$in/big") $(q "$in/big.yaml")" \
  -n "gzip -9 big" "gzip -9 -c $(q "$in/big/big.log")"

echo "== (d) peak RSS (largest of 3 runs each)"
: >"$res/rss.tsv"
for name in "${cases[@]}"; do
  [[ $name == files-20000 ]] && continue
  args_of "$name"
  best=0
  for _ in 1 2 3; do
    read -r kib status < <("$bin/peak_rss" "$sorrel" "${args[@]}" 2>/dev/null) || {
      echo "run.sh: peak_rss could not run $sorrel" >&2
      exit 1
    }
    if ((kib > best)); then best=$kib; fi
  done
  printf '%s\t%s\t%s\n' "$name" "$best" "$status" >>"$res/rss.tsv"
  printf '  %-14s %s KiB (exit %s)\n' "$name" "$best" "$status"
done

echo
python3 - "$res" "$in" "$sorrel" <<'EOF'
import json, os, subprocess, sys

res, inp, sorrel = sys.argv[1:4]

def load(name):
    with open(os.path.join(res, name)) as f:
        return {r["command"]: r for r in json.load(f)["results"]}

t = {}
for part in ("a.json", "b.json", "c.json"):
    t.update(load(part))
med = {k: v["median"] for k, v in t.items()}

status = {}
with open(os.path.join(res, "status.tsv")) as f:
    for line in f:
        name, code, verdict, _size, _err = (line.rstrip("\n").split("\t") + [""] * 5)[:5]
        status[name] = verdict == "ok"

rss = {}
with open(os.path.join(res, "rss.tsv")) as f:
    for line in f:
        name, kib, _code = line.split("\t")
        rss[name] = int(kib) * 1024

size = lambda rel: os.path.getsize(os.path.join(inp, rel))

def ms(s):
    return f"{s * 1000:.1f} ms" if s < 1 else f"{s:.2f} s"

def mb(b):
    return f"{b / 1e6:.1f} MB"

rows = []
def row(case, detail, value, target, needs):
    ok = all(status.get(n, False) for n in needs)
    verdict = ("met" if value <= target else "MISSED") if ok else "n/a (sorrel failed)"
    shown = round(value, 2) or 0.0  # no "-0.00"
    rows.append((case, detail, f"{shown:.2f}x", f"<= {target:g}x", verdict))

row("(a) 3 KB config / bare parse",
    f"{ms(med['sorrel typical'])} / {ms(med['bare_parse typical'])}",
    med["sorrel typical"] / med["bare_parse typical"], 1.5, ["typical"])
row("(b) 10k files / bare parse",
    f"{ms(med['sorrel 10k'])} / {ms(med['bare_parse 10k'])}",
    med["sorrel 10k"] / med["bare_parse 10k"], 3, ["files-10000"])
row("(b) 20k files / 10k files",
    f"{ms(med['sorrel 20k'])} / {ms(med['sorrel 10k'])}",
    med["sorrel 20k"] / med["sorrel 10k"], 2.2, ["files-10000", "files-20000"])
row("(b) 100k files / 10k files",
    f"{ms(med['sorrel 100k'])} / {ms(med['sorrel 10k'])}",
    med["sorrel 100k"] / med["sorrel 10k"], 11, ["files-10000", "files-100000"])
row("(c) 20 MiB local file / gzip -9",
    f"{ms(med['sorrel big'])} / {ms(med['gzip -9 big'])}",
    med["sorrel big"] / med["gzip -9 big"], 1.2, ["big"])
base = rss["typical"]
for name, label, nbytes in (
        ("files-10000", "10k files", size("files-10000.yaml")),
        ("files-100000", "100k files", size("files-100000.yaml")),
        ("big", "20 MiB local file", size("big.yaml") + size("big/big.log"))):
    extra = rss[name] - base
    row(f"(d) peak RSS, {label}",
        f"{mb(rss[name])} - {mb(base)} over {mb(nbytes)} input",
        extra / nbytes, 6, ["typical", name])

try:
    version = subprocess.run([sorrel, "--version"], capture_output=True, text=True).stdout.strip()
except OSError:
    version = "?"
print(f"sorrel: {sorrel} ({version})")
print(f"times: hyperfine medians; peak RSS: ru_maxrss, minus the 3 KB run's ({mb(base)})")
head = ("case", "measured", "ratio", "target", "verdict")
width = [max(len(str(r[i])) for r in rows + [head]) for i in range(5)]
for r in [head, tuple("-" * w for w in width)] + rows:
    print("  ".join(str(c).ljust(w) for c, w in zip(r, width)).rstrip())
if not all(status.values()):
    print("\nsorrel failed on: " + ", ".join(n for n, ok in status.items() if not ok)
          + " (see the checks above); those ratios measure the failure, not the translation")
EOF

load=$(cut -d' ' -f1-3 /proc/loadavg)
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo
echo "machine: $(nproc) cores, ${cpu:-unknown CPU}, load average $load; $(hyperfine --version)"
[[ -n "${BENCH_WHOLE_DIR:-}" ]] && echo "results kept in $res"
exit 0
