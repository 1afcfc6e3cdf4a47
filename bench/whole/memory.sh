#!/usr/bin/env bash
# Where the bytes of a large translation go: the heap at its peak, by part.
#
#   bench/whole/memory.sh [FILES...]      # default: 10000 100000
#
# Builds a small driver against the build's shared library (valgrind sees
# the allocator of a shared program, not of the static sorrel), runs it
# under massif on the generated configs of FILES files (bench/whole/gen.py),
# and prints the peak snapshot's heap by part, in bytes per file: each
# allocation is put down to the innermost function of its stack that the
# table CLASSES below names, the rest is "other"; massif's extra heap (the
# allocator's headers and rounding) is the "malloc overhead". Beside it the
# peak's place (the innermost sorrel function of the largest stack) and the
# whole sorrel process's peak RSS (peak_rss), also above the 3 KB typical
# config's run, as a multiple of the input.
#
# Environment:
#   BUILD       the build tree holding lib/libsorrel.so and sorrel (default build)
#   MEMORY_DIR  where to put the inputs, the driver and massif's files; kept
#               after the run (default: a temporary directory, removed)
#
# Needs valgrind, python3, a C++ compiler (c++) and cc. Run by hand; a
# measurement, not a test: it exits 1 only when it cannot measure.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../common.sh
source "$root/bench/common.sh"

build=$(cd "${BUILD:-$root/build}" && pwd)
if [[ ! -e "$build/lib/libsorrel.so" || ! -x "$build/sorrel" ]]; then
  echo "memory.sh: no lib/libsorrel.so and sorrel in $build; build them first" >&2
  exit 1
