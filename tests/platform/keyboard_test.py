#!/usr/bin/env python3
"""The keyboard and the terminal mode on a real pseudo-terminal, through console_probe.

Each test runs the probe on a pseudo-terminal of its own, as the foreground job of a stand-in
for the shell (tests/support/pty_session.py).

Usage: keyboard_test.py PATH_TO_CONSOLE_PROBE [KeyboardTest | UnderStraceTest]
"""
import os
import pathlib
import shutil
import signal
import sys
import tempfile
import termios
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from pty_session import LFLAG, Session, in_edit_mode  # noqa: E402
from target import EMULATOR, command, run_tests  # noqa: E402

PROBE = None


def traced(call, injection):
    """The start of a command that runs the probe with injection (strace's) into calls of one
    kind."""
    return ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
            "-e", "inject=%s:%s" % (call, injection),
            # A sanitized probe's leak check cannot run under a tracer.
            "-E", "ASAN_OPTIONS=" + os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"]


def delayed(call, microseconds):
    """The start of a command that runs the probe with every call of one kind made longer."""
    return traced(call, "delay_exit=%d" % microseconds)


# Every call on the terminal takes 100 ms longer under this, which widens the probe's mode switch.


SLOW = delayed("ioctl", 100000)


class ProbeTestCase(unittest.TestCase):
    def run_probe(self, steps, stdout_path="", under=()):
        terminal = Session(list(under) + command(PROBE, *steps), stdout_path)
        self.addCleanup(terminal.close)
        return terminal

    def probe_for_another_user(self):
        """The probe as a program that another user may run: as root, where the session runs it
        as nobody, a copy in a folder that everyone may enter, since the build may lie where
        nobody cannot reach (a clone in /root)."""
        if os.geteuid() != 0:
            return PROBE
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        os.chmod(folder, 0o755)
        return shutil.copy(PROBE, folder)

    def assert_ended(self, terminal, status):
        """The probe ends as status says, and its terminal is as it was; returns what the screen
        still shows after everything the probe wrote."""
        self.assertEqual(terminal.next_status(), status, terminal.shown())
        rest = terminal.rest()
        self.assertEqual(terminal.mode(), terminal.mode_before, "the terminal's mode was not put back")
        return rest


