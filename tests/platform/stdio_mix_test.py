#!/usr/bin/env python3
"""A program that mixes the unit's console with printf, puts and std::cout (stdio_mix): its whole
output must come in the order written, through a pipe, into a file and on a pseudo-terminal,
also when the program ends by a signal or cannot write.

Usage: stdio_mix_test.py PATH_TO_STDIO_MIX
"""
import os
import pathlib
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from target import command  # noqa: E402

PROGRAM = None
TIMEOUT = 30


def expected_output():
    lines = ["Unit Init Now!", "printf line", "cout line", "puts line",
             "value: VLN= +", " --- 42[0]  ", "unit, cout, fputs, unit"]
    for i in range(3000):
        lines.append(f"{i} " + ("printf", "cout", "unit")[i % 3])
    lines += ["unit and printf before Flush", "write(2)", "last line"]
    return "".join(line + "\n" for line in lines).encode()


EXPECTED = expected_output()


def default_signals():
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE):
        signal.signal(sig, signal.SIG_DFL)


def run(args, stdout=subprocess.PIPE):
    """Runs the program; returns (exit code, stdout, stderr)."""
    done = subprocess.run(command(PROGRAM, *args), stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=TIMEOUT, preexec_fn=default_signals)
    return done.returncode, done.stdout, done.stderr


class OnTerminal:
    """The program with a pseudo-terminal as standard input and output."""

    def __init__(self, args):
        self.master, slave = os.openpty()
        mode = termios.tcgetattr(slave)
        mode[1] &= ~termios.OPOST  # the screen gets the bytes as written, "\n" not made "\r\n"
        mode[3] &= ~termios.ECHO  # and only the program's output
        termios.tcsetattr(slave, termios.TCSANOW, mode)
        self.process = subprocess.Popen(command(PROGRAM, *args), stdin=slave, stdout=slave,
                                        stderr=subprocess.PIPE, start_new_session=True)
        os.close(slave)
        self.screen = b""

    def read(self, until=None):
        """Reads the screen until it shows `until`, or, without, until the terminal is closed
        (EIO once the program has ended); returns all read so far."""
        deadline = time.monotonic() + TIMEOUT
        while until is None or until not in self.screen:
            ready, _, _ = select.select([self.master], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                raise AssertionError(f"timed out; screen: {self.screen[-200:]!r}")
            try:
                more = os.read(self.master, 65536)
            except OSError:  # EIO: no one has the terminal open any more
                break
            if not more:
                break
            self.screen += more
        return self.screen

    def finish(self):
        screen = self.read()
        err = self.process.stderr.read()
        code = self.process.wait(timeout=TIMEOUT)
        self.close()
        return code, screen, err

    def close(self):
        if self.master < 0:
            return
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()
        os.close(self.master)
        self.master = -1


class StdioMix(unittest.TestCase):
    def test_pipe_file_and_terminal_get_every_line_in_order(self):
        for ending in ([], ["exit"]):
            with self.subTest(ending=ending, to="pipe"):
                self.assertEqual(run(ending), (0, EXPECTED, b""))
            with self.subTest(ending=ending, to="file"), tempfile.TemporaryFile() as file:
                code, _, err = run(ending, stdout=file)
                file.seek(0)
                self.assertEqual((code, file.read(), err), (0, EXPECTED, b""))
            with self.subTest(ending=ending, to="terminal"):
                terminal = OnTerminal(ending)
                self.addCleanup(terminal.close)
                self.assertEqual(terminal.finish(), (0, EXPECTED, b""))

    def test_terminal_shows_each_write_at_once(self):
        terminal = OnTerminal(["dots"])
        self.addCleanup(terminal.close)
        terminal.read(until=b"step...")  # while the program waits for input
        os.write(terminal.master, b"\n")
        code, screen, err = terminal.finish()
        self.assertEqual((code, screen, err), (0, b"Unit Init Now!\nstep...done\n", b""))

    def test_ending_signal_writes_out_the_text_of_every_writer(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                process = subprocess.Popen(command(PROGRAM, "wait"), stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           preexec_fn=default_signals)
                try:
                    self.assertEqual(process.stderr.readline(), b"ready\n")
                    process.send_signal(sig)
                    out, _ = process.communicate(timeout=TIMEOUT)
                finally:
                    process.kill()
                    process.wait()
                self.assertEqual((process.returncode, out),
                                 (-sig, b"Unit Init Now!\nunit pending\nprintf pending\n"
                                        b"cout pending"))

    def test_a_write_that_fails_ends_with_code_one_whoever_wrote(self):
        with open("/dev/full", "wb") as full:
            for ending in ([], ["exit"]):
                self.assertEqual(
                    run(ending, stdout=full),
                    (1, None, b"stdio_mix: write error: No space left on device\n"), ending)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
