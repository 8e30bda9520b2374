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
import re
import subprocess
import sys

BENCHMARKS = ("BM_PayEnvelope", "BM_BareCalls")
PASSES = (20, 220)


def instructions(binary, name, passes):
    # With a fixed number of passes the benchmark is named "<name>/iterations:<n>".
    run = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", binary,
         f"--benchmark_filter=^{name}/"],
        cwd=os.path.dirname(binary), env=dict(os.environ, ENVELOPE_PASSES=str(passes)),
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    found = re.search(r"Collected : (\d+)", run.stderr)
    if not found:
        sys.exit(f"{name}: no instruction count in callgrind's output")
    return int(found.group(1))


def main():
    binary = os.path.abspath(sys.argv[1])
    per_pass = {}
    for name in BENCHMARKS:
        few, many = (instructions(binary, name, n) for n in PASSES)
        per_pass[name] = (many - few) / (PASSES[1] - PASSES[0])
        print(f"{name:16s} {per_pass[name]:10.0f} instructions a pass")
    ratio = per_pass["BM_PayEnvelope"] / per_pass["BM_BareCalls"]
    print(f"envelope / bare parts: {ratio:.3f} (goal at most 1.15)")


if __name__ == "__main__":
    main()
