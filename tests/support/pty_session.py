"""A program on a pseudo-terminal of its own, for the tests of the keyboard and the terminal.

The program runs as the foreground job of a small session leader (this file run with
--session), which stands in for the shell: it makes the terminal the session's controlling
terminal, so that Ctrl-C and Ctrl-Z typed on it reach the program, and reports on a pipe when the
program stops or ends. The test keeps only the controlling side of the terminal; the terminal's
mode is read through it. Every wait is for a condition, with a deadline generous enough for a
sanitized build on two busy cores.
"""
import fcntl
import os
import select
import signal
import subprocess
import sys
import termios
import time

TIMEOUT = 60  # seconds for any one thing to happen; it takes well under one without load

NOBODY = 65534  # the user and group that a program runs as when it may not open its terminal

# Indexes into a termios.tcgetattr() list.
LFLAG, CC = 3, 6

# The numbers of the system calls read, write and pselect (a terminal's keys are waited for in
# pselect), as /proc/PID/syscall shows them: those of the architecture the process runs as, by
# the ELF machine of its program (an emulated program shows its emulator, which runs as the host).
_CALLS = {62: (0, 1, {270}),          # x86-64
          3: (3, 4, {308, 413}),       # i386: pselect6 and pselect6_time64
          183: (63, 64, {72}),         # aarch64
          22: (3, 4, {301})}           # s390x


def _calls(pid):
    """The numbers of read, write and the waits for process pid, by the ELF header of its
    program; x86-64's when it cannot be read."""
    try:
        with open(f"/proc/{pid}/exe", "rb") as program:
            header = program.read(20)
    except OSError:
        return _CALLS[62]
    if len(header) < 20 or header[:4] != b"\x7fELF":
        return _CALLS[62]
    machine = int.from_bytes(header[18:20], "little" if header[5] == 1 else "big")
    return _CALLS.get(machine, _CALLS[62])


def in_edit_mode(mode):
    """True for the line editor's mode: no line editing and no echo by the terminal."""
    return (mode[LFLAG] & (termios.ICANON | termios.ECHO)) == 0


