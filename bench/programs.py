#!/usr/bin/env python3
"""Times each program on fixed piped dialogues against its GMP counterpart in bench/.

The programs of a row get the same input; their stdout and exit codes must be equal. Runs
alternate between them, and the table gives the median wall time of each and the ratios.
The repeated dialogues ask the same questions many times, so that the arithmetic and not the
start of the process decides the time. --csv=FILE also writes the rows for bench/report.py.
"""
import argparse
import csv
import os
import statistics
import subprocess
import sys
import time

# Program, input, how the table shows the input, the largest ratio allowed. root reads a
# number and then a precision, so each of its questions is two lines.
DIALOGUES = [
    ("fibonacci", b"233\n" * 500 + b"0\n", "500 x 233, 0", 0.35),
    ("factorial", b"127\n" * 500 + b"0\n", "500 x 127, 0", 0.35),
    ("root", b"2\n2405\n3\n897\n" * 200 + b"0\n", "200 x (2 2405, 3 897), 0", 0.35),
    ("fibonacci", b"233\n0\n", "233 0", 0.7),
    ("factorial", b"127\n0\n", "127 0", 0.7),
    ("root", b"2\n2405\n0\n", "2 2405 0", 0.7),
]


def run(path, stdin):
    start = time.perf_counter()
    done = subprocess.run([path], input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return time.perf_counter() - start, done


def format_time(seconds):
    return "" if seconds is None else f"{seconds * 1e3:.2f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin", default="build/bench/bin", help="folder of the built programs")
    parser.add_argument("--seconds", type=float, default=1.0,
                        help="time spent timing each pair (at least --min-runs runs each)")
    parser.add_argument("--min-runs", type=int, default=10)
    parser.add_argument("--tuned", action="store_true",
                        help="also time gmp_<program>_tuned, built against a GMP for this processor")
    parser.add_argument("--csv", help="also write the rows to this file")
    args = parser.parse_args()
    # The GMP counterparts: Debian's GMP and, with --tuned, the one built for this processor.
    suffixes = ["", "_tuned"] if args.tuned else [""]

    rows = []
    for name, stdin, dialogue, target in DIALOGUES:
        unit = os.path.join(args.bin, name)
        references = [os.path.join(args.bin, "gmp_" + name + suffix) for suffix in suffixes]
        row = {"case": f"{name} ({dialogue})", "target": target, "times": {}, "error": ""}
        rows.append(row)
        if not all(os.path.exists(path) for path in [unit] + references):
            row["error"] = "not built"
            continue
        _, a = run(unit, stdin)
        for reference in references:
            _, b = run(reference, stdin)
            if (a.stdout, a.returncode) != (b.stdout, b.returncode):
                row["error"] = f"output differs (exit {a.returncode} vs {b.returncode})"
                print(f"{name}: {row['error']} from {reference}; stderr: "
                      f"{a.stderr.decode(errors='replace').strip()}", file=sys.stderr)
        # The programs of a row take turns, so that the machine's other work meets all alike.
        times = {path: [] for path in [unit] + references}
        deadline = time.perf_counter() + args.seconds
        while (len(times[unit]) < args.min_runs or time.perf_counter() < deadline):
            for path in times:
                times[path].append(run(path, stdin)[0])
        row["times"] = {path: statistics.median(seconds) for path, seconds in times.items()}
        row["vln"] = row["times"][unit]
        row["gmp"] = [row["times"][reference] for reference in references]

    head = ["vln"] + [f"GMP{suffix}" for suffix in suffixes]
    head += [f"vln / GMP{suffix}" for suffix in suffixes]
    print("| program (piped input) | " + " | ".join(head) + " | target |")
    print("|---|" + "---:|" * len(head) + "---|")
    for row in rows:
        cells = [format_time(row.get("vln"))] + [format_time(t) for t in row.get("gmp", [])]
        cells += [f"{row['vln'] / t:.2f}" for t in row.get("gmp", [])]
        print(f"| {row['case']} | " + " | ".join(cells) + f" | <= {row['target']} "
              f"{row['error']} |")
    if args.csv:
        with open(args.csv, "w", newline="") as out:
            writer = csv.writer(out)
            writer.writerow(["case", "target", "vln_ns", "gmp_ns", "tuned_gmp_ns", "error"])
            for row in rows:
                ns = [row.get("vln")] + row.get("gmp", [])
                ns += [None] * (3 - len(ns))
                writer.writerow([row["case"], row["target"]]
                                + ["" if t is None else f"{t * 1e9:.0f}" for t in ns]
                                + [row["error"]])


if __name__ == "__main__":
    main()