fi
bench_need valgrind python3 c++ cc
counts=("$@")
[[ ${#counts[@]} -gt 0 ]] || counts=(10000 100000)

bench_workdir "${MEMORY_DIR:-}" memory
mkdir -p "$work/in" "$work/massif"

cat >"$work/drv.cpp" <<'CPP'
#include <sorrel/sorrel.hpp>

#include <cstdio>
#include <string>

// The input in one string of its size, as the program reads it.
__attribute__((noinline)) std::string ReadInput(const char* path) {
  std::string text;
  if (std::FILE* f = std::fopen(path, "rb")) {
    std::fseek(f, 0, SEEK_END);
    text.resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
  }
  return text;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string input = ReadInput(argv[1]);
  auto t = sorrel::Translate(input);
  std::printf("%zu\n", t.output.size());
  return t.output.empty() ? 1 : 0;
}
CPP
c++ -O2 -std=c++20 -I"$root/include" "$work/drv.cpp" -L"$build/lib" -lsorrel \
  -Wl,-rpath,"$build/lib" -o "$work/drv"
cc -O2 -o "$work/peak_rss" "$here/peak_rss.c"
python3 "$here/gen.py" "$work/in" "${counts[@]}" >/dev/null

read -r base _ < <("$work/peak_rss" "$build/sorrel" "$work/in/typical.yaml")
echo "== peak RSS of sorrel on the 3 KB typical config: $base KiB"
for n in "${counts[@]}"; do
  input=$work/in/files-$n.yaml
  out=$work/massif/files-$n.out
  echo "== files-$n ($(wc -c <"$input") bytes)"
  if ! valgrind --tool=massif --depth=40 --threshold=0.1 --peak-inaccuracy=0.5 \
      --massif-out-file="$out" "$work/drv" "$input" >/dev/null 2>"$work/massif/files-$n.err"; then
    echo "memory.sh: the driver failed on $input (see $work/massif/files-$n.err)" >&2
    exit 1
  fi
  read -r kib status < <("$work/peak_rss" "$build/sorrel" "$input")
  python3 - "$out" "$n" "$(wc -c <"$input")" "$kib" "$base" "$status" <<'PY'
import re, sys

path, files, size, kib, base, status = sys.argv[1], *map(int, sys.argv[2:7])

# The parts, by the functions that make their allocations: a stack belongs
# to the innermost frame that one of these matches (tried in this order).
# Inlined frames carry their bare name ("FindDups"), the others the
# qualified one without template arguments ("sorrel::decode::{anon}::Decoder::Filled").
CLASSES = [
    ("input", r"^ReadInput$"),
    ("duplicate check", r"^(sorrel::context::.*)?(FindDups|SeenIdentities|ValidateDups)\b"),
    ("path table", r"^sorrel::translate::PathTable"),
    ("translation set", r"^sorrel::translate::TranslationSet"),
    ("JSON buffer", r"^sorrel::encoding::.*(WriteJSON|JSONTextWriter|JSONWriter)"),
    ("document", r"^sorrel::context::yaml::|^yaml_"),
    ("source records", r"^sorrel::decode::"),
    ("output records", r"^sorrel::translate::Translator"),
]
ORDER = [name for name, _ in CLASSES] + ["other"]
rules = [(name, re.compile(rx)) for name, rx in CLASSES]

# The peak snapshot's tree: "n<children>: <bytes> <place>" lines, one more
# space of indent for each frame further from the allocation.
with open(path) as f:
    lines = f.read().split("\n")
snap, peak = {}, None
for i, line in enumerate(lines):
    if line.startswith("snapshot="):
        snap = {}
    elif "=" in line and not line.startswith(" ") and not line.startswith("n"):
        key, _, value = line.partition("=")
        snap[key] = value
        if key == "heap_tree" and value == "peak":
            peak = (dict(snap), i + 1)
if peak is None:
    sys.exit("memory.sh: massif recorded no peak snapshot")
meta, start = peak

node_re = re.compile(r"^( *)n(\d+): (\d+) (.*)$")
def parse(i):
    m = node_re.match(lines[i])
    kids, total, place = int(m.group(2)), int(m.group(3)), m.group(4)
    i += 1
    children = []
    for _ in range(kids):
        child, i = parse(i)
        children.append(child)
    return (total, place, children), i
tree, _ = parse(start)

# A frame's function, qualified, without its template arguments, parameters
# and return type: "sorrel::decode::{anon}::Decoder::Filled".
def function(place):
    text = re.sub(r"^0x[0-9A-Fa-f]+: ", "", place)
    text = re.sub(r" \([^()]*:\d+\)$| \(in [^()]*\)$", "", text)
    text = text.replace("(anonymous namespace)", "{anon}").replace("[abi:cxx11]", "")
    while True:
        shorter = re.sub(r"<[^<>]*>", "", text)
        if shorter == text:
            break
        text = shorter
    return text.split("(", 1)[0].split(" ")[-1]

parts = dict.fromkeys(ORDER, 0)
def classify(node):
    total, place, children = node
    fn = function(place)
    for name, rx in rules:
        if rx.search(fn):
            parts[name] += total
            return
    parts["other"] += total - sum(c[0] for c in children)
    for c in children:
        classify(c)
for c in tree[2]:
    classify(c)
parts["other"] += tree[0] - sum(c[0] for c in tree[2])

# The largest stack, followed from the allocation outwards.
frames, node = [], tree
while node[2]:
    node = max(node[2], key=lambda c: c[0])
    frames.append(node[1])
inner = next((f for f in map(function, frames) if f.startswith("sorrel::")), "?")

heap, extra = int(meta["mem_heap_B"]), int(meta["mem_heap_extra_B"])
assert sum(parts.values()) == heap, (sum(parts.values()), heap)
print(f"  massif peak: {heap + extra:,} bytes ({(heap + extra) / files:.0f} B a file), "
      f"{(heap + extra) / size:.2f}x the input")
print(f"  {'part':<18} {'bytes':>12} {'B/file':>8}")
for name in ORDER:
    print(f"  {name:<18} {parts[name]:>12,} {parts[name] / files:>8.1f}")
print(f"  {'malloc overhead':<18} {extra:>12,} {extra / files:>8.1f}")
print(f"  peak at: {inner}")
print(f"  sorrel peak RSS: {kib} KiB (exit {status}); above the 3 KB run: "
      f"{(kib - base) * 1024 / size:.2f}x the input")
PY
done
[[ -n "${MEMORY_DIR:-}" ]] && echo "massif files kept in $work/massif"
exit 0
