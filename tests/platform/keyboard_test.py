#!/usr/bin/env python3
"""The keyboard and the terminal mode on a real pseudo-terminal, through console_probe.

Each test makes a pseudo-terminal of its own and runs the probe on it as the foreground job of a
small session leader (this script with --session), which stands in for the shell: it makes the
terminal the session's controlling terminal, so Ctrl-C and Ctrl-Z typed on it reach the probe,
and reports on a pipe when the probe stops or ends.

Usage: keyboard_test.py PATH_TO_CONSOLE_PROBE
"""
import fcntl
import os
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

PROBE = None
TIMEOUT = 15  # seconds for any one thing to happen; the tests take well under one in all

# Indexes into a termios.tcgetattr() list.
LFLAG, CC = 3, 6


def session_leader(status_fd, stdout_path, argv):
    """Runs argv as the foreground job on the terminal at fds 0..2 and reports on status_fd."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    go_read, go_write = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.close(go_write)
        os.read(go_read, 1)  # until the job owns the terminal
        for sig in (signal.SIGINT, signal.SIGPIPE, signal.SIGTTOU, signal.SIGHUP, signal.SIGTERM):
            signal.signal(sig, signal.SIG_DFL)
        if stdout_path:
            os.dup2(os.open(stdout_path, os.O_WRONLY), 1)
        os.execv(argv[0], argv)
    os.setpgid(pid, pid)
    os.tcsetpgrp(0, pid)
    os.write(go_write, b"x")
    os.write(status_fd, b"pid %d\n" % pid)
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            os.write(status_fd, b"stopped\n")
        elif os.WIFSIGNALED(status):
            os.write(status_fd, b"signal %d\n" % os.WTERMSIG(status))
            return
        else:
            os.write(status_fd, b"exit %d\n" % os.WEXITSTATUS(status))
            return


class Terminal:
    """A pseudo-terminal with the probe running on it."""

    def __init__(self, steps, stdout_path=""):
        self.master, self.slave = os.openpty()
        self.mode_before = termios.tcgetattr(self.slave)
        status_read, status_write = os.pipe()
        self.session = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--session", str(status_write),
             stdout_path, PROBE] + steps,
            stdin=self.slave, stdout=self.slave, stderr=self.slave, pass_fds=[status_write],
            start_new_session=True)
        os.close(status_write)
        self.status = status_read
        self.status_text = b""
        self.status_open = True
        self.screen = b""
        self.pid = int(self.next_status().split()[1])

    def close(self):
        for group in (self.pid, self.session.pid):
            try:
                os.killpg(group, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        self.session.wait(timeout=TIMEOUT)
        for fd in (self.master, self.slave, self.status):
            os.close(fd)

    def _pump(self, deadline, status=True):
        """Waits until the screen (or the status pipe) has more, or the deadline passes;
        false when nothing came."""
        left = deadline - time.monotonic()
        watched = [self.master] + ([self.status] if status and self.status_open else [])
        ready, _, _ = select.select(watched, [], [], max(left, 0))
        if self.master in ready:
            self.screen += os.read(self.master, 65536)
        if self.status in ready:
            more = os.read(self.status, 4096)
            self.status_text += more
            self.status_open = bool(more)
        return bool(ready)

    def expect(self, text):
        """Waits until the screen (with line ends as "\\n") shows text, and consumes the screen
        up to and including it; returns what came before it."""
        deadline = time.monotonic() + TIMEOUT
        while text not in self.shown():
            if not self._pump(deadline) and time.monotonic() >= deadline:
                raise AssertionError(f"timed out waiting for {text!r}; screen: {self.shown()!r}")
        before, self.screen = self.shown().split(text, 1)
        return before

    def shown(self):
        return self.screen.replace(b"\r\n", b"\n")

    def drain(self):
        """Reads whatever the screen still has coming."""
        while self._pump(time.monotonic() + 0.05, status=False):
            pass
        return self.shown()

    def next_status(self):
        deadline = time.monotonic() + TIMEOUT
        while b"\n" not in self.status_text:
            if not self.status_open or (not self._pump(deadline)
                                        and time.monotonic() >= deadline):
                raise AssertionError(f"the probe did not stop or end; screen: {self.shown()!r}")
        line, self.status_text = self.status_text.split(b"\n", 1)
        return line.decode()

    def type(self, keys):
        os.write(self.master, keys)

    def mode(self):
        return termios.tcgetattr(self.slave)

    def wait_for_mode(self, edit_mode):
        deadline = time.monotonic() + TIMEOUT
        while in_edit_mode(self.mode()) != edit_mode:
            if time.monotonic() > deadline:
                raise AssertionError(f"the terminal's mode did not change; screen: {self.shown()!r}")
            time.sleep(0.01)


def in_edit_mode(mode):
    return (mode[LFLAG] & (termios.ICANON | termios.ECHO)) == 0


class KeyboardTest(unittest.TestCase):
    def run_probe(self, steps, stdout_path=""):
        terminal = Terminal(steps, stdout_path)
        self.addCleanup(terminal.close)
        return terminal

    def assert_ended(self, terminal, status):
        self.assertEqual(terminal.next_status(), status, terminal.drain())
        self.assertEqual(terminal.mode(), terminal.mode_before, "the terminal's mode was not put back")

    def test_key_without_enter_stops_the_listing_and_starts_the_next_line(self):
        # (keys typed during the listing, keys typed at the prompt, the line shown, value read)
        cases = [(b"7", b"\r", b"7\n", 7),
                 (b"1", b"\x7f-2\n", b"1\b \b-2\n", -2),
                 (b"12\r", b"", b"12\n", 12)]
        for during, after, shown, value in cases:
            with self.subTest(during=during):
                terminal = self.run_probe(["key", "list:500", "write:Enter - ", "read"])
                terminal.expect(b"key 0\nline 1\nline 2\n")
                mode = terminal.mode()
                self.assertTrue(in_edit_mode(mode))
                self.assertTrue(mode[LFLAG] & termios.ISIG, "Ctrl-C must still interrupt")
                terminal.type(during)
                listing = terminal.expect(b"stopped\nEnter - ")
                self.assertRegex(listing, rb"^(line \d+\n)*$")  # the key was not echoed
                terminal.type(after)
                self.assertEqual(terminal.expect(b"read %d\n" % value), shown)
                self.assert_ended(terminal, "exit 0")

    def test_line_editing(self):
        # (keys, what the line shows, the value read); each line is one read.
        cases = [(b"12\x7f3\r", b"12\b \b3\n", 13),
                 (b"\x08\x7f4\r", b"4\n", 4),  # erasing on an empty line does nothing
                 (b"99\x15-5\r", b"99\b \b\b \b-5\n", -5),  # the kill key: the whole line
                 (b"8 zz\x17\x17\x179\r", b"8 zz\b \b\b \b\b \b\b \b9\n", 9),  # word erase
                 (b"1\x04\t2\r", b"1 2\n", 1),  # end-of-file inside a line does nothing
                 (b"\x1b[A\x1bOP\x1b[1;5C\x017\r", b"7\n", 7),  # cursor and control keys
                 (b"\r  \r6\r", b"\n  \n6\n", 6)]  # empty lines are skipped
        steps = []
        for _ in cases:
            steps += ["write:Enter - ", "read"]
        terminal = self.run_probe(steps)
        for keys, shown, value in cases:
            with self.subTest(keys=keys):
                terminal.expect(b"Enter - ")
                terminal.wait_for_mode(True)  # keys typed from now on are the editor's
                terminal.type(keys)
                self.assertEqual(terminal.expect(b"read %d\n" % value), shown)
        self.assert_ended(terminal, "exit 0")

    def test_keys_typed_before_the_first_read_are_shown_once(self):
        # Until the first read switches to the edit mode, the terminal echoes keys itself.
        for before, after, value in [(b"12\r", b"", 12), (b"4", b"2\r", 42)]:
            with self.subTest(before=before):
                terminal = self.run_probe(["write:Enter - ", "sleep:300", "read"])
                terminal.expect(b"Enter - ")
                terminal.type(before)
                if after:
                    terminal.wait_for_mode(True)
                    terminal.type(after)
                self.assertEqual(terminal.expect(b"read %d\n" % value), b"%d\n" % value)
                self.assert_ended(terminal, "exit 0")

    def test_an_overlong_line_keeps_its_start_and_rings_for_the_rest(self):
        terminal = self.run_probe(["write:Enter - ", "read"])
        terminal.expect(b"Enter - ")
        terminal.wait_for_mode(True)  # keys typed from now on are the editor's
        keys = b"5 " + b"x" * 5000
        for start in range(0, len(keys), 500):  # the echo must be read as the keys go in
            terminal.type(keys[start:start + 500])
            terminal._pump(time.monotonic() + 0.05)
        terminal.type(b"\r")
        kept = 4096
        self.assertEqual(terminal.expect(b"read 5\n"),
                         keys[:kept] + b"\a" * (len(keys) - kept) + b"\n")
        self.assert_ended(terminal, "exit 0")

    def test_end_of_file_key_on_an_empty_line_ends_the_input(self):
        terminal = self.run_probe(["write:Enter - ", "read", "write:Enter - ", "read"])
        terminal.expect(b"Enter - ")
        terminal.wait_for_mode(True)  # keys typed from now on are the editor's
        terminal.type(b"\x04")
        self.assertEqual(terminal.expect(b"read 0\n"), b"")  # nothing echoed
        terminal.expect(b"Enter - ")
        terminal.wait_for_mode(True)  # keys typed from now on are the editor's
        terminal.type(b"\x04")
        self.assertEqual(terminal.expect(b"read 0\n"), b"")
        self.assert_ended(terminal, "exit 0")

    def test_mode_is_put_back_on_every_way_out(self):
        # (steps, keys typed once the edit mode is on, signal sent then, how the probe ends,
        # where its standard output goes)
        cases = [(["read", "exit:0"], b"5\r", None, "exit 0", ""),
                 (["read", "fatal"], b"5\r", None, "exit 1", ""),
                 (["read"], b"12x\r", None, "exit 2", ""),
                 (["read"], b"70000\r", None, "exit 2", ""),
                 (["read", "write:lost", "exit:0"], b"5\r", None, "exit 1", "/dev/full"),
                 (["list:500"], b"\x03", None, "signal 2", ""),  # Ctrl-C
                 (["list:500"], None, signal.SIGTERM, "signal 15", ""),
                 (["list:500"], None, signal.SIGHUP, "signal 1", ""),
                 (["read"], None, signal.SIGINT, "signal 2", "")]
        for steps, keys, sig, ending, stdout_path in cases:
            with self.subTest(steps=steps, keys=keys, signal=sig):
                terminal = self.run_probe(steps, stdout_path)
                terminal.wait_for_mode(True)
                if keys:
                    terminal.type(keys)
                if sig:
                    os.kill(terminal.pid, sig)
                self.assert_ended(terminal, ending)
                if ending == "exit 2":
                    self.assertIn(b"console_probe: input error: '%s'" % keys.strip(),
                                  terminal.drain())
                if stdout_path:
                    self.assertIn(b"console_probe: write error: No space left on device\n",
                                  terminal.drain())

    def test_mode_survives_ctrl_z_and_fg(self):
        terminal = self.run_probe(["write:Enter - ", "read"])
        terminal.expect(b"Enter - ")
        terminal.wait_for_mode(True)  # keys typed from now on are the editor's
        terminal.type(b"4")
        terminal.expect(b"4")
        terminal.type(b"\x1a")  # Ctrl-Z
        self.assertEqual(terminal.next_status(), "stopped")
        self.assertEqual(terminal.mode(), terminal.mode_before, "the mode while stopped")
        os.kill(terminal.pid, signal.SIGCONT)  # fg
        terminal.wait_for_mode(True)
        terminal.expect(b"4")  # the line typed so far is shown again

        # A stop that cannot be caught, while the shell puts its own mode back meanwhile.
        os.kill(terminal.pid, signal.SIGSTOP)
        self.assertEqual(terminal.next_status(), "stopped")
        termios.tcsetattr(terminal.slave, termios.TCSANOW, terminal.mode_before)
        os.kill(terminal.pid, signal.SIGCONT)
        terminal.wait_for_mode(True)
        terminal.expect(b"4")
        terminal.type(b"2\r")
        terminal.expect(b"2\nread 42\n")
        self.assert_ended(terminal, "exit 0")


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--session":
        session_leader(int(sys.argv[2]), sys.argv[3], sys.argv[4:])
        sys.exit(0)
    PROBE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
