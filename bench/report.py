#!/usr/bin/env python3
"""Joins the times of one make bench run into one table, a JSON file and a picture.

Inputs (CSV): vln_bench --csv (the unit, Debian's GMP, libtommath, Boost cpp_int), vln_bench_tuned
--csv (the unit and a GMP built for this processor, where there is one), python_bench.py (Python's
int) and programs.py (the programs against their GMP counterparts). A ratio is a time over GMP's
on the same case, measured by the same program: the unit against each GMP, the peers against
Debian's GMP. The targets hold for the unit against the tuned GMP where there is one. Writes the
Markdown table to --markdown, all numbers to --json, with matplotlib the ratios against size to
--picture, and to stdout a narrower table of the unit against GMP. --stamp (date, commit,
processor) titles the table and the picture; each --about line (which GMP, the code's size)
goes under the title and before the console's table.
"""
import argparse
import csv
import json
import math
import os
import sys

PEERS = [("tommath", "libtommath"), ("boost", "Boost cpp_int"), ("python", "Python int")]
SHORT = {"tommath": "tommath", "boost": "Boost", "python": "Python"}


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


def rows_of(unit, tuned, python, programs):
    """The cases in the order of the unit's CSV, then the programs; tuned may be empty."""
    python_by_case = {row["case"]: row for row in python}
    tuned_by_case = {row["case"]: row for row in tuned}
    rows = []
    for row in unit:
        times = {name: number(row[name + "_ns"]) for name in ("vln", "gmp", "tommath", "boost")}
        errors = [row["error"]] if row["error"] else []
        peer = python_by_case.get(row["case"])
        if peer:
            times["python"] = number(peer["python_ns"])
            if peer["error"]:
                errors.append("python: " + peer["error"])
        mine = tuned_by_case.get(row["case"])
        if mine:
            times["vln_tuned"] = number(mine["vln_ns"])
            times["gmp_tuned"] = number(mine["gmp_ns"])
            if mine["error"]:
                errors.append("beside the tuned GMP: " + mine["error"])
        rows.append({"case": row["case"], "operation": row["operation"],
                     "words": int(row["words"]), "target": number(row["target"]) or None,
                     "times_ns": times, "error": "; ".join(errors)})
    for row in programs:
        times = {"vln": number(row["vln_ns"]), "gmp": number(row["gmp_ns"])}
        if number(row.get("tuned_gmp_ns")) is not None:  # one run beside both GMPs
            times["vln_tuned"] = times["vln"]
            times["gmp_tuned"] = number(row["tuned_gmp_ns"])
        rows.append({"case": row["case"], "operation": "Program", "words": None,
                     "target": number(row["target"]), "times_ns": times, "error": row["error"]})
    for row in rows:
        times = row["times_ns"]
        row["ratios"] = {}
        for name, over in [("vln", "gmp"), ("vln_tuned", "gmp_tuned")] + [
                (peer, "gmp") for peer, _ in PEERS]:
            if times.get(name) is not None and times.get(over):
                row["ratios"][name] = times[name] / times[over]
        vln = times.get("vln")
        row["vln_faster_than"] = {name: vln < times[name] for name, _ in PEERS
                                  if vln is not None and times.get(name) is not None}
        ratio = anchor(row)
        row["met"] = None if row["target"] is None or ratio is None else ratio <= row["target"]
    return rows


def anchor(row):
    """The ratio that the target is for: the unit over the tuned GMP, else over Debian's."""
    ratios = row["ratios"]
    return ratios.get("vln_tuned", ratios.get("vln"))


def has_tuned(rows):
    return any("vln_tuned" in row["ratios"] for row in rows)


def shown_vln(row):
    """The unit's time in the table: from the run beside the tuned GMP where there is one."""
    times = row["times_ns"]
    return times.get("vln_tuned", times.get("vln"))


