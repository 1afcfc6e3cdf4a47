#!/usr/bin/env python3
"""Two commands timed in turn, A B A B ..., so that a drift of the machine's
speed falls on both alike; prints the medians and the median of the ratios
of the pairs, and writes them as JSON.

    pair.py OUT.json RUNS 'COMMAND A' 'COMMAND B'

Each command is split as a shell splits words (no shell runs it); its output
goes to /dev/null. Two warm-up pairs are not counted.
"""
import json
import shlex
import statistics
import subprocess
import sys
import time


def run(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    out, runs, a, b = argv[1], int(argv[2]), shlex.split(argv[3]), shlex.split(argv[4])
    for _ in range(2):
        run(a)
        run(b)
    ta, tb = [], []
    for _ in range(runs):
        ta.append(run(a))
        tb.append(run(b))
    ratios = [x / y for x, y in zip(ta, tb)]
    result = {"a": statistics.median(ta), "b": statistics.median(tb),
              "ratio": statistics.median(ratios), "min_ratio": min(ratios),
              "max_ratio": max(ratios), "runs": runs}
    with open(out, "w") as f:
        json.dump(result, f)
    print(f"  A {result['a'] * 1000:.1f} ms, B {result['b'] * 1000:.1f} ms (medians of {runs}); "
          f"A/B by pairs: median {result['ratio']:.3f}, range {result['min_ratio']:.3f} "
          f"to {result['max_ratio']:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
