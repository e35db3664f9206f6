#!/usr/bin/env python3
"""A host program of the record API with the unit's own sink (host_probe): its whole output and
exit code, the ways a failed write or the heap end it, and the signal dispositions it was started
with, unchanged after the unit's start-up and work.

Usage: host_test.py PATH_TO_HOST_PROBE
"""
import os
import pathlib
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from target import command  # noqa: E402

PROGRAM = None
TIMEOUT = 60

WORK = (b"Unit Init Now!\n"
        b"power: VLN= ++\n --- 23225462[9]  820950625[0]  \n"
        b"root: ....VLN= +\n --- 152399025[0]  \n"
        b"Illegal Root parameter\n"
        b"SetMaxWords after AllocWork error\n"
        b"caught: SetMaxWords after AllocWork error\n")

# The signals that a fault raises, which the probe leaves out (the sanitizers catch them).
SYNCHRONOUS = {signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGTRAP,
               signal.SIGABRT, signal.SIGSYS}

ENDING = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE,
          signal.SIGTSTP, signal.SIGCONT)


def started_with(ignored):
    """A preexec_fn that gives the program exactly these signals ignored and every other one its
    default, none blocked."""
    def start():
        for sig in range(1, 32):
            if sig in (signal.SIGKILL, signal.SIGSTOP):
                continue
            try:
                signal.signal(sig, signal.SIG_IGN if sig in ignored else signal.SIG_DFL)
            except (OSError, ValueError):
                pass
        signal.pthread_sigmask(signal.SIG_SETMASK, [])
    return start


def run(args, ignored=(), stdout=subprocess.PIPE):
    """Runs the probe; returns (exit code, stdout, stderr)."""
    done = subprocess.run(command(PROGRAM, *args), stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=TIMEOUT,
                          preexec_fn=started_with(set(ignored)))
    return done.returncode, done.stdout, done.stderr


def dispositions(ignored):
    shown = sorted(int(sig) for sig in ignored if sig not in SYNCHRONOUS)
    return ("ignored:" + "".join(f" {sig}" for sig in shown) + "\ncaught:\n").encode()


class RecordApiAlone(unittest.TestCase):
    def test_dispositions_stay_as_the_program_was_started_with(self):
        for ignored in ((), (signal.SIGINT,), ENDING):
            with self.subTest(ignored=[sig.name for sig in ignored]):
                self.assertEqual(run(["work"], ignored),
                                 (0, WORK + dispositions(ignored), b""))

    def test_default_fatal_action_writes_the_message_and_ends_with_code_one(self):
        self.assertEqual(run(["fatal"]),
                         (1, b"Unit Init Now!\nSetMaxWords out of range error\n", b""))

    def test_closed_pipe_ends_by_sigpipe_or_as_a_write_error_when_ignored(self):
        # work's text goes out at exit, flood's while the unit writes.
        for mode in ("work", "flood"):
            for ignored, expected in (((), (-signal.SIGPIPE, b"")),
                                      ((signal.SIGPIPE,),
                                       (1, b"vln: write error: Broken pipe\n"))):
                with self.subTest(mode=mode, sigpipe="ignored" if ignored else "default"):
                    read_end, write_end = os.pipe()
                    os.close(read_end)
                    try:
                        code, _, err = run([mode], ignored, stdout=write_end)
                    finally:
                        os.close(write_end)
                    self.assertEqual((code, err), expected)

    def test_full_disk_is_one_line_on_stderr_and_code_one(self):
        with open("/dev/full", "wb") as full:
            for mode in ("work", "flood"):
                self.assertEqual(run([mode], stdout=full),
                                 (1, None, b"vln: write error: No space left on device\n"), mode)

    def test_a_block_the_heap_cannot_give_ends_with_code_one(self):
        code, out, err = run(["take"])
        self.assertEqual((code, out), (1, b"Unit Init Now!\n"))
        self.assertRegex(err.decode(), r"^vln: out of memory \(\d+ bytes\)\n$")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
