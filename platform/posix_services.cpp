// The real services: stdout through a buffer, stdin, malloc, exit.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/line_input.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

void ReportAndExit(const std::string& what, int code);

class PosixServices : public Services {
 public:
  void Write(std::string_view text) override {
    if (buffer_.size() + text.size() > kBufferBytes) Flush();
    buffer_ += text;
  }

  std::int16_t ReadInt() override {
    Flush();
    NumberRead read = ReadNumber([this] { return NextByte(); });
    if (read.kind == NumberRead::kMalformed || read.kind == NumberRead::kOutOfRange) {
      ReportAndExit(DescribeInputError(read), kExitInputError);
    }
    return read.value;
  }

  bool KeyPressed() override {
    Flush();
    return false;
  }

  void* Take(std::size_t bytes) override {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) ReportAndExit("out of memory", kExitFailure);
    return block;
  }

  void Give(void* block, std::size_t) override { std::free(block); }

  [[noreturn]] void Exit(int code) override {
    Flush();
    std::exit(code);
  }

  void Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int error = n < 0 ? errno : EIO;
        buffer_.clear();
        ReportAndExit(std::string("write error: ") + std::strerror(error), kExitFailure);
      }
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBufferBytes = 1 << 16;

  int NextByte() {
    if (in_pos_ == in_len_) {
      ssize_t n;
      do n = ::read(STDIN_FILENO, in_, sizeof in_);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return -1;
      in_pos_ = 0;
      in_len_ = static_cast<std::size_t>(n);
    }
    return static_cast<unsigned char>(in_[in_pos_++]);
  }

  std::string buffer_;
  char in_[4096];
  std::size_t in_pos_ = 0;
  std::size_t in_len_ = 0;
};

PosixServices& Real() {
  static PosixServices* services = new PosixServices;  // lives until the process ends
  return *services;
}

void ReportAndExit(const std::string& what, int code) {
  std::string line = std::string(ProgramName()) + ": " + what + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  Real().Exit(code);
}

}  // namespace

Services& RealServices() { return Real(); }

}  // namespace platform
