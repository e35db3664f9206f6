#!/usr/bin/env python3
"""Fault tests of the programs, end to end: the built program runs on bad input, bad output or a
terminal, and must end the way a careful console tool does.

    fault_test.py SCENARIO PROGRAM

Scenarios:
  random       stdin of random bytes and random lines
  nul          NUL bytes in and around the numbers
  long_line    lines of 10 MB: digits, a number followed by junk, blanks, empty lines, NULs
  crlf         CR LF line ends give the same dialogue as LF
  eof          the input ends at every prompt and inside every number; stdin empty, closed or
               unreadable
  closed_pipe  output to a pipe whose reader has gone (`fibonacci | head -1`): the program ends
               at once by SIGPIPE, quietly, the terminal's mode put back
  full         output to /dev/full, and to a closed stdout; an input error with stderr full or
               closed, and with both broken
  terminal     on a pseudo-terminal, the terminal's mode is the same after every way out
  stopped      Ctrl-Z and continue while the output waits on a full pipe: the output goes on

Every run must end by itself within its time limit, never by a signal (but for the signals the
terminal scenario sends and SIGPIPE on a closed pipe), with exit code 0, 1 or 2. Code 2 (input
error) and the platform's code 1 (output or heap failure) leave a one-line report
"<program>: ..." on stderr; a code 1 from the unit's Fatal has its message as the last line on
stdout instead. Code 0 leaves stderr empty.
"""

import contextlib
import fcntl
import os
import pathlib
import random
import select
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from pty_session import Session, waits_in_read, waits_in_write  # noqa: E402
from target import command, is_windows, program_name  # noqa: E402

# What each program asks and a short dialogue that it completes normally.
PROGRAMS = {
    "fibonacci": {"prompts": [b"Enter Fibonacci Number - "], "dialogue": [b"3\n", b"5\n", b"0\n"]},
    "factorial": {"prompts": [b"Enter Factorial Number - "], "dialogue": [b"4\n", b"13\n", b"0\n"]},
    "root": {"prompts": [b"Enter Number - ", b"Enter Precision  - "],
             "dialogue": [b"2\n", b"2\n", b"9\n", b"3\n", b"0\n"]},
}
# The unit's fatal errors, which end a program with code 1 and the message on stdout.
FATAL_MESSAGES = {"copy too big error", "Clear too big error", "shl too big error",
                  "Add Abs too big error", "Sub Abs too big error", "divide by zero error"}
TIME_LIMIT = 60  # seconds for one run; the runs here take well under one
MB = 1 << 20

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


class Run:
    """One run of a program: its exit (code or signal), output, peak memory and time. stdin,
    stdout and stderr may also be files, or None for a descriptor that the program finds
    closed."""

    def __init__(self, program, data=b"", stdout=subprocess.PIPE, limit=TIME_LIMIT,
                 stdin=subprocess.PIPE, stderr=subprocess.PIPE):
        start = time.monotonic()
        closed = [fd for fd, stream in ((0, stdin), (1, stdout), (2, stderr)) if stream is None]
        self.process = subprocess.Popen(command(program), stdin=stdin, stdout=stdout,
                                        stderr=stderr,
                                        preexec_fn=(lambda: [os.close(fd) for fd in closed])
                                        if closed else None)
        self.out = bytearray()
        self.err = bytearray()
        threads = [threading.Thread(target=self._feed, args=(data,))]
        if self.process.stdout:
            threads.append(threading.Thread(target=self._drain, args=(self.process.stdout, self.out)))
        if self.process.stderr:
            threads.append(threading.Thread(target=self._drain,
                                            args=(self.process.stderr, self.err)))
        for thread in threads:
            thread.start()
        self.timed_out = False
        timer = threading.Timer(limit, self._kill)
        timer.start()
        _, status, usage = os.wait4(self.process.pid, 0)
        timer.cancel()
        self.process.returncode = os.waitstatus_to_exitcode(status)
        for thread in threads:
            thread.join()
        self.seconds = time.monotonic() - start
        self.code = self.process.returncode
        self.max_rss = usage.ru_maxrss * 1024
        self.out = bytes(self.out)
        self.err = bytes(self.err)

    def _feed(self, data):
        if self.process.stdin is None:
            return
        try:
            self.process.stdin.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the program has stopped reading, as it may
        finally:
            try:
                self.process.stdin.close()
            except BrokenPipeError:
                pass

    @staticmethod
    def _drain(stream, sink):
        for chunk in iter(lambda: stream.read1(65536), b""):
            sink += chunk

    def _kill(self):
        self.timed_out = True
        self.process.kill()


