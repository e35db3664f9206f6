#!/usr/bin/env python3
"""The real console services end to end, through console_probe with piped input and output:
the line input and its errors, buffered output and its write errors, the heap, the exit codes,
and the output that a signal still writes out.

Usage: console_test.py PATH_TO_CONSOLE_PROBE
"""
import os
import pathlib
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from target import address_bits, command  # noqa: E402

PROBE = None
TIMEOUT = 30


def default_signals():
    # The probe must see the signals as a shell in the foreground would give them.
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE):
        signal.signal(sig, signal.SIG_DFL)


def run(steps, stdin=b"", stdout=subprocess.PIPE, env=None):
    """Runs the probe; returns (exit code, stdout, stderr)."""
    process = subprocess.Popen(command(PROBE, *steps), stdin=subprocess.PIPE, stdout=stdout,
                               stderr=subprocess.PIPE, preexec_fn=default_signals, env=env)
    out, err = process.communicate(stdin, timeout=TIMEOUT)
    return process.returncode, out, err


class LineInput(unittest.TestCase):
    def test_piped_dialogue_reads_one_number_per_line_and_never_echoes(self):
        code, out, err = run(["reads"], b"5\n  -3 rest of line\n\n\r\n+7\r\n\t32767\n0\n")
        self.assertEqual((code, out, err), (0, b"read 5\nread -3\nread 7\nread 32767\nread 0\n", b""))

    def test_end_of_input_gives_zero_every_time(self):
        for text in (b"", b"\n\n  \n", b"4"):
            code, out, _ = run(["read", "read"], text)
            expected = b"read 4\nread 0\n" if text == b"4" else b"read 0\nread 0\n"
            self.assertEqual((code, out), (0, expected), text)

    def test_no_key_is_pressed_when_input_is_not_a_terminal(self):
        code, out, _ = run(["key", "read", "key"], b"9\n8\n")
        self.assertEqual((code, out), (0, b"key 0\nread 9\nkey 0\n"))

    def test_malformed_or_out_of_range_number_is_an_input_error(self):
        cases = [
            (b"12x\n", b"'12x' is not a number"),
            (b"  -\n", b"'-' is not a number"),
            (b"x\n", b"'x' is not a number"),
            (b"70000\n", b"'70000' is out of range (-32768 to 32767)"),
            (b"32768\n", b"'32768' is out of range (-32768 to 32767)"),
            (b"-32769\r\n", b"'-32769' is out of range (-32768 to 32767)"),
            (b"1\x002\n", b"'1\\x002' is not a number"),
            (b"9" * 100000 + b"\n", b"'" + b"9" * 40 + b"...' is out of range (-32768 to 32767)"),
        ]
        for text, report in cases:
            code, out, err = run(["write:Enter - ", "read", "write:never"], text)
            self.assertEqual(code, 2, text[:20])
            self.assertEqual(out, b"Enter - ", text[:20])  # the prompt, and nothing more
            self.assertEqual(err, b"console_probe: input error: " + report + b"\n")

    def test_very_long_line_is_read_with_bounded_memory(self):
        # 64 MB on one line, then a number: the probe must not keep the line.
        code, out, err = run(["read", "read", "peak"], b"5 " + b"x" * (64 << 20) + b"\n7\n")
        self.assertEqual((code, err), (0, b""))
        self.assertTrue(out.startswith(b"read 5\nread 7\npeak "), out)
        peak_kb = int(out.split()[-1])
        self.assertLess(peak_kb, 32 << 10, "the probe held on to the long line")


