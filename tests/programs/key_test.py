#!/usr/bin/env python3
"""A key typed during a listing, on a real terminal: runs fibonacci or factorial on a
pseudo-terminal, types "200", Enter and a "5" straight after. The listing must stop after its
first line, the "5" must show at the next prompt as the start of the next number, and Enter must
then list up to index 5. A final "0" ends the program normally.

    key_test.py PROGRAM
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from pty_session import Session  # noqa: E402
from target import command, program_name  # noqa: E402

# What each program shows: the prompt, the last line of the stopped listing and the line after it,
# the last line of the listing to 5 and the line after it.
PROGRAMS = {
    "fibonacci": (b"Enter Fibonacci Number - ", b"   3  VLN= +\n --- 1[0]  \n", b"   4  ",
                  b"   5  VLN= +\n --- 3[0]  \n", b"   6  "),
    "factorial": (b"Enter Factorial Number - ", b"   2  VLN= +\n --- 2[0]  \n", b"   3  ",
                  b"   5  VLN= +\n --- 120[0]  \n", b"   6  "),
}


def fail(message, terminal):
    print(message)
    print("terminal so far:\n" + terminal.shown().decode(errors="replace"))
    sys.exit(1)


def main():
    program = sys.argv[1]
    prompt, stopped_at, not_listed, listed_to_5, not_listed_5 = PROGRAMS[program_name(program)]
    terminal = Session(command(program))
    try:
        terminal.expect(prompt)
        terminal.wait_reading()
        terminal.type(b"200\r5")
        listing = terminal.expect(stopped_at + b"\n" + prompt + b"5")
        if not_listed in listing:
            fail("the listing went on after the key", terminal)

        terminal.type(b"\r")
        listing = terminal.expect(listed_to_5 + b"\n" + prompt)
        if not_listed_5 in listing:
            fail("the listing went past 5", terminal)

        terminal.wait_reading()
        terminal.type(b"0\r")
        code = terminal.end()
        if not terminal.shown().endswith(b"Done!\n"):
            fail("no closing lines", terminal)
        if code != 0:
            fail(f"exit code {code}", terminal)
    finally:
        terminal.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
