#!/usr/bin/env python3
"""User-space instructions per pass of pattern_bench's benchmarks, by callgrind
(benchmarks/callgrind_passes.py; PATTERN_PASSES=n fixes the passes), each compared with the
first one named.

    python3 benchmarks/pattern/instructions.py build/normal/bin/pattern_bench \\
        Walk/CompileAndMatch/Ours Walk/CompileAndMatch/Pcre2Interpreter
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from callgrind_passes import per_pass  # noqa: E402

PASSES = (2, 12)


def main():
    binary = os.path.abspath(sys.argv[1])
    names = sys.argv[2:]
    counts = {}
    for name in names:
        counts[name] = per_pass(binary, name, "PATTERN_PASSES", PASSES)
        print(f"{name:48s} {counts[name]:12.0f} instructions a pass")
    for other in names[1:]:
        print(f"{names[0]} / {other}: {counts[names[0]] / counts[other]:.3f}")


if __name__ == "__main__":
    main()
