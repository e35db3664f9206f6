#!/usr/bin/env python3
"""Runs vln_bench one group of cases at a time (Add, Multiply, ...: the first word of a case's
name) and prints a short line per group; Google Benchmark's own lines go to the log.

Within a group the repetitions of every case and library are interleaved at random, so that a
burst of the machine's other work slows one repetition of several cases instead of every
repetition of one. The groups' CSV files are joined into one for bench/report.py.

With --tuned-bench (vln_bench_tuned, built against a GMP for this processor) each group runs
again right after, the unit and that GMP only, into --tuned-csv.
"""
import argparse
import os
import subprocess
import sys
import time


def names(bench, pattern):
    listed = subprocess.run([bench, "--benchmark_list_tests=true", f"--benchmark_filter={pattern}"],
                            capture_output=True, text=True, check=True).stdout
    return [line for line in listed.splitlines() if "/" in line]


def escaped(name):
    """name as a regular expression that matches just it (Google Benchmark's, std::regex)."""
    return "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in name)


def groups(benchmarks):
    """{group: [case, ...]} in the order of the list, a case once for all its libraries."""
    found = {}
    for name in benchmarks:
        case = name.rsplit("/", 1)[0]
        cases = found.setdefault(case.split(" ", 1)[0], [])
        if case not in cases:
            cases.append(case)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bench", required=True, help="the vln_bench binary")
    parser.add_argument("--filter", default=".")
    parser.add_argument("--min-time", default="0.1")
    parser.add_argument("--repetitions", default="5")
    parser.add_argument("--csv", required=True, help="the joined CSV file")
    parser.add_argument("--operands", required=True, help="for bench/python_bench.py")
    parser.add_argument("--log", required=True, help="appended with Google Benchmark's output")
    parser.add_argument("--tuned-bench", help="vln_bench_tuned, to run after each group")
    parser.add_argument("--tuned-csv", help="the joined CSV file of --tuned-bench")
    args = parser.parse_args()
    runs = [(args.bench, "", args.csv, ".")]
    if args.tuned_bench:
        runs.append((args.tuned_bench, "(vln|gmp)$", args.tuned_csv, "tuned."))

    found = groups(names(args.bench, args.filter))
    if not found:
        print(f"no case matches {args.filter!r}", file=sys.stderr)
        return 1
    header, lines = {}, {}
    with open(args.log, "a") as log:
        for index, (group, cases) in enumerate(found.items()):
            start = time.monotonic()
            pattern = "^(" + "|".join(escaped(case) for case in cases) + ")/"
            for bench, libraries, csv, part_name in runs:
                part = f"{args.csv}.{part_name}{index}"
                command = [bench, f"--benchmark_min_time={args.min_time}",
                           f"--benchmark_repetitions={args.repetitions}",
                           "--benchmark_enable_random_interleaving=true",
                           f"--benchmark_filter={pattern}{libraries}", f"--csv={part}"]
                if index == 0 and bench == args.bench:
                    command.append(f"--operands={args.operands}")
                log.write(f"\n$ {' '.join(command)}\n")
                log.flush()
                done = subprocess.run(command, stdout=log, stderr=subprocess.STDOUT)
                name = os.path.basename(bench)
                if done.returncode != 0:
                    print(f"{name} failed on {group} (exit {done.returncode}); see {args.log}",
                          file=sys.stderr)
                    return 1
                with open(part) as f:
                    rows = f.read().splitlines()
                if len(rows) != len(cases) + 1:
                    print(f"{name} gave {len(rows) - 1} of the {len(cases)} cases of {group}; "
                          f"see {args.log}", file=sys.stderr)
                    return 1
                header[csv] = rows[0]
                lines[csv] = lines.get(csv, []) + rows[1:]
            count = f"{len(cases)} case{'s' if len(cases) > 1 else ''}"
            print(f"  {group:<15} {count:<12} {time.monotonic() - start:6.1f} s", flush=True)
    for _, _, csv, _ in runs:
        with open(csv, "w") as out:
            out.write("\n".join([header[csv]] + lines[csv]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
