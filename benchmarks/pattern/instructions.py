#!/usr/bin/env python3
"""User-space instructions per pass of pattern_bench's benchmarks, by callgrind
(benchmarks/callgrind_passes.py; PATTERN_PASSES=n fixes the passes), each compared with the
first one named.

    python3 benchmarks/pattern/instructions.py build/normal/bin/pattern_bench \\
        Walk/CompileAndMatch/Ours Walk/CompileAndMatch/Pcre2Interpreter
    python3 benchmarks/pattern/instructions.py --passes 1000,3000 build/normal/bin/pattern_bench \\
        Rule/12/Ours Rule/12/Pcre2Jit

A pass of a Rule or RuleHits benchmark is short, and its first hundreds of passes cost more
than the later ones: count those over thousands of passes.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from callgrind_passes import per_pass  # noqa: E402



def main():
    args = sys.argv[1:]
    passes = (20, 220)
    if args[0] == "--passes":
        passes = tuple(int(n) for n in args[1].split(","))
        args = args[2:]
    binary = os.path.abspath(args[0])
    names = args[1:]
    counts = {}
    for name in names:
        counts[name] = per_pass(binary, name, "PATTERN_PASSES", passes)
        print(f"{name:48s} {counts[name]:12.0f} instructions a pass")
    for other in names[1:]:
        print(f"{names[0]} / {other}: {counts[names[0]] / counts[other]:.3f}")


if __name__ == "__main__":
    main()
