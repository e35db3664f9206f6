#!/usr/bin/env python3
"""Joins the times of one make bench run into one table, a JSON file and a picture.

Inputs (CSV): vln_bench --csv (the unit, GMP, libtommath, Boost cpp_int), python_bench.py
(Python's int) and programs.py (the programs against their GMP counterparts). Every ratio is a
library's time over GMP's on the same case. Writes the Markdown table to --markdown, all numbers
to --json, with matplotlib the ratios against size to --picture, and to stdout a narrower table
of the unit against GMP. --stamp (date, commit, processor) titles the table and the picture.
"""
import argparse
import csv
import json
import os
import sys

PEERS = [("tommath", "libtommath"), ("boost", "Boost cpp_int"), ("python", "Python int")]
SHORT = {"tommath": "tommath", "boost": "Boost", "python": "Python"}
# Ratios marked on the picture's logarithmic axes.
TICKS = [0.5, 0.75, 1, 1.25, 1.5, 2, 3, 5, 10, 20, 50, 100, 200, 500, 1000]
WIDE_TICKS = [0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000]  # for a range of more than 30
FINE_TICKS = [0.7, 0.8, 0.9, 1, 1.1, 1.2, 1.3, 1.4, 1.5]  # for a range that TICKS marks twice or less


def read_csv(path):
    if not path or not os.path.exists(path):
        return []
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def number(text):
    return float(text) if text not in (None, "") else None


def format_time(ns):
    if ns is None:
        return ""
    if ns < 1e3:
        return f"{ns:.0f} ns"
    if ns < 1e6:
        return f"{ns / 1e3:.2f} us"
    return f"{ns / 1e6:.2f} ms"


def format_ratio(ratio):
    if ratio is None:
        return ""
    return f"{ratio:.2f}" if ratio < 10 else f"{ratio:.1f}"


def rows_of(unit, python, programs):
    python_by_case = {row["case"]: row for row in python}
    rows = []
    for row in unit:
        times = {name: number(row[name + "_ns"]) for name in ("vln", "gmp", "tommath", "boost")}
        errors = [row["error"]] if row["error"] else []
        peer = python_by_case.get(row["case"])
        if peer:
            times["python"] = number(peer["python_ns"])
            if peer["error"]:
                errors.append("python: " + peer["error"])
        rows.append({"case": row["case"], "operation": row["operation"],
                     "words": int(row["words"]), "target": number(row["target"]) or None,
                     "times_ns": times, "error": "; ".join(errors)})
    for row in programs:
        rows.append({"case": row["case"], "operation": "Program", "words": None,
                     "target": number(row["target"]),
                     "times_ns": {"vln": number(row["vln_ns"]), "gmp": number(row["gmp_ns"])},
                     "error": row["error"]})
    for row in rows:
        times = row["times_ns"]
        gmp = times.get("gmp")
        row["ratios"] = {name: t / gmp for name, t in times.items()
                         if name != "gmp" and t is not None and gmp}
        vln = times.get("vln")
        row["vln_faster_than"] = {name: vln < times[name] for name, _ in PEERS
                                  if vln is not None and times.get(name) is not None}
        ratio = row["ratios"].get("vln")
        row["met"] = None if row["target"] is None or ratio is None else ratio <= row["target"]
    return rows


def table(rows):
    head = ["case", "vln", "GMP"] + [f"{label} / GMP" for _, label in PEERS]
    head += ["vln / GMP", "target", "vln faster than"]
    lines = ["| " + " | ".join(head) + " |",
             "|---|---:|---:|" + "---:|" * len(PEERS) + "---:|---|---|"]
    for row in rows:
        ratios = row["ratios"]
        target = verdict(row)
        faster = row["vln_faster_than"]
        versus = ", ".join(f"{SHORT[name]} {'yes' if faster[name] else 'no'}"
                           for name, _ in PEERS if name in faster)
        cells = [row["case"], format_time(row["times_ns"].get("vln")),
                 format_time(row["times_ns"].get("gmp"))]
        cells += [format_ratio(ratios.get(name)) for name, _ in PEERS]
        cells += [format_ratio(ratios.get("vln")), target, versus]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def verdict(row):
    """The row's target and whether this run met it, then its error, if any."""
    shown = ""
    if row["target"] is not None:
        shown = f"<= {row['target']:g}"
        if row["met"] is not None:
            shown += " met" if row["met"] else " MISSED"
    if row["error"]:
        shown = (shown + ", " if shown else "") + row["error"]
    return shown