class KeyboardTest(ProbeTestCase):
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
        # (keys, what the line shows, the value read); each line is one read, or one read for
        # each of a tuple of keys, each typed once the program has read the keys before.
        cases = [(b"12\x7f3\r", b"12\b \b3\n", 13),
                 (b"\x08\x7f4\r", b"4\n", 4),  # erasing on an empty line does nothing
                 (b"99\x15-5\r", b"99\b \b\b \b-5\n", -5),  # the kill key: the whole line
                 (b"8 zz\x17\x17\x179\r", b"8 zz\b \b\b \b\b \b\b \b9\n", 9),  # word erase
                 (b"1\x04\t2\r", b"1 2\n", 1),  # end-of-file inside a line does nothing
                 (b"\x1b[A\x1bOP\x1b[1;5C\x017\r", b"7\n", 7),  # cursor and control keys
                 # A lone ESC at the end of a read, the "[" of the read before still behind it.
                 ((b"\x1b[A", b"\x1b", b"5\r"), b"5\n", 5),
                 (b"\r  \r6\r", b"\n  \n6\n", 6)]  # empty lines are skipped
        steps = []
        for _ in cases:
            steps += ["write:Enter - ", "read"]
        terminal = self.run_probe(steps)
        for keys, shown, value in cases:
            with self.subTest(keys=keys):
                terminal.expect(b"Enter - ")
                terminal.wait_reading()  # keys typed from now on are the editor's
                parts = keys if isinstance(keys, tuple) else (keys,)
                for part in parts[:-1]:
                    terminal.type_and_wait_read(part)
                terminal.type(parts[-1])
                self.assertEqual(terminal.expect(b"read %d\n" % value), shown)
        self.assert_ended(terminal, "exit 0")

    def test_keys_are_echoed_when_standard_input_is_the_terminal_opened_for_reading_only(self):
        # `probe < /dev/tty` from a shell on the terminal, or the terminal named in /dev/pts, also
        # one the probe may not open by name (`sudo -u nobody probe < /dev/pts/N`): the echo
        # cannot go out through standard input, but it must still show every key, once.
        for stdin_path, closed_by_name in [("/dev/tty", False), (Session.THIS_TERMINAL, False),
                                           (Session.THIS_TERMINAL, True)]:
            with self.subTest(stdin=stdin_path, closed_by_name=closed_by_name):
                probe = self.probe_for_another_user() if closed_by_name else PROBE
                terminal = Session(command(probe, "key", "list:500", "write:Enter - ", "read",
                                           "write:Enter - ", "read"),
                                   stdin_path=stdin_path, closed_by_name=closed_by_name)
                self.addCleanup(terminal.close)
                terminal.expect(b"key 0\nline 1\n")
                self.assertEqual(terminal.stdin_access(), os.O_RDONLY)
                terminal.type(b"1")  # stops the listing, and is the next line's first key
                self.assertRegex(terminal.expect(b"stopped\nEnter - "), rb"^(line \d+\n)*$")
                terminal.type(b"\x7f-2\r")
                self.assertEqual(terminal.expect(b"read -2\n"), b"1\b \b-2\n")
                terminal.expect(b"Enter - ")
                terminal.wait_reading()
                terminal.type(b"12\x7f3\r")
                self.assertEqual(terminal.expect(b"read 13\n"), b"12\b \b3\n")
                self.assert_ended(terminal, "exit 0")

    def test_keys_typed_before_the_first_read_are_shown_once(self):
        # Until the first read switches to the edit mode, the terminal echoes keys itself.
        for before, after, value in [(b"12\r", b"", 12), (b"4", b"2\r", 42)]:
            with self.subTest(before=before):
                terminal = self.run_probe(["write:Enter - ", "sleep:300", "read"])
                terminal.expect(b"Enter - ")
                terminal.type(before)
                if after:
                    terminal.wait_reading()
                    terminal.type(after)
                self.assertEqual(terminal.expect(b"read %d\n" % value), b"%d\n" % value)
                self.assert_ended(terminal, "exit 0")

    def test_an_overlong_line_keeps_its_start_and_rings_for_the_rest(self):
        terminal = self.run_probe(["write:Enter - ", "read"])
        terminal.expect(b"Enter - ")
        terminal.wait_reading()  # keys typed from now on are the editor's
        keys = b"5 " + b"x" * 5000
        kept = 4096
        shown = keys[:kept] + b"\a" * (len(keys) - kept)
        for start in range(0, len(keys), 500):  # the echo is read as the keys go in
            terminal.type(keys[start:start + 500])
            self.assertEqual(terminal.expect(shown[start:start + 500]), b"")
        terminal.type(b"\r")
        self.assertEqual(terminal.expect(b"read 5\n"), b"\n")
        self.assert_ended(terminal, "exit 0")

    def test_end_of_file_key_on_an_empty_line_ends_the_input(self):
        terminal = self.run_probe(["write:Enter - ", "read", "write:Enter - ", "read"])
        terminal.expect(b"Enter - ")
        terminal.wait_reading()  # keys typed from now on are the editor's
        terminal.type(b"\x04")
        self.assertEqual(terminal.expect(b"read 0\n"), b"")  # nothing echoed
        terminal.expect(b"Enter - ")
        terminal.wait_reading()  # keys typed from now on are the editor's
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
                if "read" in steps:
                    terminal.wait_reading()
                else:
                    terminal.wait_for_mode(True)
                if keys:
                    terminal.type(keys)
                if sig:
                    os.kill(terminal.pid, sig)
                rest = self.assert_ended(terminal, ending)
                if ending == "exit 2":
                    self.assertIn(b"console_probe: input error: '%s'" % keys.strip(), rest)
                if stdout_path:
                    self.assertIn(b"console_probe: write error: No space left on device\n", rest)

    def test_mode_survives_ctrl_z_and_fg(self):
        terminal = self.run_probe(["write:Enter - ", "read"])
        terminal.expect(b"Enter - ")
        terminal.wait_reading()  # keys typed from now on are the editor's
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
        termios.tcsetattr(terminal.master, termios.TCSANOW, terminal.mode_before)
        os.kill(terminal.pid, signal.SIGCONT)
        terminal.wait_for_mode(True)
        terminal.expect(b"4")
        terminal.type(b"2\r")
        terminal.expect(b"2\nread 42\n")
        self.assert_ended(terminal, "exit 0")

    def test_continued_in_the_background_the_program_leaves_the_terminal_alone(self):
        terminal = self.run_probe(["write:Enter - ", "read"])
        terminal.expect(b"Enter - ")
        terminal.wait_reading()
        terminal.type(b"4")
        terminal.expect(b"4")
        # Ctrl-Z and bg: the line is not drawn from the background, only after fg.
        terminal.type(b"\x1a")
        self.assertEqual(terminal.next_status(), "stopped")
        terminal.background()
        terminal.wait_in_read()
        self.assertEqual(terminal.mode(), terminal.mode_before, "the mode in the background")
        terminal.foreground()
        terminal.wait_for_mode(True)
        terminal.expect(b"4")
        terminal.type(b"2\r")
        self.assertEqual(terminal.expect(b"2\nread 42\n"), b"", "the line was drawn twice")
        self.assert_ended(terminal, "exit 0")

        # A stop that cannot be caught, bg, and SIGTERM: the line is not drawn either, the mode
        # goes back from the background, and the program ends there rather than stopping for it.
        terminal = self.run_probe(["write:Enter - ", "read"])
        terminal.expect(b"Enter - ")
        terminal.wait_reading()
        terminal.type(b"4")
        terminal.expect(b"4")
        os.kill(terminal.pid, signal.SIGSTOP)
        self.assertEqual(terminal.next_status(), "stopped")
        terminal.background()
        terminal.wait_in_read()
        os.kill(terminal.pid, signal.SIGTERM)
        self.assertEqual(self.assert_ended(terminal, "signal 15"), b"", "drawn in the background")

    def test_a_stop_and_fg_after_the_look_at_the_flag_still_redraws_the_line(self):
        # The probe stops itself in its second wait for keys, the one after the key "4", just
        # after it has looked at the flag that a continue sets and before it waits, by a stop
        # that cannot be caught or by SIGTSTP as Ctrl-Z sends it: the continue that fg sends
        # must still cut that wait short.
        for stop in ("stop-in-wait:2", "tstp-in-wait:2"):
            with self.subTest(stop=stop):
                terminal = self.run_probe(["write:Enter - ", stop, "read"])
                terminal.expect(b"Enter - ")
                terminal.wait_reading()
                terminal.type(b"4")
                terminal.expect(b"4")
                self.assertEqual(terminal.next_status(), "stopped")
                terminal.foreground()
                terminal.expect(b"4")  # shown again without a key to wake the probe
                terminal.type(b"2\r")
                terminal.expect(b"2\nread 42\n")
                self.assert_ended(terminal, "exit 0")