def table(rows):
    tuned = has_tuned(rows)
    head = ["case", "vln", "Debian GMP"] + (["tuned GMP"] if tuned else [])
    head += [f"{label} / Debian GMP" for _, label in PEERS]
    head += ["vln / Debian GMP"] + (["vln / tuned GMP"] if tuned else [])
    head += ["target", "vln faster than"]
    lines = ["| " + " | ".join(head) + " |", "|---|" + "---:|" * (len(head) - 3) + "---|---|"]
    for row in rows:
        ratios = row["ratios"]
        faster = row["vln_faster_than"]
        versus = ", ".join(f"{SHORT[name]} {'yes' if faster[name] else 'no'}"
                           for name, _ in PEERS if name in faster)
        times = row["times_ns"]
        cells = [row["case"], format_time(shown_vln(row)), format_time(times.get("gmp"))]
        cells += [format_time(times.get("gmp_tuned"))] if tuned else []
        cells += [format_ratio(ratios.get(name)) for name, _ in PEERS]
        cells += [format_ratio(ratios.get("vln"))]
        cells += [format_ratio(ratios.get("vln_tuned"))] if tuned else []
        cells += [verdict(row), versus]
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
    """The unit against each GMP, one row per case, in columns that fit 100 characters."""
    tuned = has_tuned(rows)
    head = ["case", "vln", "Debian GMP"] + (["tuned GMP"] if tuned else [])
    head += ["vln/Debian"] + (["vln/tuned"] if tuned else []) + ["target"]
    lines = [head]
    for row in rows:
        times, ratios = row["times_ns"], row["ratios"]
        line = [row["case"], format_time(shown_vln(row)), format_time(times.get("gmp"))]
        line += [format_time(times.get("gmp_tuned"))] if tuned else []
        line += [format_ratio(ratios.get("vln"))]
        line += [format_ratio(ratios.get("vln_tuned"))] if tuned else []
        lines.append(line + [verdict(row)])
    width = [max(len(line[i]) for line in lines) for i in range(len(head) - 1)]
    return "\n".join(
        "  ".join([f"{line[0]:<{width[0]}}"] +
                  [f"{cell:>{w}}" for cell, w in zip(line[1:-1], width[1:])] + [line[-1]]).rstrip()
        for line in lines)


# The picture's highest mark, 2^TOP.
TOP = 6
# The lines of the picture: what, over which GMP, colour, marker, line style and width.
LINES = [("vln", "vln / Debian GMP", "#e8918f", "o", "--", 1.4),
         ("vln_tuned", "vln / tuned GMP", "tab:red", "o", "-", 2.4),
         ("tommath", "libtommath / Debian GMP", "tab:blue", "s", "-", 1),
         ("boost", "Boost cpp_int / Debian GMP", "tab:green", "^", "-", 1),
         ("python", "Python int / Debian GMP", "tab:purple", "D", "-", 1)]


