#!/usr/bin/env python3
"""The unit's console beside printf, puts, fwrite and putchar (stdio_mix_buffering) under every
kind of stdout buffering, with and without stdout's lock held for good, through a pipe and into
a file: the whole output must be the bytes written, in the order written, with exit code 0 and
nothing on stderr (where a sanitizer would report).

Usage: stdio_mix_buffering_test.py PATH_TO_STDIO_MIX_BUFFERING
"""
import os
import pathlib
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
    def test_every_buffering_with_and_without_the_lock_to_a_pipe_and_a_file(self):
        for buffering in BUFFERINGS:
            for lock in ("lock", "nolock"):
                with self.subTest(buffering=buffering, lock=lock, to="pipe"):
                    self.assertEqual(run(buffering, lock, subprocess.PIPE), (0, EXPECTED, b""))
                with self.subTest(buffering=buffering, lock=lock, to="file"), \
                        tempfile.TemporaryFile() as file:
                    code, _, err = run(buffering, lock, file)
                    file.seek(0)
                    self.assertEqual((code, file.read(), err), (0, EXPECTED, b""))

    def test_stdout_reopened_onto_a_file_from_a_pipe(self):
        for lock in ("lock", "nolock"):
            with self.subTest(lock=lock), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "out")
                code, out, err = run("reopen", lock, subprocess.PIPE, path)
                with open(path, "rb") as file:
                    self.assertEqual((code, out, file.read(), err), (0, b"", EXPECTED, b""))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
