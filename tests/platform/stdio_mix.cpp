// A program that mixes the programs' console, and the unit writing through it, with printf, puts
// and std::cout; stdio_mix_test.py compares its whole output through a pipe, into a file and on a
// terminal. It starts the console and then the unit, as the programs do.
//
//   stdio_mix          the mixed lines, then returns from main
//   stdio_mix exit     the same lines, then ends through platform::Exit
//   stdio_mix wait     a line of each kind, "ready" on stderr, then waits for an ending signal
//   stdio_mix dots     "step..." by the unit, then waits for one byte of standard input
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "platform/platform.hpp"
#include "vln/vln.hpp"

namespace {

// Three kinds of writer taking turns, long enough to fill stdio's buffer many times over.
void Interleave(int lines) {
  for (int i = 0; i < lines; ++i) {
    switch (i % 3) {
      case 0:
        std::printf("%d printf\n", i);
        break;
      case 1:
        std::cout << i << " cout\n";
        break;
      default:
        platform::WriteInt(i, 0);
        platform::WriteText(" unit");
        platform::WriteLn();
    }
  }
}

void WaitForever() {
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetProgramName("stdio_mix");
  platform::StartConsole();
  vln::Start();
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "wait") {
    platform::WriteText("unit pending");
    platform::WriteLn();
    std::printf("printf pending\n");
    std::cout << "cout pending";
    (void)!write(STDERR_FILENO, "ready\n", 6);
    WaitForever();
  }
  if (mode == "dots") {
    platform::WriteText("step");
    for (int i = 0; i < 3; ++i) platform::WriteChar('.');
    char byte;
    (void)!read(STDIN_FILENO, &byte, 1);
    platform::WriteText("done");
    platform::WriteLn();
    return 0;
  }

  std::printf("printf line\n");
  std::cout << "cout line" << std::endl;
  std::puts("puts line");

  vln::SetMaxWords(40);
  vln::AllocWork();
  const std::int16_t capacity = 10;
  auto* x = static_cast<vln::Vln*>(platform::Take(vln::BlockBytes(capacity)));
  vln::Init(0, capacity, 1, nullptr, *x);
  vln::SetInt(42, *x);
  std::printf("value: ");
  vln::WriteVln(0, *x);
  std::printf("\n");
  platform::Give(x, vln::BlockBytes(capacity));
  vln::FreeWork();

  platform::WriteText("unit, ");
  std::cout << "cout, ";
  std::fputs("fputs, ", stdout);
  platform::WriteText("unit");
  platform::WriteLn();

  Interleave(3000);

  // After Flush the descriptor itself can be written in turn.
  platform::WriteText("unit and ");
  std::printf("printf before Flush\n");
  platform::Flush();
  (void)!write(STDOUT_FILENO, "write(2)\n", 9);
  std::printf("last line\n");

  if (mode == "exit") platform::Exit(platform::kExitOk);
  return 0;
}
