// The unit's console beside printf, puts, fwrite and putchar under every kind of stdout
// buffering; stdio_mix_buffering_test.py compares the whole output through a pipe and into a
// file.
//
//   stdio_mix_buffering BUFFERING LOCK [FILE | wait]
//
// BUFFERING: default (stdio's own), unbuffered, full1, full7, full64 (full buffers of that many
// bytes), line (line buffered in stdio's own buffer), line64 (line buffered in 64 bytes),
// reopen (stdout reopened onto FILE first) or gather (the console's own buffer, GatherPipedOutput:
// every text then goes through the console, in the same bytes). LOCK: lock (HoldOutputLock) or
// nolock. With wait, the program writes a few texts, "ready" on stderr, and waits for an ending
// signal, whose handler is to write them out.
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "vln/vln.hpp"

namespace {

bool gather = false;  // the other writers' text goes through the console instead

bool SetBuffering(std::string_view buffering, const char* file) {
  static char one[1], seven[7], line[64], full[64];
  if (buffering == "default") return true;
  if (buffering == "unbuffered") return std::setvbuf(stdout, nullptr, _IONBF, 0) == 0;
  if (buffering == "full1") return std::setvbuf(stdout, one, _IOFBF, sizeof one) == 0;
  if (buffering == "full7") return std::setvbuf(stdout, seven, _IOFBF, sizeof seven) == 0;
  if (buffering == "full64") return std::setvbuf(stdout, full, _IOFBF, sizeof full) == 0;
  if (buffering == "line") return std::setvbuf(stdout, nullptr, _IOLBF, 0) == 0;
  if (buffering == "line64") return std::setvbuf(stdout, line, _IOLBF, sizeof line) == 0;
  if (buffering == "reopen") return file != nullptr && std::freopen(file, "w", stdout) != nullptr;
  if (buffering == "gather") {
    platform::GatherPipedOutput();
    gather = true;
    return true;
  }
  return false;
}

[[gnu::format(printf, 1, 2)]] void Printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (gather) {
    char text[64];
    const int n = std::vsnprintf(text, sizeof text, format, arguments);
    platform::WriteText(std::string_view(text, static_cast<std::size_t>(n)));
  } else {
    std::vprintf(format, arguments);
  }
  va_end(arguments);
}

void Puts(const char* text) {
  if (!gather) {
    std::puts(text);
    return;
  }
  platform::WriteText(text);
  platform::WriteLn();
}

void Fwrite(std::string_view text) {
  if (gather)
    platform::WriteText(text);
  else
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void Putchar(char c) {
  if (gather)
    platform::WriteChar(c);
  else
    std::putchar(c);
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetProgramName("stdio_mix_buffering");
  const std::string_view last = argc > 3 ? argv[3] : "";
  if (argc < 3 || !SetBuffering(argv[1], argc > 3 ? argv[3] : nullptr)) return 2;
  if (std::string_view(argv[2]) == "lock") platform::HoldOutputLock();
  platform::StartConsole();
  vln::Start();
  if (last == "wait") {
    platform::WriteText("unit pending");
    platform::WriteLn();
    Printf("printf pending\n");
    platform::WriteText("unit, no line end");
    (void)!write(STDERR_FILENO, "ready\n", 6);
    for (;;) pause();
  }
  vln::SetMaxWords(1000);
  vln::AllocWork();
  const std::int16_t capacity = 1000;
  auto* x = static_cast<vln::Vln*>(platform::Take(vln::BlockBytes(capacity)));
  vln::Init(0, capacity, 1, nullptr, *x);

  // 10,255 bytes of the unit's after a part of a line of printf's.
  Printf("value: ");
  vln::TwoNth(15999, *x);
  vln::WriteVln(0, *x);
  Printf("\n");

  for (int i = 0; i < 400; ++i) {
    Printf("%d printf ", i);
    platform::WriteInt(i, 6);
    platform::WriteText(" unit ");
    Fwrite(std::string(static_cast<std::size_t>(i % 70), static_cast<char>('a' + i % 26)));
    if (i % 5 == 0) {
      vln::TwoNth(static_cast<std::uint16_t>(i * 997 % 16000), *x);
      platform::WriteText(" ");
      vln::WriteVln(0, *x);
    }
    Putchar('|');
    platform::WriteChar('|');
    Puts(" puts");
    if (i % 100 == 50) {
      // A warning of the unit's, and after Flush the descriptor itself in turn.
      vln::TwoNth(16000, *x);
      platform::WriteText("unit and ");
      Printf("printf before Flush\n");
      platform::Flush();
      (void)!write(STDOUT_FILENO, "write(2)\n", 9);
    }
  }

  platform::Give(x, vln::BlockBytes(capacity));
  vln::FreeWork();
  return 0;
}
