#!/usr/bin/env python3
"""The ratios the pattern matcher's goals are stated in, from one pattern_bench JSON output.

Medians of the repetitions when the run has them (CPU time: the machine is shared), each engine
compared with ours in the same run:
  - the walk, compile and match: ours / PCRE2 interpreter (goal at most 0.5)
  - match alone per rule: ours / PCRE2 JIT (goal at most 1 for every rule)
  - matching codes per rule: std::regex / ours (goal at least 3)

    python3 benchmarks/pattern/ratios.py run.json
"""
import json
import sys


def times(report):
    """name -> CPU time in ns: the median aggregate where there is one, else the run itself."""
    plain, medians = {}, {}
    for b in report["benchmarks"]:
        if b.get("error_occurred"):
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b["cpu_time"] * scale
        else:
            plain.setdefault(name, []).append(b["cpu_time"] * scale)
    out = {name: sorted(v)[len(v) // 2] for name, v in plain.items()}
    out.update(medians)
    return out


def main():
    with open(sys.argv[1]) as f:
        t = times(json.load(f))
    engines = ["Pcre2Interpreter", "Pcre2InterpreterDataPerTry", "Pcre2Jit", "StdRegex"]
    for family in ("Walk/CompileAndMatch", "Walk/Match"):
        ours = t.get(family + "/Ours")
        if ours is None:
            continue
        print(f"{family}: ours {ours / 1e3:.1f} us")
        for e in engines:
            if family + "/" + e in t:
                other = t[family + "/" + e]
                print(f"    {e:28s} {other / 1e3:10.1f} us   ours/theirs {ours / other:6.3f}")
    rules = sorted({n.split("/")[1] for n in t if n.startswith("Rule/")})
    if rules:
        print("per rule, match alone (all codes) and on the codes it matches:")
        print("  rule  ours/JIT  ours/interp   hits: std::regex/ours  ours/JIT")
        worst_jit, least_std = 0.0, float("inf")
        hits_ours = hits_std = all_ours = all_jit = 0.0
        for r in rules:
            row = {e: t.get(f"Rule/{r}/{e}") for e in ["Ours"] + engines}
            hits = {e: t.get(f"RuleHits/{r}/{e}") for e in ["Ours"] + engines}
            if row["Ours"] is None or row["Pcre2Jit"] is None:
                continue
            jit = row["Ours"] / row["Pcre2Jit"]
            interp = row["Ours"] / row["Pcre2Interpreter"]
            worst_jit = max(worst_jit, jit)
            std = hits["StdRegex"] / hits["Ours"] if hits["Ours"] and hits["StdRegex"] else 0
            hit_jit = hits["Ours"] / hits["Pcre2Jit"] if hits["Ours"] and hits["Pcre2Jit"] else 0
            if std:
                least_std = min(least_std, std)
                hits_ours += hits["Ours"]
                hits_std += hits["StdRegex"]
            all_ours += row["Ours"]
            all_jit += row["Pcre2Jit"]
            print(f"  {r}    {jit:6.3f}     {interp:6.3f}            {std:6.2f}          "
                  f"{hit_jit:6.3f}")
        print(f"worst ours/JIT over the rules: {worst_jit:.3f}; "
              f"least std::regex/ours on matching codes: {least_std:.2f}")
        if hits_ours and all_jit:
            print(f"all rules together: ours/JIT {all_ours / all_jit:.3f}; "
                  f"std::regex/ours on matching codes {hits_std / hits_ours:.2f}")
    hostile = sorted(n for n in t if n.startswith("Hostile/"))
    if hostile:
        print("hostile rules, compile and match: " +
              ", ".join(f"{n.split('/')[1]}: {t[n] / 1e6:.2f} ms" for n in hostile))


if __name__ == "__main__":
    main()
