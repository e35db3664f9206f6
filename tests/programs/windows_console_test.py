#!/usr/bin/env python3
"""A Windows program on wine's console, on a pseudo-terminal: the keyboard's end of input
(Ctrl-Z then Enter on an empty line), Ctrl-C (status 130), and a key typed during a listing, which
stops it and starts the next number read. Wine draws the console's text with its own cursor
moves, so the screen is compared without escape sequences and blanks.

    windows_console_test.py PROGRAM
"""

import pathlib
import re
import sys
import tty

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from pty_session import Session  # noqa: E402
from target import command, program_name  # noqa: E402

PROMPTS = {"fibonacci": b"Enter Fibonacci Number - ", "factorial": b"Enter Factorial Number - "}
# The listing's first line for 200, and the listing to 5's last line, as in key_test.py.
STOPPED_AT = {"fibonacci": b"   3  VLN= +\n --- 1[0]  \n", "factorial": b"   2  VLN= +\n --- 2[0]  \n"}
LISTED_TO_5 = {"fibonacci": b"   5  VLN= +\n --- 3[0]  \n", "factorial": b"   5  VLN= +\n --- 120[0]  \n"}


def plain(text):
    return re.sub(rb"\x1b\[[?0-9;]*[A-Za-z]|[ \r\n]", b"", text)


class ConsoleSession(Session):
    """The program on a terminal, in raw mode where raw is true, so that Ctrl-Z reaches wine's
    console as a key instead of stopping it. Ctrl-C reaches it as the terminal's SIGINT, which
    wine turns into the console's Ctrl-C event."""

    def __init__(self, argv, raw):
        super().__init__(argv)
        if raw:
            tty.setraw(self.master)

    def shown(self):
        return plain(self.screen)


def run(program, keys_and_waits, expected_code, what, raw=True):
    name = program_name(program)
    terminal = ConsoleSession(command(program), raw)
    try:
        terminal.expect(plain(PROMPTS[name]))
        for keys, wait in keys_and_waits:
            terminal.type(keys)
            if wait:
                terminal.expect(plain(wait))
        code = terminal.end()
        if code != expected_code:
            print(f"{what}: exit code {code}, expected {expected_code}; screen {terminal.shown()!r}")
            return False
        return True
    finally:
        terminal.close()


def main():
    program = sys.argv[1]
    name = program_name(program)
    prompt = PROMPTS[name]
    ok = run(program, [(b"\x1a\r", b"Done!")], 0, "Ctrl-Z Enter")
    ok &= run(program, [(b"\x03", None)], 130, "Ctrl-C", raw=False)
    ok &= run(program, [(b"200\r5", STOPPED_AT[name] + b"\n" + prompt + b"5"),
                        (b"\r", LISTED_TO_5[name] + b"\n" + prompt), (b"0\r", b"Done!")], 0,
              "a key during a listing")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
