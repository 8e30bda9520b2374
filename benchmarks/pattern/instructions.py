#!/usr/bin/env python3
"""User-space instructions per pass of pattern_bench's benchmarks, by callgrind.

Instruction counts repeat from run to run on a loaded machine where times do not. Each
benchmark runs alone under callgrind twice, for two fixed numbers of passes (PATTERN_PASSES);
the difference of the two programs' totals over the difference of the passes is the cost of
one pass, without what happens once (loading, the check of the corpus, the set-up).

    python3 benchmarks/pattern/instructions.py build/normal/bin/pattern_bench \\
        Walk/CompileAndMatch/Ours Walk/CompileAndMatch/Pcre2Interpreter
"""
import os
import re
import subprocess
import sys

PASSES = (2, 12)


def instructions(binary, name, passes):
    run = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", binary,
         f"--benchmark_filter=^{name}/"],
        env=dict(os.environ, PATTERN_PASSES=str(passes)),
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    found = re.search(r"Collected : (\d+)", run.stderr)
    if not found:
        sys.exit(f"{name}: no instruction count in callgrind's output")
    return int(found.group(1))


def main():
    binary = os.path.abspath(sys.argv[1])
    per_pass = {}
    for name in sys.argv[2:]:
        few, many = (instructions(binary, name, n) for n in PASSES)
        per_pass[name] = (many - few) / (PASSES[1] - PASSES[0])
        print(f"{name:48s} {per_pass[name]:12.0f} instructions a pass")
    names = sys.argv[2:]
    for other in names[1:]:
        print(f"{names[0]} / {other}: {per_pass[names[0]] / per_pass[other]:.3f}")


if __name__ == "__main__":
    main()
