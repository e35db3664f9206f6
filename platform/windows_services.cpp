// The real services on Windows: standard output through stdio's buffer in binary mode, so that
// lines end in LF as on other systems; standard input read a buffer at a time (a console in its
// own line mode, which echoes and edits the line); malloc and exit. Ctrl-C, Ctrl-Break and the
// console window's closing end the program as the ending signals do elsewhere.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console_keys.hpp"
#include "platform/line_input.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

// The exit codes of a program ended by Ctrl-C or Ctrl-Break, by the console's closing and by a
// closed pipe: 128 and the number of the signal that ends it on POSIX systems (SIGINT, SIGHUP,
// SIGPIPE), so that scripts see the same codes.
constexpr UINT kExitInterrupted = 130;
constexpr UINT kExitHangUp = 129;
constexpr UINT kExitClosedPipe = 141;

// The console input's mode when the services started; put back on every way out.
HANDLE console_in = nullptr;  // the console's input handle when stdin is one
DWORD saved_mode = 0;

void RestoreConsole() {
  if (console_in != nullptr) SetConsoleMode(console_in, saved_mode);
}

// The one line of an error report on stderr: "<program>: <what>", in one write.
void Report(std::string_view what) {
  std::string line(ProgramName());
  line += ": ";
  line += what;
  line += '\n';
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

// Runs on a thread of its own, which the system starts for the event while main may hold
// stdout's lock: it only puts the console's input mode back and ends the process at once,
// without a stdio call, an exit handler or a DLL's detaching.
BOOL WINAPI OnControl(DWORD event) {
  UINT code;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      code = kExitInterrupted;
      break;
    case CTRL_CLOSE_EVENT:
      code = kExitHangUp;
      break;
    default:
      return FALSE;  // log-off and shutdown: the system's own handling
  }
  RestoreConsole();
  TerminateProcess(GetCurrentProcess(), code);
  return TRUE;
}

// stdout and stderr in binary mode from the start, before main, so that every line a program
// writes ends in LF, also its --help text and its error reports through stdio.
const bool kBinaryOutput = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

// Whether a failed write went to a pipe whose reader is gone: the C runtime reports it as EINVAL
// or EPIPE, the system's last error tells (Windows says ERROR_NO_DATA, wine
// ERROR_PIPE_NOT_CONNECTED).
bool ClosedPipe(int error, DWORD last) {
  return error == EPIPE || last == ERROR_BROKEN_PIPE || last == ERROR_NO_DATA ||
         last == ERROR_PIPE_NOT_CONNECTED;
}

class WindowsServices : public Services {
 public:
  WindowsServices() {
    to_terminal_ = _isatty(_fileno(stdout)) != 0;
    in_ = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (in_ != nullptr && in_ != INVALID_HANDLE_VALUE && GetConsoleMode(in_, &mode)) {
      console_in = in_;
      saved_mode = mode;
    }
    SetConsoleCtrlHandler(OnControl, TRUE);
    std::atexit(AtExit);  // a program that returns from main still flushes and restores
  }

  void Write(std::string_view text) override {
    if (failed_) return;
    errno = 0;
    SetLastError(0);
    bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (ok && to_terminal_) ok = std::fflush(stdout) == 0;
    if (!ok) EndByWriteError();
  }

  void Flush() override {
    if (failed_) return;
    errno = 0;
    SetLastError(0);
    if (std::fflush(stdout) != 0) EndByWriteError();
  }

  std::int16_t ReadInt() override {
    Flush();
    NumberRead read = ReadNumber([this] { return Next(); });
    if (read.kind == NumberRead::kMalformed || read.kind == NumberRead::kOutOfRange) {
      Fail(DescribeInputError(read), kExitInputError);
    }
    return read.value;
  }

  // A key-down event with a character in the console's input, left there for the next line
  // read; the events in front of it that count for nothing are taken out.
  bool KeyPressed() override {
    if (console_in == nullptr) return false;
    Flush();                       // what was listed shows before a key can stop the listing
    if (pos_ < len_) return true;  // typed ahead of the last line read
    INPUT_RECORD records[64];
    ConsoleEvent events[64];
    DWORD count = 0;
    if (!PeekConsoleInputW(console_in, records, 64, &count)) return false;
    for (DWORD i = 0; i < count; ++i) {
      const bool key = records[i].EventType == KEY_EVENT;
      events[i].key_down = key && records[i].Event.KeyEvent.bKeyDown;
      events[i].character = key ? records[i].Event.KeyEvent.uChar.UnicodeChar : 0;
    }
    const KeyScan scan = ScanKeys(events, count);
    if (scan.drop > 0) {
      DWORD dropped = 0;
      ReadConsoleInputW(console_in, records, static_cast<DWORD>(scan.drop), &dropped);
    }
    return scan.key;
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

  [[noreturn]] void Exit(int code) override {
    Flush();
    RestoreConsole();
    std::exit(code);
  }

 private:
  [[noreturn]] static void Fail(std::string_view what, int code) {
    Report(what);
    RestoreConsole();
    std::exit(code);
  }

  // A failed write to stdout ends the program: a closed pipe at once and quietly, with the code
  // a POSIX shell gives a program ended by SIGPIPE; any other failure, a full disk for one, with
  // one line on stderr and exit code 1. The output that could not go out is dropped.
  [[noreturn]] void EndByWriteError() {
    const DWORD last = GetLastError();
    const int error = errno != 0 ? errno : EIO;
    failed_ = true;
    RestoreConsole();
    if (ClosedPipe(error, last)) TerminateProcess(GetCurrentProcess(), kExitClosedPipe);
    Report(std::string("write error: ") + std::strerror(error));
    TerminateProcess(GetCurrentProcess(), kExitFailure);
    std::abort();
  }

  static void AtExit();

  // The next byte of standard input, or -1 at its end. From a console, a line of Ctrl-Z alone
  // ends the input, as the console's programs take it.
  int Next() {
    if (pos_ == len_) {
      if (at_end_) return -1;
      DWORD n = 0;
      const BOOL ok = console_in != nullptr
                          ? ReadConsoleA(console_in, buffer_, sizeof buffer_, &n, nullptr)
                          : ReadFile(in_, buffer_, sizeof buffer_, &n, nullptr);
      if (!ok && GetLastError() != ERROR_BROKEN_PIPE && GetLastError() != ERROR_HANDLE_EOF) {
        Fail("read error: " + std::to_string(GetLastError()), kExitInputError);
      }
      if (!ok || n == 0 || (console_in != nullptr && buffer_[0] == '\x1a')) {
        at_end_ = true;
        return -1;
      }
      pos_ = 0;
      len_ = n;
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
  }

  HANDLE in_ = nullptr;
  bool to_terminal_ = false;
  bool failed_ = false;
  bool at_end_ = false;
  HeapUse heap_;
  char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

WindowsServices& Real() {
  static WindowsServices* services = new WindowsServices;  // lives until the process ends
  return *services;
}

void WindowsServices::AtExit() {
  Real().Flush();
  RestoreConsole();
}

bool Piped() {
  return _isatty(_fileno(stdout)) == 0 && _isatty(_fileno(stdin)) == 0;
}

}  // namespace

Services& RealServices() {
  return Real();
}

// stdio's own lock is taken by each write here; holding it for good gains nothing.
void HoldOutputLock() {}

void BufferPipedOutput() {
  static char buffer[1 << 16];
  if (Piped()) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

// Piped text is gathered in stdio's buffer of 64 KiB.
void GatherPipedOutput() {
  Real();
  BufferPipedOutput();
}

}  // namespace platform
