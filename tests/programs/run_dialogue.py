#!/usr/bin/env python3
"""Runs one program dialogue: feeds <case>.in to the program through a pipe and compares the
whole stdout with <case>.out and the exit code with <case>.code (0 when that file is missing).
An input error (exit code 2) must also leave a report on stderr; a normal end (0) must not.

    run_dialogue.py PROGRAM CASE      # CASE is the path without its extension
"""

import difflib
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from target import command  # noqa: E402


def main():
    program, case = sys.argv[1], pathlib.Path(sys.argv[2])
    stdin = case.with_suffix(".in").read_bytes()
    expected = case.with_suffix(".out").read_bytes()
    code_file = case.with_suffix(".code")
    expected_code = int(code_file.read_text()) if code_file.exists() else 0

    run = subprocess.run(command(program), input=stdin, capture_output=True, timeout=60)
    failures = []
    if run.stdout != expected:
        diff = difflib.unified_diff(
            expected.decode(errors="replace").splitlines(keepends=True),
            run.stdout.decode(errors="replace").splitlines(keepends=True),
            "expected stdout", "actual stdout")
        failures.append("stdout differs:\n" + "".join(diff))
    if run.returncode != expected_code:
        failures.append(f"exit code {run.returncode}, expected {expected_code}")
    if expected_code == 2 and not run.stderr:
        failures.append("no error report on stderr")
    if expected_code == 0 and run.stderr:
        failures.append("unexpected stderr: " + run.stderr.decode(errors="replace"))

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
