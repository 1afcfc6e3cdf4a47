#!/usr/bin/env bash
# sorrel-check over a fleet of 1,000 typical configs, against one in-process
# translation of each, and its speed-up with threads.
#
#   bench/check/run.sh
#
# Builds translate_each (bench/check/translate_each.cpp: every config through
# sorrel::Translate, serially, in one process linking libsorrel's archive)
# and sorrel-check in the bench build, writes the configs with
# bench/check/gen.py, checks that every config translates and that
# sorrel-check exits 0 on them, then times side by side with hyperfine:
# translate_each, and sorrel-check -j N for N in 1 2 4 8 (up to nproc). The
# ratio sorrel-check -j 1 / translate_each is held to at most 1.5; as in
# bench/whole/run.sh it is taken from runs in turn (bench/whole/pair.py),
# since on a shared machine the speed drifts between one command's runs and
# the other's, and hyperfine's medians give it beside them.
#
# Environment:
#   BENCH_BUILD     the bench build directory (default: build-bench), configured
#                   as `make bench` configures it
#   JOBS            build jobs (default: nproc)
#   SORREL_CHECK    a sorrel-check binary to time instead of the one built here
#   CONFIGS         how many configs to write (default 1000)
#   BENCH_CHECK_DIR where to put the configs and results; kept after the run
#                   (default: a temporary directory, removed at the end)
#   PAIR_RUNS       pairs of runs in turn for the ratio (default 20)
#   HYPERFINE_ARGS  more arguments for hyperfine ("--runs 30")
#
# Needs hyperfine, python3, cmake and ninja (scripts/install-deps --bench).
# Exits 0 when the ratio is within 1.5, 2 when it is not, 1 when it cannot
# measure.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../common.sh
source "$root/bench/common.sh"
limit=1.5

bench_need hyperfine python3 cmake ninja

build=${BENCH_BUILD:-$root/build-bench}
[[ $build == /* ]] || build=$PWD/$build
echo "== building translate_each and sorrel-check in $build"
cmake -S "$root" -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DSORREL_BENCH=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target translate_each
baseline=$build/bench/translate_each
if [[ -n "${SORREL_CHECK:-}" ]]; then
  check=$(cd "$(dirname "$SORREL_CHECK")" && pwd)/$(basename "$SORREL_CHECK")
else
  if ! cmake --build "$build" -j "${JOBS:-$(nproc)}" --target sorrel-check; then
    echo "run.sh: sorrel-check did not build in $build (set SORREL_CHECK=/path/to/sorrel-check)" >&2
    exit 1
  fi
  check=$build/sorrel-check
fi
if [[ ! -x "$check" ]]; then
  echo "run.sh: no sorrel-check binary at $check" >&2
  exit 1
fi

bench_workdir "${BENCH_CHECK_DIR:-}" check
in=$work/configs
res=$work/results
rm -rf "$in"
mkdir -p "$in" "$res"

echo "== generating configs"
python3 "$here/gen.py" "$in" "${CONFIGS:-1000}"

# Both must do the whole work on every config for the times to compare:
# every config translates, and sorrel-check finds no error in any.
echo "== checking the runs"
if ! "$baseline" "$in" 2>"$res/baseline.err"; then
  cat "$res/baseline.err" >&2
  echo "run.sh: not every config translates; the benchmark needs them all to" >&2
  exit 1
fi
echo "  $(tail -n 1 "$res/baseline.err")"
status=0
"$check" -j 1 "$in" >"$res/check.out" 2>"$res/check.err" || status=$?
if [[ $status -ne 0 ]]; then
  tail -n 20 "$res/check.err" >&2
  echo "run.sh: sorrel-check -j 1 exited $status on configs that all translate" >&2
  exit 1
fi
echo "  sorrel-check -j 1: exit 0, $(wc -l <"$res/check.out") lines on stdout; $(tail -n 1 "$res/check.err")"

threads=()
for n in 1 2 4 8; do
  if ((n <= $(nproc))); then threads+=("$n"); fi
done
q() { printf '%q' "$1"; }
read -r -a extra <<<"${HYPERFINE_ARGS:-}"
commands=(-n "translate_each" "$(q "$baseline") $(q "$in")")
for n in "${threads[@]}"; do
  commands+=(-n "sorrel-check -j $n" "$(q "$check") -j $n $(q "$in")")
done

echo "== side by side (hyperfine)"
hyperfine -N --warmup 2 "${extra[@]}" --export-json "$res/hyperfine.json" "${commands[@]}"

echo "== sorrel-check -j 1 and translate_each in turn"
python3 "$root/bench/whole/pair.py" "$res/pair.json" "${PAIR_RUNS:-20}" \
  "$(q "$check") -j 1 $(q "$in")" "$(q "$baseline") $(q "$in")"

echo
verdict=0
python3 - "$res" "$limit" "$(nproc)" <<'EOF' || verdict=$?
import json, os, sys

res, limit, cores = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
with open(os.path.join(res, "hyperfine.json")) as f:
    med = {r["command"]: r["median"] for r in json.load(f)["results"]}
with open(os.path.join(res, "pair.json")) as f:
    pair = json.load(f)

ms = lambda s: f"{s * 1000:.1f} ms"
one = med["sorrel-check -j 1"]
rows = [("sorrel-check -j 1 / translate_each, in turn",
         f"{ms(pair['a'])} / {ms(pair['b'])}", f"{pair['ratio']:.2f}x", f"<= {limit:g}x",
         "met" if pair["ratio"] <= limit else "MISSED"),
        ("the same, hyperfine medians", f"{ms(one)} / {ms(med['translate_each'])}",
         f"{one / med['translate_each']:.2f}x", "", "")]
for name in med:
    if name.startswith("sorrel-check -j ") and name != "sorrel-check -j 1":
        n = int(name.rsplit(" ", 1)[1])
        rows.append((f"speed-up of {name} over -j 1", f"{ms(one)} / {ms(med[name])}",
                     f"{one / med[name]:.2f}x", f"(of {min(n, cores)})", ""))
head = ("case", "measured", "ratio", "target", "verdict")
width = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
for r in [head, tuple("-" * w for w in width)] + rows:
    print("  ".join(c.ljust(w) for c, w in zip(r, width)).rstrip())
sys.exit(0 if pair["ratio"] <= limit else 2)
EOF

echo
bench_machine
[[ -n "${BENCH_CHECK_DIR:-}" ]] && echo "configs and results kept in $work"
if [[ $verdict -eq 2 ]]; then
  echo "run.sh: sorrel-check -j 1 took more than ${limit}x translate_each's time" >&2
fi
exit "$verdict"
