"""Instructions of one pass of a Google Benchmark benchmark, by callgrind.

Instruction counts repeat from run to run on a loaded machine where times do not. The
benchmark programs here take an environment variable that fixes the number of passes of each
benchmark; the benchmark runs alone under callgrind for two such numbers, and the difference of
the two programs' totals over the difference of the passes is the cost of one pass, without
what happens once (loading, checks and set-up before timing, first-use costs).
"""
import os
import re
import subprocess
import sys


def instructions(binary, name, variable, passes):
    """All user-space instructions of binary running benchmark name for passes passes."""
    # With a fixed number of passes the benchmark is named "<name>/iterations:<n>".
    run = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", binary,
         f"--benchmark_filter=^{name}/"],
        cwd=os.path.dirname(binary), env=dict(os.environ, **{variable: str(passes)}),
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    found = re.search(r"Collected : (\d+)", run.stderr)
    if not found:
        sys.exit(f"{name}: no instruction count in callgrind's output")
    return int(found.group(1))


def per_pass(binary, name, variable, passes):
    """Instructions of one pass: two runs of passes[0] and passes[1] passes."""
    few, many = (instructions(binary, name, variable, n) for n in passes)
    return (many - few) / (passes[1] - passes[0])