def report_lines(err):
    return err.decode(errors="replace").splitlines()


def check_ending(what, run, program):
    """The rules every run keeps; returns True when they hold."""
    name = program_name(program)
    ok = True
    if run.timed_out:
        fail(f"{what}: still running after {TIME_LIMIT} s")
        return False
    if run.code < 0:
        fail(f"{what}: killed by signal {signal.Signals(-run.code).name}")
        return False
    if run.code not in (0, 1, 2):
        fail(f"{what}: exit code {run.code}")
        ok = False
    lines = report_lines(run.err)
    platform_report = len(lines) == 1 and lines[0].startswith(name + ": ") and len(lines[0]) < 300
    if run.code == 2 and not platform_report:
        fail(f"{what}: input error without a one-line report on stderr: {run.err[:300]!r}")
        ok = False
    if run.code == 1 and not platform_report:
        last = run.out.decode(errors="replace").rstrip("\n").rsplit("\n", 1)[-1]
        if run.err or last not in FATAL_MESSAGES:
            fail(f"{what}: exit code 1 with neither a report on stderr nor a fatal message last "
                 f"on stdout: stderr {run.err[:300]!r}, stdout ends {run.out[-200:]!r}")
            ok = False
    if run.code == 0 and run.err:
        fail(f"{what}: normal end, but stderr has {run.err[:300]!r}")
        ok = False
    return ok


def expect(what, run, program, code, stdout=None, stdout_ends=None, report=None):
    """check_ending, then the exit code, the whole stdout or its end, and a text in the report."""
    if not check_ending(what, run, program):
        return
    if run.code != code:
        fail(f"{what}: exit code {run.code}, expected {code}; stderr {run.err[:300]!r}")
    if stdout is not None and run.out != stdout:
        fail(f"{what}: stdout differs from the expected dialogue\n  got ...{run.out[-300:]!r}\n"
             f"  expected ...{stdout[-300:]!r}")
    if stdout_ends is not None and not run.out.endswith(stdout_ends):
        fail(f"{what}: stdout ends {run.out[-200:]!r}, expected it to end {stdout_ends!r}")
    if report is not None and report not in run.err.decode(errors="replace"):
        fail(f"{what}: the report {run.err[:300]!r} does not show {report!r}")


def stdout_of(program, data):
    run = Run(program, data)
    check_ending(f"reference run on {data[:40]!r}", run, program)
    return run.out


# ---- Scenarios -----------------------------------------------------------------------------


