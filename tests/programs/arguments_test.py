#!/usr/bin/env python3
"""The command line of one program, end to end: --help and --version answer on stdout with exit
code 0 and nothing of the dialogue; any other argument leaves stdout empty, one usage line on
stderr and exit code 2. Each case compares the whole stdout, the whole stderr and the exit code. The program runs
under its own name, under the name it is installed as (PREFIX and its name), which its messages
then use, and under another name, which they do not.

    arguments_test.py PROGRAM VERSION PREFIX
"""

import os
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from target import command, is_windows, program_name  # noqa: E402

DIALOGUE = {
    "fibonacci":
        "Lists the Fibonacci sequence up to the index typed at each prompt; a key pressed\n"
        "during a listing stops it, and 0 or the end of the input ends the program.\n",
    "factorial":
        "Lists the factorials 2!, 3!, ... up to the number typed at each prompt; a key\n"
        "pressed during a listing stops it, and 0 or the end of the input ends the program.\n",
    "root":
        "Reads a number N and a precision p and prints the square root of N to p decimal\n"
        "places, without the point; an N of 0 or the end of the input ends the program.\n",
}


def help_text(name, plain):
    return (f"Usage: {name} [--help | --version]\n"
            + DIALOGUE[plain]
            + "Exit status: 0 at a normal end; 1 after an error of the unit, a failed write or\n"
            "when memory runs out; 2 for a number that cannot be read or a wrong argument;\n"
            "141 (killed by SIGPIPE) when the reader of a pipe to it has gone.\n"
            f"Manual: man {name} (man/{plain}.1 in the sources).\n")


def usage_error(name, shown):
    return f"{name}: unexpected argument '{shown}'; usage: {name} [--help | --version]\n"


def check(program, name, plain, version):
    """The failures of the cases for a program that calls itself name."""
    # (arguments, stdout, stderr, exit code)
    cases = [
        (["--help"], help_text(name, plain), "", 0),
        (["--version"], f"{name} (vln) {version}\n", "", 0),
        (["--hepl"], "", usage_error(name, "--hepl"), 2),
        (["-h"], "", usage_error(name, "-h"), 2),
        (["5"], "", usage_error(name, "5"), 2),  # the number is typed, not given
        ([""], "", usage_error(name, ""), 2),
        (["--help", "--version"], "", usage_error(name, "--version"), 2),
        (["x", "--help"], "", usage_error(name, "x"), 2),
        (["a\nb\tc"], "", usage_error(name, "a?b?c"), 2),  # still one line
    ]
    failures = []
    for args, out, err, code in cases:
        # Input that the dialogue would answer, had it started.
        run = subprocess.run(command(program, *args), input=b"5\n0\n", capture_output=True,
                             timeout=60)
        got = (run.stdout.decode(errors="replace"), run.stderr.decode(errors="replace"),
               run.returncode)
        if got != (out, err, code):
            failures.append(f"{program} {args!r}: got stdout {got[0]!r}, stderr {got[1]!r}, "
                            f"exit code {got[2]}; expected {out!r}, {err!r}, {code}")
    return failures


def main():
    program, version, prefix = sys.argv[1], sys.argv[2], sys.argv[3]
    plain = program_name(program)
    failures = check(program, plain, plain, version)
    if is_windows(program):  # a link to it would not run as a Windows program
        return report(failures)
    with tempfile.TemporaryDirectory() as scratch:
        for started_as, name in [(prefix + plain, prefix + plain), ("x" + plain, plain)]:
            link = os.path.join(scratch, started_as)
            os.symlink(os.path.abspath(program), link)
            failures += check(link, name, plain, version)
    return report(failures)


def report(failures):
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
