// The real services: standard output through stdio's buffer, standard input (a terminal through the
// line editor), malloc, and exit; signals that end the program still flush the output and put
// the terminal's mode back.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/line_editor.hpp"
#include "platform/line_input.hpp"
#include "platform/platform.hpp"
#include "platform/terminal.hpp"

namespace platform {
namespace {

// Whether this thread holds stdout's lock for the rest of the program (HoldOutputLock).
bool lock_held = false;

// Writes all of text to fd; 0, or the errno of the write that failed.
int WriteAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {  // a non-blocking descriptor: wait until it takes more
      pollfd ready = {fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    if (n <= 0) return n < 0 ? errno : EIO;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The one line of an error report on stderr: "<program>: <what>".
void Report(std::string_view what) {
  char line[512];
  std::string_view name = ProgramName();
  std::size_t n = 0;
  auto add = [&](std::string_view part) {
    std::size_t take = std::min(part.size(), sizeof line - 1 - n);
    std::memcpy(line + n, part.data(), take);
    n += take;
  };
  add(name);
  add(": ");
  add(what);
  line[n++] = '\n';
  WriteAll(STDERR_FILENO, line, n);
}

std::string WriteError(int error) {
  return std::string("write error: ") + std::strerror(error);
}

// Standard output goes through C stdio's stdout, so that the console, printf and std::cout
// (kept in step with stdio, as by default) fill one buffer and their text comes out in the order
// written. stdio buffers a pipe or a file in blocks, or as the program set stdout's buffering;
// to a terminal every write is flushed at once, so prompts and progress show as they are
// written. Whether stdout is a terminal is found once, when the console starts. The buffer goes
// out before input is read and on every way out. A program that writes stdout only through the
// console can have its piped text gathered in a buffer of the console's own (GatherPipedOutput),
// which is written to the descriptor when full and wherever stdio's buffer would go out.
//
// A signal that ends the program writes out the buffers from its handler, and stdio is not
// async-signal-safe: calling it is only sound when the signal did not land inside stdio. The
// console's own stdio calls and its gathering are marked, and a signal that lands inside one is
// held back until it is done (HoldSignal, TakeHeldSignal); otherwise the handler flushes, unless
// another thread holds stdout. A signal inside the program's own printf or std::cout cannot be
// told apart: the handler flushes then too, and at worst the text of that one call comes out cut
// or twice; the program ends right after, so no damaged stream state outlives it.
[[noreturn]] void EndBySignal(int signal, bool flush);

class Output {
 public:
  Output() : to_terminal_(isatty(STDOUT_FILENO) == 1) {}

  // 0, or the errno of a failed write. After a failure all output is dropped. A text that fits
  // the gathering buffer takes the short way, in line.
  int Write(std::string_view text) {
    if (gather_ == nullptr || text.size() > gather_size_ - gathered_ || error_ != 0)
      return WriteTheLongWay(text);
    Enter();
    std::memcpy(gather_ + gathered_, text.data(), text.size());
    gathered_ += text.size();
    return Done(true);
  }

  // Writes out the buffers; 0, or the errno of a failed write.
  int Flush() {
    if (error_ != 0) return 0;
    Enter();
    errno = 0;
    return Done(HandOver() && std::fflush(stdout) == 0);
  }

  // From now on gathers the text in buffer, of size bytes, which stays the console's; unless
  // stdout is a terminal.
  void GatherIn(char* buffer, std::size_t size) {
    if (to_terminal_ || gather_ != nullptr) return;
    gather_size_ = size;
    gather_ = buffer;
  }

  // From a signal handler: false when the console is inside stdio or gathering, and the signal
  // is to be held back until it leaves.
  bool HoldSignal(int signal) {
    if (!in_stdio_) return false;
    held_signal_ = signal;
    return true;
  }

  // From a signal handler or after a held signal: writes out what the buffers hold, unless
  // another thread is writing to stdout.
  void FlushFromSignal() {
    if (error_ != 0 || ftrylockfile(stdout) != 0) return;
    std::fflush(stdout);
    if (gathered_ > 0) WriteAll(fileno(stdout), gather_, gathered_);
    funlockfile(stdout);
  }

  // The signal held back during the last stdio call, or 0; taken once.
  int TakeHeldSignal() {
    int signal = held_signal_;
    held_signal_ = 0;
    return signal;
  }

 private:
  // Write for a text that does not fit what is left of the gathering buffer, and for every text
  // when nothing is gathered: through stdio, or after writing out the gathered text.
  [[gnu::noinline]] int WriteTheLongWay(std::string_view text) {
    if (error_ != 0) return 0;
    Enter();
    errno = 0;
    bool ok = gather_ != nullptr ? HandOver() && Gather(text)
                                 : Put(text) && (!to_terminal_ || std::fflush(stdout) == 0);
    return Done(ok);
  }

  // Writes out the gathered text; false after a failed write.
  bool HandOver() {
    if (gathered_ == 0) return true;
    const std::size_t size = gathered_;
    gathered_ = 0;
    return WriteOut(std::string_view(gather_, size));
  }

  // Gathers text into the empty buffer, or writes it out when it is longer than the buffer.
  bool Gather(std::string_view text) {
    if (text.size() > gather_size_) return WriteOut(text);
    std::memcpy(gather_, text.data(), text.size());
    gathered_ = text.size();
    return true;
  }

  // Writes text to stdout's descriptor after what stdio's buffer holds, which goes first; with
  // the console the only writer, that is nothing, and each piece of gathered text is one write.
  static bool WriteOut(std::string_view text) {
    if (std::fflush(stdout) != 0) return false;
    if (int error = WriteAll(fileno(stdout), text.data(), text.size())) {
      errno = error;
      return false;
    }
    return true;
  }

  // Short texts go in byte by byte, which costs less than fwrite's set-up for each call; longer
  // ones in one fwrite. Both under stdout's lock, which a single-threaded program holds for good
  // (HoldOutputLock) and then takes no more.
  static bool Put(std::string_view text) {
    FILE* const stream = stdout;
    if (!lock_held) flockfile(stream);
    bool ok = true;
    if (text.size() > 16) {
      ok = WriteUnlocked(stream, text.data(), text.size()) == text.size();
    } else {
      for (char c : text) {
        if (putc_unlocked(c, stream) == EOF) {
          ok = false;
          break;
        }
      }
    }
    if (!lock_held) funlockfile(stream);
    return ok;
  }

  // fwrite for a caller that holds stdout's lock: glibc's fwrite_unlocked, fwrite elsewhere,
  // which takes the lock again.
  static std::size_t WriteUnlocked(FILE* stream, const char* text, std::size_t size) {
#if defined(__GLIBC__)
    return fwrite_unlocked(text, 1, size, stream);
#else
    return std::fwrite(text, 1, size, stream);
#endif
  }

  // Starts a stdio call or a gathering: a signal from here on is held back until Done. The
  // fences keep the compiler from moving the call's own stores, putc_unlocked's in line and the
  // gathering's among them, out of the marked span.
  void Enter() {
    in_stdio_ = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }

  // Ends a stdio call that succeeded or not; 0, or the errno of the failed write.
  int Done(bool ok) {
    int error = ok ? 0 : (errno != 0 ? errno : EIO);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    in_stdio_ = 0;
    if (held_signal_ != 0) EndBySignal(TakeHeldSignal(), ok);
    if (error != 0) error_ = error;
    return error;
  }

  const bool to_terminal_;
  char* gather_ = nullptr;
  std::size_t gather_size_ = 0;
  std::size_t gathered_ = 0;
  volatile sig_atomic_t error_ = 0;
  volatile sig_atomic_t in_stdio_ = 0;
  volatile sig_atomic_t held_signal_ = 0;
};

Output* output = nullptr;  // set once, before any signal handler is installed

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: write out the output, put the terminal back, and end by the
// same signal so that the parent sees how the program ended. A signal inside one of the console's
// stdio calls ends the program once that call is done.
void OnEndSignal(int signal) {
  if (output->HoldSignal(signal)) return;
  EndBySignal(signal, true);
}

// Ends the program by signal; flush is false when a write to stdout was just cut short, and the
// output, which cannot go out, is dropped.
void EndBySignal(int signal, bool flush) {
  if (flush) output->FlushFromSignal();
  terminal::Restore();
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void InstallSignalHandlers() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  // A closed pipe shows as the write's EPIPE instead, so that the terminal's mode is put back
  // before the program ends by SIGPIPE (EndByWriteError).
  sigaction(SIGPIPE, &ignore, nullptr);

  const int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction action = {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : ending) sigaddset(&action.sa_mask, signal);
  for (int signal : ending) {
    struct sigaction previous = {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
}

class PosixServices : public Services, private Keyboard {
 public:
  PosixServices() {
    output = &output_;
    InstallSignalHandlers();
    std::atexit(AtExit);  // a program that returns from main still flushes and restores
  }

  void Write(std::string_view text) override {
    if (int error = output_.Write(text)) EndByWriteError(error);
  }

  std::int16_t ReadInt() override {
    Flush();
    editing_ = terminal::EnterEditMode();
    if (editing_ && !editor_) editor_.emplace(terminal::Keys());
    NumberRead read = ReadNumber([this] { return NextInputByte(); });
    if (read.kind == NumberRead::kMalformed || read.kind == NumberRead::kOutOfRange) {
      Fail(DescribeInputError(read), kExitInputError);
    }
    return read.value;
  }

  bool KeyPressed() override {
    if (!terminal::Interactive()) return false;
    Flush();  // what was listed shows before a key can stop the listing
    terminal::EnterEditMode();
    if (in_pos_ < in_len_) return true;  // typed ahead of the last line read
    pollfd keys = {STDIN_FILENO, POLLIN, 0};
    return ::poll(&keys, 1, 0) > 0 && (keys.revents & POLLIN) != 0;
  }

  void* Take(std::size_t bytes) override {
    void* block = bytes <= PTRDIFF_MAX ? std::malloc(bytes == 0 ? 1 : bytes) : nullptr;
    if (block == nullptr) {
      Flush();
      Fail("out of memory (" + std::to_string(bytes) + " bytes)", kExitFailure);
    }
    ++heap_.blocks;
    heap_.bytes += bytes;
    return block;
  }

  void Give(void* block, std::size_t bytes) override {
    if (block == nullptr) return;
    std::free(block);
    --heap_.blocks;
    heap_.bytes -= bytes;
  }

  HeapUse Heap() const override { return heap_; }

  void Flush() override {
    if (int error = output_.Flush()) EndByWriteError(error);
  }

  [[noreturn]] void Exit(int code) override {
    Flush();
    terminal::Restore();
    std::exit(code);
  }

 private:
  // Reports on stderr and ends the program. The output has been written out before, or was lost
  // to the write error being reported.
  [[noreturn]] static void Fail(std::string_view what, int code) {
    Report(what);
    terminal::Restore();
    std::exit(code);
  }

  // A failed write to stdout ends the program. A closed pipe ends it at once and quietly, by
  // SIGPIPE, as a tool that leaves SIGPIPE alone ends, so that a shell sees 128 + SIGPIPE; any
  // other failure, a full disk for one, is reported in one line on stderr, exit code 1.
  [[noreturn]] static void EndByWriteError(int error) {
    if (error == EPIPE) EndBySignal(SIGPIPE, false);
    Fail(WriteError(error), kExitFailure);
  }

  static void AtExit();

  int NextInputByte() {
    if (editing_) return editor_->Next(*this);
    int c;
    do c = Next();
    while (c == kInterrupted);
    return c;
  }

  // Standard input, a buffer at a time.
  int Next() override {
    if (in_pos_ == in_len_) {
      // A terminal's keys are waited for apart from the read, in a wait that a stop and continue
      // cut short even though the signal handlers restart other calls: the line is then redrawn.
      if (editing_ && !terminal::WaitForKey()) return kInterrupted;
      ssize_t n = ::read(STDIN_FILENO, in_, sizeof in_);
      if (n < 0 && errno == EINTR) return kInterrupted;
      if (n < 0) Fail(std::string("read error: ") + std::strerror(errno), kExitInputError);
      if (n == 0) return kEnd;
      in_pos_ = 0;
      in_len_ = static_cast<std::size_t>(n);
    }
    return static_cast<unsigned char>(in_[in_pos_++]);
  }

  int Peek() override {
    return in_pos_ < in_len_ ? static_cast<unsigned char>(in_[in_pos_]) : kEnd;
  }

  void Echo(std::string_view text) override { terminal::Echo(text); }
  std::size_t TakeShownAhead() override { return terminal::TakeShownAhead(); }
  bool TakeResumed() override { return terminal::TakeResumed(); }

  Output output_;
  HeapUse heap_;
  bool editing_ = false;
  std::optional<LineEditor> editor_;  // made with the terminal's keys once the edit mode is on
  char in_[4096];
  std::size_t in_pos_ = 0;
  std::size_t in_len_ = 0;
};

PosixServices& Real() {
  static PosixServices* services = new PosixServices;  // lives until the process ends
  return *services;
}

void PosixServices::AtExit() {
  int error = output->Flush();
  terminal::Restore();
  if (error == EPIPE) EndBySignal(SIGPIPE, false);
  if (error != 0) {
    Report(WriteError(error));
    _exit(kExitFailure);
  }
}

// Whether neither stdin nor stdout is a terminal.
bool Piped() {
  return isatty(STDOUT_FILENO) != 1 && isatty(STDIN_FILENO) != 1;
}

}  // namespace

Services& RealServices() {
  return Real();
}

void HoldOutputLock() {
  if (lock_held) return;
  flockfile(stdout);
  lock_held = true;
}

void BufferPipedOutput() {
  static char buffer[1 << 16];
  if (Piped()) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void GatherPipedOutput() {
  static char buffer[1 << 16];
  Real();
  StartConsole();  // the unit's text goes through the same buffer
  if (Piped()) output->GatherIn(buffer, sizeof buffer);
}

}  // namespace platform