# The cases that run the probe under strace, which makes its system calls longer or ends it
# in them; a ctest entry of their own, skipped without strace.
@unittest.skipUnless(shutil.which("strace"), "strace is not installed")
class UnderStraceTest(ProbeTestCase):
    def test_a_continue_just_before_the_wait_for_keys_still_redraws_the_line(self):
        # The continue comes while the probe is inside a call made 300 ms longer: the write that
        # shows the key, whose handler then runs before the wait; or a change of the signal mask,
        # the one that holds the stop and continue signals while the probe looks at its flag,
        # after which only the wait itself may let them in.
        for call in ("write", "rt_sigprocmask"):
            with self.subTest(call=call):
                if call == "rt_sigprocmask" and EMULATOR:
                    self.skipTest("an emulator changes the signal mask in calls of its own")
                terminal = self.run_probe(["write:Enter - ", "read"], under=delayed(call, 300000))
                terminal.expect(b"Enter - ")
                terminal.wait_reading()
                terminal.type(b"4")
                terminal.expect(b"4")
                os.kill(terminal.reader(), signal.SIGCONT)
                terminal.expect(b"4")  # shown again without a key to wake the probe
                terminal.type(b"2\r")
                terminal.expect(b"2\nread 42\n")
                self.assert_ended(terminal, "exit 0")

    def test_keys_typed_as_the_edit_mode_begins_are_shown_once(self):
        # Every call on the terminal takes 100 ms longer under strace, so that the keys come
        # while the probe switches its terminal: one typed while the terminal still echoes
        # itself, the rest as soon as the edit mode shows.
        for before, at_switch, value in [(b"", b"7\r", 7), (b"4", b"2\r", 42),
                                         (b"", b"1\x7f" b"56\r", 56)]:
            with self.subTest(before=before, at_switch=at_switch):
                terminal = self.run_probe(["write:Enter - ", "sleep:300", "read"], under=SLOW)
                terminal.expect(b"Enter - ")
                terminal.type(before)
                terminal.wait_for_mode(True)
                terminal.type(at_switch)
                self.assertEqual(terminal.expect(b"read %d\n" % value),
                                 before + at_switch.replace(b"\x7f", b"\b \b").replace(b"\r", b"\n"))
                self.assert_ended(terminal, "exit 0")

    def test_a_signal_as_the_edit_mode_begins_puts_the_mode_back(self):
        # The signal comes as soon as the edit mode shows, while the probe is still in the call
        # that set it (100 ms longer under strace).
        for sig in (signal.SIGHUP, signal.SIGTERM):
            with self.subTest(signal=sig):
                terminal = self.run_probe(["read"], under=SLOW)
                terminal.wait_for_mode(True)
                os.kill(terminal.reader(), sig)
                self.assert_ended(terminal, "signal %d" % sig)

    def test_an_ending_signal_at_any_call_on_signals_or_the_terminal_ends_the_probe_by_it(self):
        # The signal comes with the k-th call of one kind, for every k, from the start of the
        # probe (its handlers are installed as it first uses the console) through the switch to
        # the edit mode, which comes before its first write, to its end: each run ends by that
        # signal with the terminal's mode as it was, until k passes the last call and the probe
        # ends by itself.
        if EMULATOR:
            self.skipTest("an emulator makes calls on signals and the terminal of its own")
        for call in ("rt_sigaction", "rt_sigprocmask", "ioctl"):
            for k in range(1, 200):
                sig = (signal.SIGTERM, signal.SIGHUP)[k % 2]
                terminal = self.run_probe(["key", "write:hello", "line"], under=traced(
                    call, "signal=%d:when=%d" % (sig, k)))
                status = terminal.next_status()
                rest = terminal.rest()
                if status == "exit 0" and k > 1:
                    self.assertEqual(rest, b"key 0\nhello\n")
                    break
                with self.subTest(call=call, k=k):
                    self.assertEqual(status, "signal %d" % sig, rest)
                    self.assertEqual(terminal.mode(), terminal.mode_before,
                                     "the terminal's mode was not put back")
            else:
                self.fail("the probe made more than 200 calls of %s" % call)


if __name__ == "__main__":
    PROBE = os.path.abspath(sys.argv.pop(1))
    run_tests()