def scenario_random(program):
    """Random bytes, and random lines of number-like tokens, end in one of the three ways."""
    rng = random.Random(f"faults {program_name(program)}")
    alphabet = b"0123456789" * 4 + b"+- \t\r\n\n\x00\x7fx\xff"
    for case in range(24):
        size = rng.choice((1, 7, 100, 4096, 65536, 1 * MB))
        if case % 2 == 0:
            data = bytes(rng.randrange(256) for _ in range(min(size, 65536))) * (size // 65536 or 1)
        else:  # mostly short numbers, so that dialogues get under way before they go wrong
            tokens = []
            while sum(map(len, tokens)) < min(size, 4096):
                tokens.append(bytes(rng.choice(alphabet) for _ in range(rng.randrange(1, 5))))
            data = b"".join(tokens)
        run = Run(program, data)
        check_ending(f"random input {case} ({len(data)} bytes)", run, program)


def bad_at_each_prompt(program, bad):
    """Inputs that put bad at each prompt of the dialogue in turn, with the output expected up to
    that prompt."""
    dialogue = PROGRAMS[program_name(program)]["dialogue"]
    for k in range(len(dialogue)):
        before = b"".join(dialogue[:k])
        # The output up to the k-th prompt: what the dialogue so far writes before its next read.
        yield before + bad + b"".join(dialogue[k:]), before


def scenario_nul(program):
    """A NUL byte in a number is an input error; NULs in the discarded rest of a line are not."""
    prompts = PROGRAMS[program_name(program)]["prompts"]
    for bad, shown in ((b"\x00\n", "\\x00"), (b"5\x00\n", "5\\x00"), (b"\x005\n", "\\x005"),
                       (b"\x00\x00\x00", "\\x00\\x00\\x00")):
        for data, before in bad_at_each_prompt(program, bad):
            run = Run(program, data)
            expect(f"{data!r}", run, program, 2, report=shown)
            if not run.out.endswith(tuple(prompts)):
                fail(f"{data!r}: stdout after the input error: ...{run.out[-100:]!r}")
    dialogue = PROGRAMS[program_name(program)]["dialogue"]
    plain = b"".join(dialogue)
    with_nuls = b"".join(line[:-1] + b" \x00\x00 \x00\n" for line in dialogue)
    expect("NULs after the numbers", Run(program, with_nuls), program, 0,
           stdout=stdout_of(program, plain))


class HeldRun(Run):
    """A run whose input comes in two parts: after the first part the input stays open until the
    program has read all of it and waits for more, and the program's peak memory so far is taken
    then (a program that has ended by then has no figure)."""

    def __init__(self, program, first, rest):
        self.first, self.rest = first, rest
        self.peak = None
        super().__init__(program)

    def _feed(self, data):
        stdin = self.process.stdin
        try:
            stdin.write(self.first)
            stdin.flush()
            deadline = time.monotonic() + TIME_LIMIT / 2
            unread = bytearray(4)
            while time.monotonic() < deadline and self.process.poll() is None:
                fcntl.ioctl(stdin.fileno(), termios.FIONREAD, unread)
                if int.from_bytes(unread, sys.byteorder) == 0 and waits_in_read(self.process.pid):
                    break
                time.sleep(0.01)
            self.peak = peak_memory(self.process.pid)
            stdin.write(self.rest)
        except (BrokenPipeError, ConnectionResetError):
            pass
        finally:
            try:
                stdin.close()
            except BrokenPipeError:
                pass


def peak_memory(pid):
    """The peak resident memory of a running process since it started its program, in bytes."""
    try:
        for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    except OSError:
        pass
    return None


def scenario_long_line(program):
    """Lines of 10 MB are read in bounded memory and give the same dialogue as short ones."""
    dialogue = PROGRAMS[program_name(program)]["dialogue"]
    plain = b"".join(dialogue)
    expected = stdout_of(program, plain)
    baseline = HeldRun(program, dialogue[0][:-1], b"\n" + b"".join(dialogue[1:])).peak
    ten = 10 * MB
    cases = [  # what, the part read before the peak memory is taken, the rest, exit code
        ("a number followed by 10 MB of junk", dialogue[0][:-1] + b" " + b"x" * ten,
         b"\n" + b"".join(dialogue[1:]), 0),
        ("10 MB of blanks before the first number", b" \t\r" * (ten // 3), plain, 0),
        ("10 MB of empty lines before the first number", b"\n" * ten, plain, 0),
        ("a number of 10 MB of digits", b"1" * ten, b"\n" + plain, 2),
        ("a token of 10 MB of letters", b"y" * ten, b"\n" + plain, 2),
        ("10 MB of NUL bytes", b"\x00" * ten, b"", 2),
    ]
    for what, first, rest, code in cases:
        run = HeldRun(program, first, rest)
        if code == 0:
            expect(what, run, program, 0, stdout=expected)
        else:
            expect(what, run, program, 2)
            if len(run.err) > 300:
                fail(f"{what}: the report is {len(run.err)} bytes long")
        if run.peak is None or baseline is None:
            fail(f"{what}: the program ended before its peak memory could be taken")
        elif run.peak - baseline > 8 * MB:
            fail(f"{what}: peak memory {run.peak // MB} MB against {baseline // MB} MB for a short "
                 f"line: the line is being kept")


def scenario_crlf(program):
    """CR LF line ends give the same dialogue as LF ones."""
    dialogue = PROGRAMS[program_name(program)]["dialogue"]
    plain = b"".join(dialogue)
    crlf = plain.replace(b"\n", b"\r\n")
    expect("CR LF line ends", Run(program, crlf), program, 0, stdout=stdout_of(program, plain))


def scenario_eof(program):
    """The input may end anywhere: at a prompt it reads as 0, inside a number the number counts.
    An empty input is a normal end; an input that cannot be read is an input error."""
    expect("stdin /dev/null", Run(program, stdin=subprocess.DEVNULL), program, 0,
           stdout=stdout_of(program, b"0\n"))
    expect("stdin closed", Run(program, stdin=None), program, 2, report="read error")
    directory = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
    try:
        expect("stdin a directory", Run(program, stdin=directory), program, 2,
               report="read error")
    finally:
        os.close(directory)
    plain = b"".join(PROGRAMS[program_name(program)]["dialogue"])
    zeros = b"0\n0\n0\n"
    for cut in range(len(plain)):
        prefix = plain[:cut]
        completed = prefix if prefix.endswith(b"\n") or not prefix else prefix + b"\n"
        expect(f"input ending after {prefix!r}", Run(program, prefix), program, 0,
               stdout=stdout_of(program, completed + zeros))


def read_until(stream, wanted, seconds=10):
    """Reads a pipe until wanted has come; returns what came."""
    seen = b""
    deadline = time.monotonic() + seconds
    while wanted not in seen and time.monotonic() < deadline:
        if select.select([stream], [], [], max(0.0, deadline - time.monotonic()))[0]:
            chunk = os.read(stream.fileno(), 65536)
            if not chunk:
                break
            seen += chunk
    return seen


def wait_ended(process, what, seconds=10):
    try:
        process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        fail(f"{what}: still running {seconds} s after its output was closed")
        return False
    return True


class Reader:
    """The reading end of a named pipe, opened without waiting for a writer."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


@contextlib.contextmanager
def terminal_to_fifo(program):
    """program on a pseudo-terminal, its stdout a named pipe: yields the Session, the pipe's
    Reader (non-blocking) and the path of the program's stderr."""
    with tempfile.TemporaryDirectory() as folder:
        fifo = os.path.join(folder, "stdout")
        os.mkfifo(fifo)
        reader = Reader(fifo)  # first, so that the program's open goes on
        stderr = os.path.join(folder, "stderr")
        terminal = Session(command(program), stdout_path=fifo, stderr_path=stderr)
        try:
            yield terminal, reader, stderr
        finally:
            terminal.close()
            reader.close()


def scenario_closed_pipe(program):
    """Output to a pipe whose reader is gone ends the program at once by SIGPIPE, with nothing on
    stderr, as a shell's `program | head -1` expects (status 141); on a terminal its mode is put
    back first."""
    name = program_name(program)
    listing = {"fibonacci": b"233\n0\n", "factorial": b"100\n0\n", "root": b"2\n2\n0\n"}[name]

    # `program | head -1`: head takes the first line and goes; the input comes after that.
    head = subprocess.Popen(["head", "-1"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    run = subprocess.Popen(command(program), stdin=subprocess.PIPE, stdout=head.stdin,
                           stderr=subprocess.PIPE)
    head.stdin.close()
    first = head.stdout.read()
    head.wait(10)
    run.stdin.write(listing)
    run.stdin.close()
    if wait_ended(run, f"{name} | head -1"):
        err = run.stderr.read()
        if first != b"Unit Init Now!\n":
            fail(f"{name} | head -1 printed {first!r}")
        check_closed_pipe(program, f"{name} | head -1 with {listing!r}", run.returncode, err)

    # The reader goes at the prompt; the next thing written, or the closing lines, must end it.
    cases = [("a listing", listing)]
    if name != "root":  # root ends on 0 without writing anything more
        cases.append(("the closing lines", b"0\n"))
    for what, data in cases:
        run = subprocess.Popen(command(program), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
        read_until(run.stdout, PROGRAMS[name]["prompts"][0])
        run.stdout.close()
        run.stdin.write(data)
        run.stdin.close()
        if wait_ended(run, f"closed pipe before {what}"):
            check_closed_pipe(program, f"output closed before {what}", run.returncode, run.stderr.read())

    # Keys on a terminal, in its edit mode, and the output to a pipe whose reader goes at the
    # prompt: the program ends by SIGPIPE with the terminal's mode as it was. Not for a Windows
    # program, whose console a pseudo-terminal is not.
    if is_windows(program):
        return
    with terminal_to_fifo(program) as (terminal, reader, stderr):
        try:
            # Waiting for keys in the edit mode, which the ending must undo, after the prompt
            # went out to the pipe.
            terminal.wait_reading()
            shown = os.read(reader.fd, 65536)
            if not shown.endswith(PROGRAMS[name]["prompts"][0]):
                raise AssertionError(f"the pipe holds {shown!r}, not the prompt")
            reader.close()
            terminal.type(listing.replace(b"\n", b"\r"))
            code = terminal.end()
            check_closed_pipe(program, "closed pipe with keys on a terminal", code,
                              pathlib.Path(stderr).read_bytes())
            after = terminal.mode()
            if after != terminal.mode_before:
                fail(f"closed pipe with keys on a terminal: the terminal's mode is not restored:"
                     f"\n  before {terminal.mode_before}\n  after  {after}")
        except AssertionError as error:
            fail(f"closed pipe with keys on a terminal: {error}")


def check_closed_pipe(program, what, code, err):
    """Windows has no SIGPIPE: the program ends with the status a POSIX shell shows for it."""
    if is_windows(program) and code == 128 + signal.SIGPIPE:
        code = -signal.SIGPIPE
    if code != -signal.SIGPIPE:
        shown = signal.Signals(-code).name if code < 0 else f"exit code {code}"
        fail(f"{what}: ended with {shown}, expected SIGPIPE")
    if err:
        fail(f"{what}: stderr should stay empty: {err!r}")


def check_write_error(what, code, err, name, reason):
    lines = report_lines(err)
    if code < 0:
        fail(f"{what}: killed by signal {signal.Signals(-code).name}")
    elif code != 1:
        fail(f"{what}: exit code {code}, expected 1")
    if len(lines) != 1 or not lines[0].startswith(name + ": ") or "write error" not in lines[0] \
            or reason not in lines[0]:
        fail(f"{what}: the report should be one line with the write error ({reason}): {err!r}")


def scenario_full(program):
    """Output to a full device, or to a closed descriptor, ends with the write error and code 1."""
    name = program_name(program)
    data = b"".join(PROGRAMS[name]["dialogue"])
    with open("/dev/full", "wb") as full:
        run = Run(program, data, stdout=full)
    if check_ending("output to /dev/full", run, program):
        check_write_error("output to /dev/full", run.code, run.err, name,
                          "No space left on device")
    run = Run(program, data, stdout=None)
    if check_ending("stdout closed", run, program):
        check_write_error("stdout closed", run.code, run.err, name, "Bad file descriptor")

    # A report that cannot be written changes nothing of the ending: an input error with stderr
    # full or closed still ends with code 2, and with stdout broken too the failed write of the
    # prompt ends it first, with code 1.
    with open("/dev/full", "wb") as full:
        for what, stdout, stderr, code in [("stderr full", subprocess.PIPE, full, 2),
                                           ("stderr closed", subprocess.PIPE, None, 2),
                                           ("stdout and stderr full", full, full, 1),
                                           ("stdout and stderr closed", None, None, 1)]:
            run = Run(program, b"x\n", stdout=stdout, stderr=stderr)
            if run.timed_out:
                fail(f"input error, {what}: still running after {TIME_LIMIT} s")
            elif run.code != code:
                fail(f"input error, {what}: exit code {run.code}, expected {code}")


# ---- The terminal ----------------------------------------------------------------------------


def terminal_case(program, what, keys, wanted_code, until=None, then=None, stdin_path=""):
    """Types keys at the first prompt, once the program waits in its read; when until shows on
    the screen, does then (typing more or sending a signal). The exit code must be wanted_code
    and the terminal's mode must be what it was before the program started. stdin_path opens
    the program's standard input for reading only (Session)."""
    name = program_name(program)
    with tempfile.NamedTemporaryFile(prefix="stderr-") as stderr:
        terminal = Session(command(program), stderr_path=stderr.name, stdin_path=stdin_path)
        try:
            terminal_dialogue(terminal, name, what, keys, wanted_code, until, then)
            err = pathlib.Path(stderr.name).read_bytes()
            if wanted_code == 2 and not err.startswith(name.encode() + b": input error"):
                fail(f"{what}: no input error report on stderr: {err!r}")
        except AssertionError as error:
            fail(f"{what}: {error}")
        finally:
            terminal.close()


def terminal_dialogue(terminal, name, what, keys, wanted_code, until, then):
    terminal.expect(PROGRAMS[name]["prompts"][0])
    terminal.wait_reading()  # the program's line editor is in use, or this test proves nothing
    terminal.type(keys)
    if until is not None:
        terminal.expect(until)
        if then is not None:
            then(terminal)
    code = terminal.end()
    if code != wanted_code:
        shown = signal.Signals(-code).name if code < 0 else code
        fail(f"{what}: ended with {shown}, expected {wanted_code}")
    after = terminal.mode()
    if after != terminal.mode_before:
        fail(f"{what}: the terminal's mode is not restored:\n  before {terminal.mode_before}\n"
             f"  after  {after}")


def scenario_terminal(program):
    name = program_name(program)
    first = PROGRAMS[name]["dialogue"][0].rstrip(b"\n")
    terminal_case(program, "normal end", first + b"\r" + b"0\r" * 3, 0)
    # `program < /dev/tty`: the keys, Backspace and Enter are still echoed.
    terminal_case(program, "standard input read-only", b"9\x7f" + first + b"\r" + b"0\r" * 3, 0,
                  until=b"9\b \b" + first + b"\n", stdin_path="/dev/tty")
    terminal_case(program, "input error", b"12x\r", 2)
    if name == "fibonacci":  # its numbers outgrow their ten words at index 234
        terminal_case(program, "Fatal", b"300\r", 1, until=b"Add Abs too big error")
    if name == "factorial":  # a listing long enough to be interrupted
        listing = b"30000\r"
        terminal_case(program, "Ctrl-C during a listing", listing, -signal.SIGINT,
                      until=b" 200  VLN=", then=lambda t: t.type(b"\x03"))
        terminal_case(program, "SIGTERM during a listing", listing, -signal.SIGTERM,
                      until=b" 200  VLN=", then=lambda t: os.kill(t.pid, signal.SIGTERM))
    terminal_case(program, "Ctrl-C at the prompt", b"\x03", -signal.SIGINT)


def scenario_stopped(program):
    """Keys on a terminal, output to a pipe nobody reads for a while: Ctrl-Z while a write waits
    on the full pipe, then continue. The write goes on, the dialogue ends normally, and the
    output is the piped dialogue's, byte for byte."""
    name = program_name(program)
    question = {"fibonacci": b"233\r", "factorial": b"127\r", "root": b"2\r2405\r"}[name]
    with terminal_to_fifo(program) as (terminal, reader, stderr):
        asked = 0
        try:
            # One question at a time (a key typed during a listing would stop it) until the
            # pipe is full and a write waits.
            while not waits_in_write(terminal.pid):
                if asked == 100:
                    raise AssertionError("the output never filled the pipe")
                terminal.wait_reading()
                terminal.type(question)
                terminal.expect(question.replace(b"\r", b"\n"))  # its echo: the keys are read
                asked += 1
                deadline = time.monotonic() + TIME_LIMIT
                while not (terminal.reading() or waits_in_write(terminal.pid)):
                    if time.monotonic() > deadline:
                        raise AssertionError("the program neither read nor wrote")
                    time.sleep(0.01)
            terminal.type(b"\x1a")
            if terminal.next_status() != "stopped":
                raise AssertionError("Ctrl-Z did not stop the program")
            os.kill(terminal.pid, signal.SIGCONT)
            os.set_blocking(reader.fd, True)
            drained = []
            drain = threading.Thread(target=lambda: drained.extend(iter(
                lambda: os.read(reader.fd, 65536), b"")))
            drain.start()
            terminal.wait_reading()
            terminal.type(b"0\r")
            code = terminal.end()
            drain.join(TIME_LIMIT)
            err = pathlib.Path(stderr).read_bytes()
            if code != 0 or err:
                fail(f"stopped while writing: ended with {code}, stderr {err!r}")
            wanted = stdout_of(program, question.replace(b"\r", b"\n") * asked + b"0\n")
            if b"".join(drained) != wanted:
                fail(f"stopped while writing: the output differs from the piped dialogue's")
        except AssertionError as error:
            fail(f"stopped while writing: {error}")


SCENARIOS = {
    "random": scenario_random,
    "nul": scenario_nul,
    "long_line": scenario_long_line,
    "crlf": scenario_crlf,
    "eof": scenario_eof,
    "closed_pipe": scenario_closed_pipe,
    "full": scenario_full,
    "terminal": scenario_terminal,
    "stopped": scenario_stopped,
}


def main():
    scenario, program = sys.argv[1], sys.argv[2]
    SCENARIOS[scenario](program)
    print(f"{scenario} {program_name(program)}: {'FAILED' if failures else 'passed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
