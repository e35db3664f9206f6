#!/usr/bin/env python3
"""Times each program on a fixed piped dialogue against its GMP counterpart in bench/.

Both programs of a pair get the same input; their stdout and exit codes must be equal. Runs
alternate between the two, and the table gives the median wall time of each and the ratio.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

DIALOGUES = [
    ("fibonacci", b"233\n0\n"),
    ("factorial", b"127\n0\n"),
    ("root", b"2\n2405\n0\n"),
]
TARGET = 1.5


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
    args = parser.parse_args()

    rows = []
    for name, stdin in DIALOGUES:
        dialogue = " ".join(stdin.decode().split())
        unit = os.path.join(args.bin, name)
        reference = os.path.join(args.bin, "gmp_" + name)
        if not (os.path.exists(unit) and os.path.exists(reference)):
            rows.append((name, dialogue, "not built", "", "", ""))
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
        verdict = f"<= {TARGET} " + ("met" if ratio <= TARGET else "MISSED")
        if note:
            verdict += ", " + note
        rows.append((name, dialogue, format_time(t_unit), format_time(t_ref), f"{ratio:.2f}",
                     verdict))

    print("| program (piped input) | vln | GMP | vln / GMP | target |")
    print("|---|---:|---:|---:|---|")
    for name, dialogue, t_unit, t_ref, ratio, verdict in rows:
        print(f"| {name} ({dialogue}) | {t_unit} | {t_ref} | {ratio} | {verdict} |")


if __name__ == "__main__":
    main()
