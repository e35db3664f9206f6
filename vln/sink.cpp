// The unit's default sink: stdout through stdio, malloc and exit; and the choice of sink.
#include "vln/sink.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vln {
namespace {

constexpr int kExitFailure = 1;

// Writes the one line of a report on stderr: "vln: <what><detail>".
void Report(std::string_view what, std::string_view detail) {
  std::string line = "vln: ";
  line.append(what).append(detail).push_back('\n');
  const char* next = line.data();
  std::size_t size = line.size();
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, next, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    next += n;
    size -= static_cast<std::size_t>(n);
  }
}

class StdoutSink final : public Sink {
 public:
  constexpr StdoutSink() = default;

  void Write(std::string_view text) override {
    if (!started_) Start();
    if (failed_ || text.empty()) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        (to_terminal_ && std::fflush(stdout) != 0)) {
      EndByWriteError();
    }
  }

  void* Take(std::size_t bytes) override {
    void* block = bytes <= PTRDIFF_MAX ? std::malloc(bytes == 0 ? 1 : bytes) : nullptr;
    if (block == nullptr) {
      WriteOut();
      Fail("out of memory (", std::to_string(bytes) + " bytes)", kExitFailure);
    }
    return block;
  }

  void Give(void* block, std::size_t) override { std::free(block); }

  [[noreturn]] void Exit(int code) override {
    WriteOut();
    std::exit(code);
  }

 private:
  // On the first write: whether stdout is a terminal, and the test of the last text going out
  // at exit, which stdio's own flush at exit would not report.
  void Start() {
    started_ = true;
    to_terminal_ = isatty(STDOUT_FILENO) == 1;
    std::atexit(AtExit);
  }

  static void AtExit();

  // Writes out stdout's buffer; a failure ends the program.
  void WriteOut() {
    if (failed_) return;
    errno = 0;
    if (std::fflush(stdout) != 0) EndByWriteError();
  }

  [[noreturn]] void EndByWriteError() {
    Fail("write error: ", std::strerror(errno != 0 ? errno : EIO), kExitFailure);
  }

  // Reports and ends the program; from here on nothing more is written or reported.
  [[noreturn]] void Fail(std::string_view what, const std::string& detail, int code) {
    failed_ = true;
    Report(what, detail);
    std::exit(code);
  }

  bool started_ = false;
  bool to_terminal_ = false;
  bool failed_ = false;
};

// Constant-initialised and never destroyed, so that it serves before main, in other static
// initialisers and after main has returned.
constinit StdoutSink default_sink;
Sink* installed = nullptr;

void StdoutSink::AtExit() {
  if (default_sink.failed_) return;
  errno = 0;
  if (std::fflush(stdout) == 0) return;
  default_sink.failed_ = true;
  Report("write error: ", std::strerror(errno != 0 ? errno : EIO));
  _exit(kExitFailure);
}

}  // namespace

Sink& DefaultSink() {
  return default_sink;
}

Sink& CurrentSink() {
  return installed != nullptr ? *installed : default_sink;
}

Sink* SetSink(Sink* sink) {
  Sink* const previous = installed;
  installed = sink;
  return previous;
}

}  // namespace vln
