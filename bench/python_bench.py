#!/usr/bin/env python3
"""Times Python's int on the operands that vln_bench wrote (--operands=FILE).

Each case's result is checked once against GMP's result from the same file, then timed with
timeit: the median of three repeats, each long enough for timeit's autorange. Writes one CSV
line per case: case, time per operation in ns, error.
"""
import argparse
import csv
import json
import re
import sys
import timeit

# Python refuses str() of more than 4300 digits by default.
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)

# Per operation: the statement timed, the operations it does, and its result from the names.
# The additions, as the unit's, are x := x + y and then x := x + (-y).
STATEMENTS = {
    "add": ("x = x + b; x = x + m", 2, lambda v: [v["a"] + v["b"]]),
    "multiply": ("a * b", 1, lambda v: [v["a"] * v["b"]]),
    "square": ("a * a", 1, lambda v: [v["a"] * v["a"]]),
    "divide": ("divmod(a, b)", 1, lambda v: list(divmod(v["a"], v["b"]))),
    "output": ("str(a)", 1, lambda v: [str(v["a"])]),
    "power": ("pow(10, e)", 1, lambda v: [pow(10, v["e"])]),
}


def names_of(case):
    operands = [int(x, 16) for x in case["operands"]]
    names = dict(zip("ab", operands))
    names["e"] = case["size"]
    names["m"] = -names.get("b", 0)
    return names


def expected_of(case):
    if case["operation"] == "output":
        return case["expected"]
    return [int(x, 16) for x in case["expected"]]


def time_case(case, repeats):
    statement, calls, result = STATEMENTS[case["operation"]]
    names = names_of(case)
    if result(names) != expected_of(case):
        return None, "result differs from GMP"
    setup = "x = a" if "x" in statement else "pass"
    timer = timeit.Timer(statement, setup=setup, globals=names)
    number, _ = timer.autorange()
    best = sorted(timer.repeat(repeat=repeats, number=number))
    return best[len(best) // 2] / number / calls * 1e9, ""


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("operands", help="the file of vln_bench --operands")
    parser.add_argument("--csv", required=True, help="where to write the times")
    parser.add_argument("--filter", default=".", help="regex of the cases to run")
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()

    with open(args.operands) as f:
        cases = json.load(f)
    with open(args.csv, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["case", "python_ns", "error"])
        for case in cases:
            if case["operation"] not in STATEMENTS or not re.search(args.filter, case["case"]):
                continue
            ns, error = time_case(case, args.repeats)
            writer.writerow([case["case"], "" if ns is None else f"{ns:.3f}", error])
            shown = error if error else f"{ns:.0f} ns"
            print(f"{case['case'] + '/python':<36} {shown}")


if __name__ == "__main__":
    main()
