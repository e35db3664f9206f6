// A small program for the platform tests: runs the real console, keyboard, heap and exit
// services through the steps given as arguments, one per argument, "name" or "name:value".
//
//   write:TEXT   write TEXT              line        end the line
//   bulk:N       N lines of output in many small pieces, as decimal output writes them
//   read         read one integer and write "read N"
//   reads        read integers, writing "read N" for each, until 0
//   key          write "key 0" or "key 1"
//   list:N       write "line I" for I = 1..N, testing for a key after each; "stopped" on a key
//   stop-in-wait:N  stop (SIGSTOP) in the N-th wait for keys from now on, between its look at
//                the flag of a stop and continue and the wait itself
//   tstp-in-wait:N  the same by SIGTSTP, as Ctrl-Z stops it
//   fatal        the unit's Fatal: a message on the current line, then exit code 1
//   take:N       take a block of N bytes     give        give every block back
//   heap         write "heap B blocks N bytes"
//   ready        write "ready" on stderr at once (the output itself stays buffered)
//   peak         write "peak N", the most memory in kB the probe has used so far
//   sleep:MS     wait                        exit:N      end with exit code N
//   return       return from main without Exit
// After the last step the probe ends through Exit(0).
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "platform/terminal.hpp"

namespace {

void* blocks[64];  // plain storage: still reachable when the program ends
std::size_t block_sizes[64];
std::size_t block_count = 0;

// stop-in-wait and tstp-in-wait: the waits for keys still to come before the stop, and its signal
long waits_before_stop = 0;
int stop_signal = SIGSTOP;

void StopInWait() {
  if (waits_before_stop > 0 && --waits_before_stop == 0) raise(stop_signal);
}

void Sleep(long milliseconds) {
  timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}

void WriteLine(std::string_view label, long value) {
  platform::WriteText(label);
  platform::WriteChar(' ');
  platform::WriteInt(static_cast<std::int32_t>(value), 0);
  platform::WriteLn();
}

void Step(std::string_view name, const std::string& value) {
  long number = value.empty() ? 0 : std::strtol(value.c_str(), nullptr, 10);
  if (name == "write") {
    platform::WriteText(value);
  } else if (name == "line") {
    platform::WriteLn();
  } else if (name == "bulk") {
    for (long i = 0; i < number; ++i) {
      platform::WriteInt(static_cast<std::int32_t>(i), 6);
      platform::WriteText("  ");
      platform::WriteChar('+');
      platform::WriteInt(123456789, 0);
      platform::WriteText("[9]  ");
      platform::WriteLn();
    }
  } else if (name == "read") {
    WriteLine("read", platform::ReadInt());
  } else if (name == "reads") {
    for (;;) {
      std::int16_t n = platform::ReadInt();
      WriteLine("read", n);
      if (n == 0) break;
    }
  } else if (name == "key") {
    WriteLine("key", platform::KeyPressed() ? 1 : 0);
  } else if (name == "list") {
    for (long i = 1; i <= number; ++i) {
      WriteLine("line", i);
      if (platform::KeyPressed()) {
        platform::WriteText("stopped");
        platform::WriteLn();
        break;
      }
      Sleep(20);
    }
  } else if (name == "stop-in-wait" || name == "tstp-in-wait") {
    waits_before_stop = number;
    stop_signal = name == "stop-in-wait" ? SIGSTOP : SIGTSTP;
    platform::terminal::SetWaitHook(StopInWait);
  } else if (name == "fatal") {
    platform::WriteText("fatal error");
    platform::WriteLn();
    platform::Exit(platform::kExitFailure);
  } else if (name == "take") {
    const unsigned long long asked = std::strtoull(value.c_str(), nullptr, 10);
    if (asked > SIZE_MAX) {  // a size this target cannot even ask for: the test is wrong
      std::fprintf(stderr, "console_probe: take:%s is wider than size_t\n", value.c_str());
      std::exit(3);
    }
    const auto bytes = static_cast<std::size_t>(asked);
    blocks[block_count] = platform::Take(bytes);
    block_sizes[block_count++] = bytes;
  } else if (name == "give") {
    while (block_count > 0) {
      --block_count;
      platform::Give(blocks[block_count], block_sizes[block_count]);
    }
  } else if (name == "heap") {
    platform::HeapUse use = platform::HeapInUse();
    platform::WriteText("heap ");
    platform::WriteInt(static_cast<std::int32_t>(use.blocks), 0);
    platform::WriteText(" blocks ");
    platform::WriteInt(static_cast<std::int32_t>(use.bytes), 0);
    platform::WriteText(" bytes");
    platform::WriteLn();
  } else if (name == "ready") {
    (void)!write(STDERR_FILENO, "ready\n", 6);
  } else if (name == "peak") {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
      if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    }
    if (status != nullptr) std::fclose(status);
    WriteLine("peak", kb);
  } else if (name == "sleep") {
    Sleep(number);
  } else if (name == "exit") {
    platform::Exit(static_cast<int>(number));
  } else {
    std::string message = "console_probe: unknown step " + std::string(name) + "\n";
    (void)!write(STDERR_FILENO, message.data(), message.size());
    std::_Exit(64);
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetProgramName("console_probe");
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::size_t colon = arg.find(':');
    std::string value = colon == std::string_view::npos ? "" : std::string(arg.substr(colon + 1));
    if (arg == "return") return 0;
    Step(arg.substr(0, colon), value);
  }
  platform::Exit(platform::kExitOk);
}
