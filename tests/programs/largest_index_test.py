#!/usr/bin/env python3
"""factorial asked for the largest index a 16-bit number holds, 32767, then 0.

The index counts past 32767 only if it is wider than 16 bits; a 16-bit one wraps and the listing
never ends. The transcript is too long to keep as a golden file, so its shape is checked: every
index from 2 to 32767 is listed once, from 128 on each after the warning, and the program ends
with the closing lines and exit code 0.
"""
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from target import command  # noqa: E402

WARNING = "multiply result - too big error"


def main(program):
    run = subprocess.run(command(program), input=b"32767\n0\n", capture_output=True, timeout=120)
    lines = run.stdout.decode().split("\n")
    # An index line is "<index>  VLN= +..."; the first follows the prompt on its line.
    indexes = [int(line.split("VLN=")[0].split()[-1]) for line in lines if "VLN=" in line]
    failures = []
    if run.returncode != 0:
        failures.append(f"exit code {run.returncode}, wanted 0")
    if indexes != list(range(2, 32768)):
        failures.append(f"indexes {indexes[:3]}...{indexes[-3:]} ({len(indexes)} of them)")
    if lines.count(WARNING) != 32767 - 127:
        failures.append(f"{lines.count(WARNING)} warnings, wanted {32767 - 127}")
    if lines[-3:] != ["Enter Factorial Number - --------------------------------", "Done!", ""]:
        failures.append(f"ends with {lines[-3:]}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
