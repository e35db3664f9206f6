#!/usr/bin/env python3
"""Times each program on fixed piped dialogues against its GMP counterpart in bench/.

Both programs of a pair get the same input; their stdout and exit codes must be equal. Runs
alternate between the two, and the table gives the median wall time of each and the ratio.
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
    return f"{seconds * 1e3:.2f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin", default="build/bench/bin", help="folder of the built programs")
    parser.add_argument("--seconds", type=float, default=1.0,
                        help="time spent timing each pair (at least --min-runs runs each)")
    parser.add_argument("--min-runs", type=int, default=10)
    parser.add_argument("--csv", help="also write the rows to this file")
    args = parser.parse_args()

    rows = []
    for name, stdin, dialogue, target in DIALOGUES:
        unit = os.path.join(args.bin, name)
        reference = os.path.join(args.bin, "gmp_" + name)
        if not (os.path.exists(unit) and os.path.exists(reference)):
            rows.append((name, dialogue, "not built", "", "", "", target, None, None))
            continue
        _, a = run(unit, stdin)
        _, b = run(reference, stdin)
        if (a.stdout, a.returncode) != (b.stdout, b.returncode):
            note = f"output differs (exit {a.returncode} vs {b.returncode})"
            print(f"{name}: {note}; stderr: {a.stderr.decode(errors='replace').strip()}",
                  file=sys.stderr)
        else:
            note = ""
        times = {unit: [], reference: []}
        deadline = time.perf_counter() + args.seconds
        while (len(times[unit]) < args.min_runs or time.perf_counter() < deadline):
            for path in (unit, reference):
                times[path].append(run(path, stdin)[0])
        t_unit = statistics.median(times[unit])
        t_ref = statistics.median(times[reference])
        ratio = t_unit / t_ref
        verdict = f"<= {target} " + ("met" if ratio <= target else "MISSED")
        if note:
            verdict += ", " + note
        rows.append((name, dialogue, format_time(t_unit), format_time(t_ref), f"{ratio:.2f}",
                     verdict, target, t_unit, t_ref))

    print("| program (piped input) | vln | GMP | vln / GMP | target |")
    print("|---|---:|---:|---:|---|")
    for name, dialogue, t_unit, t_ref, ratio, verdict, *_ in rows:
        print(f"| {name} ({dialogue}) | {t_unit} | {t_ref} | {ratio} | {verdict} |")
    if args.csv:
        with open(args.csv, "w", newline="") as out:
            writer = csv.writer(out)
            writer.writerow(["case", "target", "vln_ns", "gmp_ns", "error"])
            for name, dialogue, _, _, _, verdict, target, t_unit, t_ref in rows:
                error = "" if t_unit is not None and "differs" not in verdict else verdict
                writer.writerow([f"{name} ({dialogue})", target,
                                 "" if t_unit is None else f"{t_unit * 1e9:.0f}",
                                 "" if t_ref is None else f"{t_ref * 1e9:.0f}", error])


if __name__ == "__main__":
    main()