class Output(unittest.TestCase):
    def test_many_small_writes_arrive_complete_and_in_order(self):
        code, out, err = run(["bulk:200000"])
        lines = out.split(b"\n")
        self.assertEqual((code, err, len(lines)), (0, b"", 200001))
        self.assertEqual(lines[0], b"     0  +123456789[9]  ")
        self.assertEqual(lines[199999], b"199999  +123456789[9]  ")

    def test_a_closed_pipe_ends_by_sigpipe_at_once_and_quietly(self):
        for steps in (["bulk:100000"], ["write:hello", "return"], ["write:Enter - ", "read"]):
            reader, writer = os.pipe()
            os.close(reader)
            try:
                self.assertEqual(run(steps, b"5\n", stdout=writer), (-signal.SIGPIPE, None, b""),
                                 steps)
            finally:
                os.close(writer)

    def test_a_write_that_fails_ends_with_code_one_and_one_line_on_stderr(self):
        with open("/dev/full", "wb") as full:
            full_disk = run(["write:hello", "line"], stdout=full)
            full_at_fatal = run(["write:x", "fatal"], stdout=full)
            full_before_input = run(["write:Enter - ", "read"], b"5\n", stdout=full)
        for (code, _, err), error in [(full_disk, b"No space left on device"),
                                      (full_at_fatal, b"No space left on device"),
                                      (full_before_input, b"No space left on device")]:
            self.assertEqual((code, err), (1, b"console_probe: write error: " + error + b"\n"))

    def test_closed_standard_output_or_input(self):
        for closed, steps, code, report in [(1, ["write:hello"], 1, b"write error"),
                                            (0, ["read"], 2, b"read error")]:
            process = subprocess.Popen(command(PROBE, *steps), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       preexec_fn=lambda: os.close(closed))
            _, err = process.communicate(timeout=TIMEOUT)
            self.assertEqual((process.returncode, err),
                             (code, b"console_probe: " + report + b": Bad file descriptor\n"))

    def test_returning_from_main_still_writes_out_the_output(self):
        self.assertEqual(run(["write:abc", "return"]), (0, b"abc", b""))
        with open("/dev/full", "wb") as full:
            self.assertEqual(run(["write:abc", "return"], stdout=full),
                             (1, None, b"console_probe: write error: No space left on device\n"))

    def test_fatal_and_exit_write_out_everything_first(self):
        self.assertEqual(run(["write:...", "fatal", "write:never"]), (1, b"...fatal error\n", b""))
        self.assertEqual(run(["write:done", "exit:0", "write:never"]), (0, b"done", b""))
        self.assertEqual(run(["write:a", "exit:2"]), (2, b"a", b""))

    def test_ending_signal_writes_out_the_buffer_and_ends_by_that_signal(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            process = subprocess.Popen(command(PROBE, "write:pending output", "ready", "sleep:20000"),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, preexec_fn=default_signals)
            try:
                self.assertEqual(process.stderr.readline(), b"ready\n")
                process.send_signal(sig)
                out, _ = process.communicate(timeout=TIMEOUT)
            finally:
                process.kill()
                process.wait()
            self.assertEqual((process.returncode, out), (-sig, b"pending output"), sig.name)


class Heap(unittest.TestCase):
    def test_counts_live_blocks_and_bytes(self):
        code, out, _ = run(["take:10", "take:86", "heap", "give", "heap", "take:0", "heap"])
        self.assertEqual(out, b"heap 2 blocks 96 bytes\nheap 0 blocks 0 bytes\n"
                              b"heap 1 blocks 0 bytes\n")

    def test_request_that_cannot_be_met_ends_with_code_one(self):
        env = dict(os.environ, ASAN_OPTIONS="allocator_may_return_null=1")
        # A size malloc cannot meet and one beyond the largest object; on a 32-bit target a
        # quarter of the addresses may well be free, so both sizes are then of the second kind.
        bits = address_bits(PROBE)
        for size in ((1 << 62, 1 << 63) if bits == 64 else (1 << 31, (1 << 32) - 1)):
            code, out, err = run(["write:before", f"take:{size}", "write:never"], env=env)
            # Under AddressSanitizer the failed mapping has a warning line of its own.
            err = b"".join(line for line in err.splitlines(True) if not line.startswith(b"=="))
            self.assertEqual((code, out, err),
                             (1, b"before", b"console_probe: out of memory (%d bytes)\n" % size))


if __name__ == "__main__":
    PROBE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