def _sleeping_call(pid):
    """The system call that process pid sleeps in and its first argument, or None."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
        with open(f"/proc/{pid}/syscall") as call:
            fields = call.read().split()
    except OSError:
        return None
    if state != "S" or len(fields) < 2:
        return None
    return int(fields[0]), int(fields[1], 16)


def waits_in_read(pid):
    """True while process pid waits in a read of its standard input, or in the wait before it."""
    call = _sleeping_call(pid)
    read, _, waits = _calls(pid)
    return call is not None and (call == (read, 0) or call[0] in waits)


def waits_in_write(pid):
    """True while process pid waits in a write of its standard output (to a full pipe, say)."""
    return _sleeping_call(pid) == (_calls(pid)[1], 1)


def _session_leader(status_fd, stdin_path, closed_by_name, stdout_path, stderr_path, argv):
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
        if stdin_path:  # as a shell's `program < /dev/tty`: the terminal opened for reading only
            os.dup2(os.open(stdin_path, os.O_RDONLY), 0)
        for fd, path in ((1, stdout_path), (2, stderr_path)):
            if path:
                os.dup2(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), fd)
        if closed_by_name:  # as the terminal of another user, which only descriptors reach
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)
            else:
                os.fchmod(0, 0o400)
        os.execvp(argv[0], argv)
    os.setpgid(pid, pid)

    # The shell's bg and fg, which the test asks for with SIGUSR1 and SIGUSR2: the job goes on
    # without the terminal, or with it.
    def go_on(owner):
        os.tcsetpgrp(0, owner)
        os.kill(pid, signal.SIGCONT)

    signal.signal(signal.SIGUSR1, lambda *_: go_on(os.getpgrp()))
    signal.signal(signal.SIGUSR2, lambda *_: go_on(pid))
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


class Session:
    """argv on a new pseudo-terminal. stdout_path and stderr_path send the program's standard
    output or error to a file instead of the terminal; stdin_path gives it a standard input
    opened for reading only, such as "/dev/tty" or THIS_TERMINAL; with closed_by_name the
    program cannot open its terminal again by name (it runs as another user, or the terminal
    loses its write permission)."""

    THIS_TERMINAL = "(this terminal)"  # as stdin_path: the terminal by its own name

    def __init__(self, argv, stdout_path="", stderr_path="", stdin_path="", closed_by_name=False):
        self.master, slave = os.openpty()
        self.mode_before = termios.tcgetattr(slave)
        if stdin_path == Session.THIS_TERMINAL:
            stdin_path = os.ttyname(slave)
        status_read, status_write = os.pipe()
        self.leader = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--session", str(status_write),
             stdin_path, "1" if closed_by_name else "", stdout_path, stderr_path] + list(argv),
            stdin=slave, stdout=slave, stderr=slave, pass_fds=[status_write],
            start_new_session=True)
        os.close(slave)  # the program's side is the program's: its end shows as EIO here
        os.close(status_write)
        self.status = status_read
        self.status_text = b""
        self.status_open = True
        self.screen = b""
        self.screen_open = True
        self.pid = int(self.next_status().split()[1])

    def close(self):
        for group in (self.pid, self.leader.pid):
            try:
                os.killpg(group, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        self.leader.wait(timeout=TIMEOUT)
        for fd in (self.master, self.status):
            os.close(fd)

    # ---- The screen -----------------------------------------------------------------------

    def _pump(self, deadline, status=True):
        """Waits until the screen (or the status pipe) has more, or the deadline passes;
        false when nothing came."""
        watched = ([self.master] if self.screen_open else []) + \
            ([self.status] if status and self.status_open else [])
        if not watched:
            return False
        ready, _, _ = select.select(watched, [], [], max(deadline - time.monotonic(), 0))
        if self.master in ready:
            try:
                more = os.read(self.master, 65536)
            except OSError:  # EIO: every copy of the program's side is closed
                more = b""
            self.screen += more
            self.screen_open = bool(more)
        if self.status in ready:
            more = os.read(self.status, 4096)
            self.status_text += more
            self.status_open = bool(more)
        return bool(ready)

    def shown(self):
        """The screen so far, with line ends as "\\n"."""
        return self.screen.replace(b"\r\n", b"\n")

    def expect(self, text, timeout=TIMEOUT):
        """Waits until the screen shows text, and consumes the screen up to and including it;
        returns what came before it."""
        deadline = time.monotonic() + timeout
        while text not in self.shown():
            if not self._pump(deadline) and (time.monotonic() >= deadline or
                                             not self.screen_open):
                raise AssertionError(f"timed out waiting for {text!r}; screen: {self.shown()!r}")
        before, self.screen = self.shown().split(text, 1)
        return before

    def rest(self):
        """Everything the screen still shows, once the program and its session have ended."""
        deadline = time.monotonic() + TIMEOUT
        while self.screen_open:
            if not self._pump(deadline, status=False) and time.monotonic() >= deadline:
                raise AssertionError(f"the terminal is still open; screen: {self.shown()!r}")
        return self.shown()

    def type(self, keys):
        os.write(self.master, keys)

    # ---- The program ------------------------------------------------------------------------

    def next_status(self, timeout=TIMEOUT):
        """The next report of the session leader: "pid N", "stopped", "exit N", "signal N"."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.status_text:
            if not self.status_open or (not self._pump(deadline)
                                        and time.monotonic() >= deadline):
                raise AssertionError(f"the program did not stop or end; screen: {self.shown()!r}")
        line, self.status_text = self.status_text.split(b"\n", 1)
        return line.decode()

    def end(self, timeout=TIMEOUT):
        """Waits for the program's end and for all it wrote; its exit code, or minus the signal
        that ended it."""
        how, number = self.next_status(timeout).split()
        self.rest()
        return int(number) if how == "exit" else -int(number)

    def mode(self):
        return termios.tcgetattr(self.master)  # a pseudo-terminal's controlling side shows it

    def wait_for_mode(self, edit_mode):
        self._wait(lambda: in_edit_mode(self.mode()) == edit_mode,
                   "the terminal's mode did not change")

    def reader(self):
        """The process that reads the terminal: the job, or its one descendant (a job run under
        strace, say)."""
        pid = self.pid
        while True:
            try:
                with open(f"/proc/{pid}/task/{pid}/children") as children:
                    below = children.read().split()
            except OSError:
                return pid
            if len(below) != 1:
                return pid
            pid = int(below[0])

    def reading(self):
        """True while the program waits in a read of its standard input."""
        return waits_in_read(self.reader())

    def wait_reading(self):
        """Waits until the program waits for keys in its read, in the line editor's mode."""
        self._wait(lambda: self.reading() and in_edit_mode(self.mode()),
                   "the program did not come to read its keys")

    def wait_in_read(self):
        """Waits until the program waits for keys, in whatever mode (in the background, say)."""
        self._wait(self.reading, "the program did not come to read")

    def stdin_access(self):
        """How the program's standard input is open: os.O_RDONLY, os.O_WRONLY or os.O_RDWR."""
        with open(f"/proc/{self.reader()}/fdinfo/0") as info:
            flags = next(line for line in info if line.startswith("flags:")).split()[1]
        return int(flags, 8) & os.O_ACCMODE

    def bytes_read(self):
        """How many bytes the program has read so far, from its terminal and elsewhere."""
        with open(f"/proc/{self.reader()}/io") as io:
            return int(next(line for line in io if line.startswith("rchar:")).split()[1])

    def type_and_wait_read(self, keys):
        """Types keys while the program waits for them, and waits until it has read them all
        and waits for more: the keys then came in reads of their own."""
        before = self.bytes_read()
        self.type(keys)
        self._wait(lambda: self.bytes_read() >= before + len(keys) and self.reading(),
                   "the program did not read its keys")

    def background(self):
        """As the shell's bg: the stopped program goes on without the terminal."""
        os.kill(self.leader.pid, signal.SIGUSR1)

    def foreground(self):
        """As the shell's fg: the program gets the terminal back and goes on."""
        os.kill(self.leader.pid, signal.SIGUSR2)

    def _wait(self, condition, what):
        deadline = time.monotonic() + TIMEOUT
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"{what}; screen: {self.shown()!r}")
            self._pump(time.monotonic() + 0.01, status=False)  # the screen meanwhile


if __name__ == "__main__" and len(sys.argv) > 1 and sys.argv[1] == "--session":
    _session_leader(int(sys.argv[2]), sys.argv[3], sys.argv[4] == "1", sys.argv[5], sys.argv[6],
                    sys.argv[7:])
    sys.exit(0)
