#include "platform/terminal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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
std::size_t echoed_ahead = 0;

bool InForeground() {
  return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Switches to non-canonical input without echo; the signal keys (Ctrl-C, Ctrl-Z) keep working.
void ApplyEditMode() {
  if (!mode_saved || !InForeground()) return;
  termios mode = saved_mode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_lflag |= ISIG;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0) edit_mode = 1;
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
  ApplyEditMode();
  resumed = 1;
  errno = saved_errno;
}

// Also after a stop that could not be caught: the shell may have changed the mode meanwhile.
void OnContinue(int) {
  int saved_errno = errno;
  ApplyEditMode();
  resumed = 1;
  errno = saved_errno;
}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action = {}, previous = {};
  if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  action.sa_flags = 0;  // no SA_RESTART: a read cut short by a stop redraws the line
  sigaction(signal, &action, nullptr);
}

int FindEchoDescriptor() {
  int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return STDIN_FILENO;
  char name[PATH_MAX];
  if (ttyname_r(STDIN_FILENO, name, sizeof name) != 0) return -1;
  return open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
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
    ApplyEditMode();
    // Keys typed before the switch wait unread, and the terminal has already shown them.
    int pending = 0;
    if (edit_mode && (saved_mode.c_lflag & ECHO) && ioctl(STDIN_FILENO, FIONREAD, &pending) == 0) {
      echoed_ahead = pending > 0 ? static_cast<std::size_t>(pending) : 0;
    }
    return true;
  }
  ApplyEditMode();
  return true;
}

std::size_t TakeEchoedAhead() {
  std::size_t count = echoed_ahead;
  echoed_ahead = 0;
  return count;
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

int EchoDescriptor() {
  return edit_mode ? echo_fd : -1;
}

}  // namespace terminal

namespace {

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

int LineEditor::Next(ByteSource& keys) {
  if (read_ == length_) {
    read_ = length_ = 0;
    if (!EditLine(keys)) return ByteSource::kEnd;
  }
  return static_cast<unsigned char>(line_[read_++]);
}

bool LineEditor::EditLine(ByteSource& keys) {
  const cc_t* keys_of = terminal::saved_mode.c_cc;
  for (;;) {
    echoed_ahead_ += terminal::TakeEchoedAhead();
    int c = keys.Next();
    if (c == ByteSource::kInterrupted) {
      if (terminal::TakeResumed()) Echo(line_, length_);
      continue;
    }
    // A key that the terminal echoed itself before the edit mode began is not shown again.
    const bool shown_already = c != ByteSource::kEnd && echoed_ahead_ > 0;
    if (shown_already) --echoed_ahead_;
    if (c == ByteSource::kEnd) {
      if (length_ == 0) return false;
      c = '\n';  // the input ended inside a line: the line counts
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && keys.Peek() == '\n') Skip(keys);  // a terminal that sends CR LF
      line_[length_++] = '\n';
      if (!shown_already) Echo("\n", 1);
      return true;
    }
    if (c == keys_of[VEOF] && c != _POSIX_VDISABLE) {
      if (length_ == 0) return false;
      continue;
    }
    if (c == 0x7f || c == '\b' || (c == keys_of[VERASE] && c != _POSIX_VDISABLE)) {
      if (length_ == 0) continue;
      std::size_t keep = length_ - 1;
      while (keep > 0 && IsContinuation(line_[keep])) --keep;  // a whole UTF-8 character
      Erase(keep);
      continue;
    }
    if (c == keys_of[VKILL] && c != _POSIX_VDISABLE) {
      Erase(0);
      continue;
    }
    if (c == keys_of[VWERASE] && c != _POSIX_VDISABLE) {
      std::size_t keep = length_;
      while (keep > 0 && (line_[keep - 1] == ' ' || line_[keep - 1] == '\t')) --keep;
      while (keep > 0 && line_[keep - 1] != ' ' && line_[keep - 1] != '\t') --keep;
      Erase(keep);
      continue;
    }
    if (c == 0x1b) {
      SkipEscapeSequence(keys);
      continue;
    }
    if (c < 0x20 && c != '\t') continue;  // other control keys are not part of a number
    if (length_ == kLineMax) {
      Echo("\a", 1);
      continue;
    }
    line_[length_++] = static_cast<char>(c);
    char shown = c == '\t' ? ' ' : static_cast<char>(c);  // one column, so erasing is simple
    if (!shown_already) Echo(&shown, 1);
  }
}

// The rest of what a cursor or function key sends after ESC ("ESC [ 1 ; 5 A", "ESC O P"), so that
// such a key is ignored like the other control keys. Only bytes already read are looked at.
void LineEditor::SkipEscapeSequence(ByteSource& keys) {
  int c = keys.Peek();
  if (c != '[' && c != 'O') return;
  Skip(keys);
  while ((c = keys.Peek()) >= 0x20 && c <= 0x3f) Skip(keys);  // parameters and intermediates
  if (c >= 0x40 && c <= 0x7e) Skip(keys);                     // the final byte
}

void LineEditor::Skip(ByteSource& keys) {
  keys.Next();
  if (echoed_ahead_ > 0) --echoed_ahead_;
}

// Shortens the line to keep bytes, taking the erased characters off the screen.
void LineEditor::Erase(std::size_t keep) {
  for (std::size_t end = length_; end > keep; --end) {
    if (!IsContinuation(line_[end - 1])) Echo("\b \b", 3);
  }
  length_ = keep;
}

void LineEditor::Echo(const char* text, std::size_t size) {
  int fd = terminal::EchoDescriptor();
  while (fd >= 0 && size > 0) {
    ssize_t n = write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace platform
