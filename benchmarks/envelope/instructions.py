#!/usr/bin/env python3
"""User-space instructions per pass of the envelope and of its bare parts, by callgrind.

Instruction counts repeat from run to run on a loaded machine where times do not. Each
benchmark runs alone under callgrind twice, for two fixed numbers of passes
(ENVELOPE_PASSES); the difference of the two programs' totals over the difference of the
passes is the cost of one pass, without what happens once (loading, OpenSSL fetching an
algorithm, the first line opening the log file, the benchmark's set-up).

    python3 benchmarks/envelope/instructions.py build/normal/benchmarks/envelope_benchmark
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from callgrind_passes import per_pass  # noqa: E402

BENCHMARKS = ("BM_PayEnvelope", "BM_BareCalls")
PASSES = (20, 220)


def main():
    binary = os.path.abspath(sys.argv[1])
    counts = {}
    for name in BENCHMARKS:
        counts[name] = per_pass(binary, name, "ENVELOPE_PASSES", PASSES)
        print(f"{name:16s} {counts[name]:10.0f} instructions a pass")
    ratio = counts["BM_PayEnvelope"] / counts["BM_BareCalls"]
    print(f"envelope / bare parts: {ratio:.3f} (goal at most 1.15)")


if __name__ == "__main__":
    main()
