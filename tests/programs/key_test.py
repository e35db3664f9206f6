#!/usr/bin/env python3
"""A key typed during a listing, on a real terminal: runs fibonacci or factorial on a
pseudo-terminal, types "200", Enter and a "5" straight after. The listing must stop after its
first line, the "5" must show at the next prompt as the start of the next number, and Enter must
then list up to index 5. A final "0" ends the program normally.

    key_test.py PROGRAM
"""

import os
import pathlib
import pty
import re
import select
import sys
import time

# What each program shows: the prompt, the last line of the stopped listing, and the last line of
# the listing to 5.
PROGRAMS = {
    "fibonacci": ("Enter Fibonacci Number - ", "   3  VLN= +\n --- 1[0]  \n", "   4  ",
                  "   5  VLN= +\n --- 3[0]  \n", "   6  "),
    "factorial": ("Enter Factorial Number - ", "   2  VLN= +\n --- 2[0]  \n", "   3  ",
                  "   5  VLN= +\n --- 120[0]  \n", "   6  "),
}
CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\r")


class Terminal:
    def __init__(self, program):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execv(program, [program])
        self.raw = b""
        self.ended = False

    def text(self):
        """What the terminal shows, without cursor controls and carriage returns."""
        return CONTROL.sub(b"", self.raw).decode(errors="replace")

    def wait_for(self, wanted, seconds=10):
        deadline = time.monotonic() + seconds
        while wanted not in self.text() and not self.ended:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            if select.select([self.fd], [], [], left)[0]:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:  # the program has ended and closed the terminal
                    chunk = b""
                if chunk:
                    self.raw += chunk
                else:
                    self.ended = True
        if wanted not in self.text():
            fail(f"never saw {wanted!r}", self)

    def type(self, keys):
        os.write(self.fd, keys)

    def close(self):
        self.wait_for("Done!\n")
        while not self.ended and select.select([self.fd], [], [], 10)[0]:
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            self.raw += chunk
            self.ended = not chunk
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def fail(message, terminal):
    print(message)
    print("terminal so far:\n" + terminal.text())
    try:
        os.kill(terminal.pid, 9)
    except ProcessLookupError:
        pass
    sys.exit(1)


def main():
    program = sys.argv[1]
    prompt, stopped_at, not_listed, listed_to_5, not_listed_5 = PROGRAMS[pathlib.Path(program).name]
    terminal = Terminal(program)

    terminal.wait_for(prompt)
    time.sleep(0.2)  # let the program reach its read
    terminal.type(b"200\r5")
    stop = stopped_at + "\n" + prompt + "5"
    terminal.wait_for(stop)
    if not_listed in terminal.text()[: terminal.text().index(stop)]:
        fail("the listing went on after the key", terminal)

    seen = len(terminal.text())
    terminal.type(b"\r")
    terminal.wait_for(listed_to_5 + "\n" + prompt)
    if not_listed_5 in terminal.text()[seen:]:
        fail("the listing went past 5", terminal)

    terminal.type(b"0\r")
    code = terminal.close()
    if code != 0:
        fail(f"exit code {code}", terminal)
    return 0


if __name__ == "__main__":
    sys.exit(main())
