#!/usr/bin/env python3
"""The unit's console beside printf, puts, fwrite and putchar (stdio_mix_buffering) under every
kind of stdout buffering, with and without stdout's lock held for good, through a pipe and into
a file: the whole output must be the bytes written, in the order written, with exit code 0 and
nothing on stderr (where a sanitizer would report).

Usage: stdio_mix_buffering_test.py PATH_TO_STDIO_MIX_BUFFERING
"""
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import unittest

TESTS = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TESTS / "support"))
sys.path.insert(0, str(TESTS / "programs"))
from golden import vln_text  # noqa: E402
from target import command  # noqa: E402

PROGRAM = None
TIMEOUT = 120
BUFFERINGS = ["default", "unbuffered", "full1", "full7", "full64", "line", "line64", "gather"]


def expected_output():
    out = ["Unit Init Now!\n", "value: ", vln_text(2**15999), "\n"]
    for i in range(400):
        out.append(f"{i} printf {i:6d} unit " + chr(ord("a") + i % 26) * (i % 70))
        if i % 5 == 0:
            out.append(" " + vln_text(2 ** (i * 997 % 16000)))
        out.append("|| puts\n")
        if i % 100 == 50:
            out.append("Two Big in TwoNth\nunit and printf before Flush\nwrite(2)\n")
    return "".join(out).encode()


EXPECTED = expected_output()


def run(buffering, lock, stdout, *file):
    done = subprocess.run(command(PROGRAM, buffering, lock, *file), stdin=subprocess.DEVNULL,
                          stdout=stdout, stderr=subprocess.PIPE, timeout=TIMEOUT)
    return done.returncode, done.stdout, done.stderr


class Buffering(unittest.TestCase):
    def assert_output(self, code, out, err):
        """Exit code 0, nothing on stderr and the expected output, or where it first differs."""
        self.assertEqual((code, err), (0, b""))
        if out != EXPECTED:
            at = next((i for i, (a, b) in enumerate(zip(out, EXPECTED)) if a != b),
                      min(len(out), len(EXPECTED)))
            self.fail(f"{len(out)} bytes, {len(EXPECTED)} expected, first differing at {at}: "
                      f"{out[at - 30:at + 30]!r} for {EXPECTED[at - 30:at + 30]!r}")

    def test_every_buffering_with_and_without_the_lock_to_a_pipe_and_a_file(self):
        for buffering in BUFFERINGS:
            for lock in ("lock", "nolock"):
                with self.subTest(buffering=buffering, lock=lock, to="pipe"):
                    self.assert_output(*run(buffering, lock, subprocess.PIPE))
                with self.subTest(buffering=buffering, lock=lock, to="file"), \
                        tempfile.TemporaryFile() as file:
                    code, _, err = run(buffering, lock, file)
                    file.seek(0)
                    self.assert_output(code, file.read(), err)

    def test_stdout_reopened_onto_a_file_from_a_pipe(self):
        for lock in ("lock", "nolock"):
            with self.subTest(lock=lock), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "out")
                code, out, err = run("reopen", lock, subprocess.PIPE, path)
                self.assertEqual(out, b"")
                with open(path, "rb") as file:
                    self.assert_output(code, file.read(), err)

    def test_an_ending_signal_writes_out_what_every_buffering_holds(self):
        for buffering in BUFFERINGS:
            with self.subTest(buffering=buffering):
                process = subprocess.Popen(command(PROGRAM, buffering, "lock", "wait"),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE,
                                           preexec_fn=lambda: signal.signal(signal.SIGTERM,
                                                                            signal.SIG_DFL))
                try:
                    self.assertEqual(process.stderr.readline(), b"ready\n")
                    process.send_signal(signal.SIGTERM)
                    out, err = process.communicate(timeout=TIMEOUT)
                finally:
                    process.kill()
                    process.wait()
                self.assertEqual((process.returncode, out, err),
                                 (-signal.SIGTERM, b"Unit Init Now!\nunit pending\nprintf pending\n"
                                                   b"unit, no line end", b""))

if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
