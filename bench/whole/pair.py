#!/usr/bin/env python3
"""Two commands timed in turn, A B A B ..., so that a drift of the machine's
speed falls on both alike; prints the medians and the median of the ratios
of the pairs, and writes them as JSON.

    pair.py OUT.json RUNS 'COMMAND A' 'COMMAND B'

Each command is split as a shell splits words (no shell runs it); its output
goes to /dev/null. Two warm-up pairs are not counted. A run is started with
posix_spawn and reaped with wait4, so that the time around it holds next to
nothing of this script's own: runs of a millisecond are compared too.
"""
import json
import os
import shlex
import shutil
import statistics
import sys
import time


def run(argv):
    null = os.open(os.devnull, os.O_RDWR)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1),
                   (os.POSIX_SPAWN_DUP2, null, 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
        os.wait4(pid, 0)
        return time.perf_counter() - start
    finally:
        os.close(null)


def resolved(argv):
    path = argv[0] if os.sep in argv[0] else shutil.which(argv[0])
    if not path:
        sys.exit(f"pair.py: no command {argv[0]}")
    return [path] + argv[1:]


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    out, runs = argv[1], int(argv[2])
    a, b = resolved(shlex.split(argv[3])), resolved(shlex.split(argv[4]))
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