def console_table(rows):
    """The unit against GMP, one row per case, in columns that fit 100 characters."""
    head = ("case", "vln", "GMP", "vln/GMP", "target")
    lines = [head]
    for row in rows:
        lines.append((row["case"], format_time(row["times_ns"].get("vln")),
                      format_time(row["times_ns"].get("gmp")),
                      format_ratio(row["ratios"].get("vln")), verdict(row)))
    width = [max(len(line[i]) for line in lines) for i in range(4)]
    return "\n".join(f"{line[0]:<{width[0]}}  {line[1]:>{width[1]}}  {line[2]:>{width[2]}}  "
                     f"{line[3]:>{width[3]}}  {line[4]}".rstrip() for line in lines)


def picture(rows, path, stamp):
    """One panel per operation, ratio to GMP against size, one line per library."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("no matplotlib: no picture", file=sys.stderr)
        return False
    operations = []
    for row in rows:
        if row["operation"] != "Program" and row["operation"] not in operations:
            operations.append(row["operation"])
    if not operations:
        return False  # only the programs ran: nothing to draw
    libraries = [("vln", "vln")] + PEERS
    styles = {"vln": ("tab:red", "o"), "tommath": ("tab:blue", "s"),
              "boost": ("tab:green", "^"), "python": ("tab:purple", "D")}
    columns = 4
    lines = (len(operations) + columns - 1) // columns
    figure, axes = plt.subplots(lines, columns, figsize=(4.2 * columns, 3.6 * lines),
                                squeeze=False)
    for index, operation in enumerate(operations):
        ax = axes[index // columns][index % columns]
        mine = [row for row in rows if row["operation"] == operation]
        for name, label in libraries:
            points = sorted((row["words"], row["ratios"][name]) for row in mine
                            if name in row["ratios"])
            if points:
                colour, marker = styles[name]
                ax.plot([p[0] for p in points], [p[1] for p in points], marker=marker,
                        color=colour, label=label, linewidth=2 if name == "vln" else 1.2)
        targets = sorted((row["words"], row["target"]) for row in mine if row["target"])
        if targets:
            ax.plot([t[0] for t in targets], [t[1] for t in targets], color="black",
                    linestyle=":", marker="_", markersize=14, label="vln target")
        ax.axhline(1.0, color="grey", linewidth=0.8)
        ax.set_title(operation)
        ax.set_yscale("log")
        sizes = sorted({row["words"] for row in mine})
        if len(sizes) > 1:
            ax.set_xscale("log")
        ax.set_xticks(sizes)
        ax.set_xticklabels([str(s) for s in sizes])
        low, high = ax.get_ylim()
        ticks = [t for t in (WIDE_TICKS if high > 30 * low else TICKS) if low <= t <= high]
        if len(ticks) < 3:
            ticks = [t for t in FINE_TICKS if low <= t <= high]
        ax.set_yticks(ticks)
        ax.set_yticklabels([f"{t:g}" for t in ticks])
        ax.minorticks_off()
        ax.set_xlabel("exponent" if operation == "Power" else "words (16 bits)")
        ax.set_ylabel("time / GMP's time")
        ax.grid(True, which="major", alpha=0.3)
    for index in range(len(operations), lines * columns):
        axes[index // columns][index % columns].axis("off")
    # One legend for every panel, in a band of its own between the title and the panels.
    handles = {}
    for ax in figure.axes:
        for handle, label in zip(*ax.get_legend_handles_labels()):
            handles.setdefault(label, handle)
    # The panels laid out first, then moved down for the title's two lines and the legend.
    figure.tight_layout()
    inch = 1 / figure.get_figheight()  # in the figure's height
    figure.subplots_adjust(top=1 - 1.1 * inch)
    title = "Time over GMP's time (lower is faster; GMP = 1)" + (f"\n{stamp}" if stamp else "")
    figure.suptitle(title, y=1 - 0.05 * inch, va="top")
    figure.legend(handles.values(), handles.keys(), loc="upper center", ncol=len(handles),
                  bbox_to_anchor=(0.5, 1 - 0.5 * inch), frameon=False)
    figure.savefig(path, dpi=90)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--unit", required=True)
    parser.add_argument("--python")
    parser.add_argument("--programs")
    parser.add_argument("--markdown")
    parser.add_argument("--json")
    parser.add_argument("--picture")
    parser.add_argument("--stamp", default="", help="date, commit and processor of the run")
    args = parser.parse_args()

    rows = rows_of(read_csv(args.unit), read_csv(args.python), read_csv(args.programs))
    title = f"# Benchmarks of {args.stamp}" if args.stamp else ""
    print(console_table(rows))
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write((title + "\n\n" if title else "") + table(rows) + "\n")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"title": title, "rows": rows}, f, indent=1)
    if args.picture:
        picture(rows, args.picture, args.stamp)


if __name__ == "__main__":
    main()
