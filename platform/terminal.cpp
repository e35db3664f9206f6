#include "platform/terminal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>

namespace platform {
namespace terminal {
namespace {

// Set once by EnterEditMode and read by the signal handlers.
termios saved_mode;
volatile sig_atomic_t mode_saved = 0;  // saved_mode holds the mode to put back
volatile sig_atomic_t edit_mode = 0;   // the edit mode is in force
volatile sig_atomic_t resumed = 0;
int echo_fd = -1;
void (*wait_hook)() = nullptr;
std::atomic<std::size_t> shown_ahead{0};  // also added to by the signal handlers
static_assert(std::atomic<std::size_t>::is_always_lock_free, "the signal handlers change it");

bool InForeground() {
  return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// How many keys wait unread in a mode that shows keys as they come, all of them: the count of a
// mode that edits lines holds only the lines already ended. The count is taken with line editing
// off and the echo still on, so that a key which comes meanwhile is still shown as it comes; the
// echo goes off only after the count, and every key after that is the line editor's to show.
std::size_t CountShown(const termios& now) {
  if ((now.c_lflag & ECHO) == 0) return 0;
  if (now.c_lflag & ICANON) {
    termios counting = now;
    counting.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    counting.c_cc[VMIN] = 1;
    counting.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &counting) != 0) return 0;
  }
  int pending = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &pending) != 0 || pending < 0) return 0;
  return static_cast<std::size_t>(pending);
}

// Switches to non-canonical input without echo; the signal keys (Ctrl-C, Ctrl-Z) keep working.
// Keys that the terminal has shown itself until then are counted for the line editor.
void ApplyEditMode() {
  if (!mode_saved || !InForeground()) return;
  termios now;
  if (tcgetattr(STDIN_FILENO, &now) != 0) return;
  // Marked first: a signal that ends the program while the mode changes below puts it back.
  const sig_atomic_t was_on = edit_mode;
  edit_mode = 1;
  const std::size_t shown = CountShown(now);
  termios mode = saved_mode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_lflag |= ISIG;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0) {
    shown_ahead.fetch_add(shown, std::memory_order_relaxed);
  } else {
    tcsetattr(STDIN_FILENO, TCSANOW, &now);  // undo the counting step
    edit_mode = was_on;
  }
}

// Once continued: the edit mode again, and the line redrawn, both only in the foreground. In the
// background (bg) the terminal is the shell's until the program is brought back (fg).
void Resume() {
  ApplyEditMode();
  if (InForeground()) resumed = 1;
}

// Ctrl-Z: put the saved mode back, stop, and take the edit mode up again once continued.
void OnStop(int) {
  int saved_errno = errno;
  Restore();
  struct sigaction stop = {}, ours = {};
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT; ignored in an orphaned process group
  sigaction(SIGTSTP, &ours, nullptr);
  Resume();
  errno = saved_errno;
}

// Also after a stop that could not be caught: the shell may have changed the mode meanwhile.
void OnContinue(int) {
  int saved_errno = errno;
  Resume();
  errno = saved_errno;
}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action = {}, previous = {};
  if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  // A write blocked at the stop goes on once continued; the wait for keys (WaitForKey) is one that
  // a stop still cuts short, so that the line is redrawn.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// True when descriptor other is the terminal that descriptor fd is: the same device, or the
// controlling terminal of the same session (fd opened as /dev/tty, say), which a session has
// only one of.
bool SameTerminal(int fd, int other) {
  if (isatty(other) != 1) return false;
  struct stat a, b;
  if (fstat(fd, &a) == 0 && fstat(other, &b) == 0 && a.st_rdev == b.st_rdev) return true;
  const pid_t session = tcgetsid(fd);
  return session != -1 && session == tcgetsid(other);
}

// Where the line editor's echo goes: standard input itself when it is open for writing; else
// standard output when it is the same terminal (`program < /dev/tty`), which needs no leave to
// open the terminal again; else the terminal opened again by its name.
int FindEchoDescriptor() {
  int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return STDIN_FILENO;
  if (SameTerminal(STDIN_FILENO, STDOUT_FILENO)) return STDOUT_FILENO;
  char name[PATH_MAX];
  if (ttyname_r(STDIN_FILENO, name, sizeof name) != 0) return -1;
  return open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

int KeyOf(cc_t key) {
  return key == _POSIX_VDISABLE ? EditKeys::kNone : key;
}

}  // namespace

bool Interactive() {
  static const bool interactive = isatty(STDIN_FILENO) == 1;
  return interactive;
}

bool EnterEditMode() {
  if (edit_mode) return true;
  if (!Interactive()) return false;
  if (!mode_saved) {
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return false;
    echo_fd = FindEchoDescriptor();
    mode_saved = 1;
    Catch(SIGTSTP, OnStop);
    Catch(SIGCONT, OnContinue);
  }
  ApplyEditMode();
  return true;
}

std::size_t TakeShownAhead() {
  return shown_ahead.exchange(0, std::memory_order_relaxed);
}

EditKeys Keys() {
  EditKeys keys;
  if (!mode_saved) return keys;
  keys.erase = KeyOf(saved_mode.c_cc[VERASE]);
  keys.kill = KeyOf(saved_mode.c_cc[VKILL]);
  keys.word_erase = KeyOf(saved_mode.c_cc[VWERASE]);
  keys.end_of_file = KeyOf(saved_mode.c_cc[VEOF]);
  return keys;
}

void Restore() {
  if (!edit_mode) return;
  // Also from the background, where changing the mode would otherwise stop the program.
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &previous);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  edit_mode = 0;
}

bool TakeResumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

// The stop and continue signals are held while the flag is looked at, and pselect lets them in
// as it begins to wait: one that comes just before the wait still cuts it short.
bool WaitForKey() {
  sigset_t held, waiting;
  sigemptyset(&held);
  sigaddset(&held, SIGTSTP);
  sigaddset(&held, SIGCONT);
  sigprocmask(SIG_BLOCK, &held, &waiting);
  int ready = 0;
  if (!resumed) {
    if (wait_hook != nullptr) wait_hook();
    fd_set keys;
    FD_ZERO(&keys);
    FD_SET(STDIN_FILENO, &keys);
    ready = pselect(STDIN_FILENO + 1, &keys, nullptr, nullptr, nullptr, &waiting);
  }
  const int error = errno;
  sigprocmask(SIG_SETMASK, &waiting, nullptr);  // a signal held since the flag was looked at runs
  errno = error;
  return ready > 0 || (ready < 0 && errno != EINTR);  // an error shows in the read that follows
}

void SetWaitHook(void (*hook)()) {
  wait_hook = hook;
}

void Echo(std::string_view text) {
  const int fd = edit_mode ? echo_fd : -1;
  const char* next = text.data();
  std::size_t size = text.size();
  while (fd >= 0 && size > 0) {
    ssize_t n = write(fd, next, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    next += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace terminal
}  // namespace platform