def picture(rows, path, stamp):
    """One panel per operation and one for the programs: each library's time over GMP's on a
    log2 axis with one range for all panels, GMP = 1 marked."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("no matplotlib: no picture", file=sys.stderr)
        return False
    operations = []
    for row in rows:
        if row["operation"] not in operations:
            operations.append(row["operation"])
    if "Program" in operations:  # the programs' panel last
        operations.remove("Program")
        operations.append("Program")
    ratios = [r for row in rows for r in row["ratios"].values() if r > 0]
    ratios += [row["target"] for row in rows if row["target"]]
    if not ratios:
        return False
    # Whole powers of two around every ratio of the run, at least 1/2 to 2; a ratio above
    # TOP (the peers' slowest) is drawn on the top edge, so that the rest keeps its room.
    low = min(-1, math.floor(math.log2(min(ratios)) - 0.15))
    high = min(max(1, math.ceil(math.log2(max(ratios)) + 0.15)), TOP)
    clipped = max(ratios) > 2.0 ** high
    columns = 4
    lines = (len(operations) + columns - 1) // columns
    figure, axes = plt.subplots(lines, columns, figsize=(4.4 * columns, 4.6 * lines),
                                squeeze=False)
    for index, operation in enumerate(operations):
        ax = axes[index // columns][index % columns]
        mine = [row for row in rows if row["operation"] == operation]
        programs = operation == "Program"
        # The programs' dialogues stand side by side; the operations' sizes on a log axis.
        place = ({row["case"]: i for i, row in enumerate(mine)} if programs
                 else {row["case"]: row["words"] for row in mine})
        for name, label, colour, marker, style, width in LINES:
            points = sorted((place[row["case"]], min(row["ratios"][name], 2.0 ** high))
                            for row in mine if name in row["ratios"])
            if points:
                # The programs' dialogues are not a series: points only.
                ax.plot([p[0] for p in points], [p[1] for p in points], marker=marker,
                        color=colour, label=label, linestyle="none" if programs else style,
                        linewidth=width, markersize=6 if name.startswith("vln") else 4,
                        clip_on=False)
        targets = sorted((place[row["case"]], row["target"]) for row in mine if row["target"])
        if targets:
            ax.plot([t[0] for t in targets], [t[1] for t in targets], color="black",
                    linestyle="none", marker="_", markersize=16, markeredgewidth=2,
                    label="vln target (vln / tuned GMP)" if has_tuned(rows) else "vln target")
        ax.axhline(1.0, color="black", linewidth=1.2, label="GMP = 1")
        ax.set_yscale("log", base=2)
        ax.set_ylim(2.0 ** low, 2.0 ** high)
        ticks = [2.0 ** e for e in range(low, high + 1)]
        ax.set_yticks(ticks)
        ax.set_yticklabels([f"{t:g}" for t in ticks])
        ax.minorticks_off()
        if programs:
            ax.set_title("Programs (piped dialogues)")
            ax.set_xticks(range(len(mine)))
            ax.set_xticklabels([row["case"].replace(" (", "\n(") for row in mine],
                               fontsize=7, rotation=35, ha="right", rotation_mode="anchor")
            ax.set_xlim(-0.5, len(mine) - 0.5)
        else:
            ax.set_title(operation)
            sizes = sorted({row["words"] for row in mine})
            if len(sizes) > 1:
                ax.set_xscale("log")
            ax.set_xticks(sizes)
            dense = len(sizes) > 5  # sizes close together on the log axis, labels turned
            ax.set_xticklabels([str(s) for s in sizes], fontsize=8 if dense else 10,
                               rotation=45 if dense else 0)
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
    figure.subplots_adjust(top=1 - 1.4 * inch)
    title = "Time over GMP's time, log2 scale (below 1: faster than GMP"
    title += f"; above {2 ** high:g} drawn on the top edge)" if clipped else ")"
    title += f"\n{stamp}" if stamp else ""
    figure.suptitle(title, y=1 - 0.05 * inch, va="top")
    figure.legend(handles.values(), handles.keys(), loc="upper center",
                  ncol=(len(handles) + 1) // 2, bbox_to_anchor=(0.5, 1 - 0.55 * inch),
                  frameon=False)
    figure.savefig(path, dpi=90)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--unit", required=True)
    parser.add_argument("--tuned", help="vln_bench_tuned's CSV, where there is a tuned GMP")
    parser.add_argument("--python")
    parser.add_argument("--programs")
    parser.add_argument("--markdown")
    parser.add_argument("--json")
    parser.add_argument("--picture")
    parser.add_argument("--stamp", default="", help="date, commit and processor of the run")
    parser.add_argument("--about", action="append", default=[],
                        help="a line on the run: which GMP, the code's size")
    args = parser.parse_args()

    rows = rows_of(read_csv(args.unit), read_csv(args.tuned), read_csv(args.python),
                   read_csv(args.programs))
    title = f"# Benchmarks of {args.stamp}" if args.stamp else ""
    for line in args.about:
        print(line)
    print()
    print(console_table(rows))
    if args.markdown:
        about = "".join(f"- {line}\n" for line in args.about)
        with open(args.markdown, "w") as f:
            f.write((title + "\n\n" if title else "") + (about + "\n" if about else "") +
                    table(rows) + "\n")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"title": title, "about": args.about, "rows": rows}, f, indent=1)
    if args.picture:
        picture(rows, args.picture, args.stamp)


if __name__ == "__main__":
    main()
