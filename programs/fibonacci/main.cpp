// fibonacci: lists the Fibonacci sequence 0, 1, 1, 2, ... up to an index the user types.
// A key pressed during a listing stops it; an entered 0 ends the program.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/platform.hpp"
#include "programs/common/arguments.hpp"
#include "vln/vln.hpp"

namespace {

// The dialogue in two lines, for --help.
constexpr const char* kDialogue =
    "Lists the Fibonacci sequence up to the index typed at each prompt; a key pressed\n"
    "during a listing stops it, and 0 or the end of the input ends the program.\n";

constexpr const char* kRule = "--------------------------------";

vln::Vln* NewNumber(std::int16_t capacity) {
  auto* x = static_cast<vln::Vln*>(platform::Take(vln::BlockBytes(capacity)));
  vln::Init(0, capacity, 1, nullptr, *x);
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  programs::SetName("fibonacci", argc, argv);
  platform::StartConsole();
  platform::GatherPipedOutput();
  platform::HoldOutputLock();
  programs::ReadArguments(argc, argv, kDialogue);
  vln::Start();
  vln::SetMaxWords(40);
  vln::AllocWork();
  const std::int16_t capacity = static_cast<std::int16_t>(vln::GetMaxWords() / 4);
  vln::Vln* cur = NewNumber(capacity);
  vln::Vln* prev = NewNumber(capacity);

  platform::WriteText(kRule);
  platform::WriteLn();
  std::int16_t n;
  do {
    platform::WriteLn();
    platform::WriteText("Enter Fibonacci Number - ");
    n = platform::ReadInt();

    // Indexes 1 and 2 have labels of their own, seven columns wide, where WriteInt(i, 4) and two
    // blanks give six: the dialogue sets their numbers one column further right than those of
    // the listing below, and that layout is part of the program's output.
    vln::SetInt(0, *prev);
    platform::WriteText("   1   ");
    vln::WriteVln(0, *prev);
    platform::WriteLn();
    vln::SetInt(1, *cur);
    platform::WriteText("   2   ");
    vln::WriteVln(0, *cur);
    platform::WriteLn();

    // cur and prev hold the members shown at i - 1 and i - 2. The new member is added into
    // prev, and the two trade names, so that no member is copied.
    for (int i = 3; i <= n; ++i) {
      vln::Add(*cur, *prev);
      std::swap(cur, prev);
      platform::WriteInt(i, 4);
      platform::WriteText("  ");
      vln::WriteVln(0, *cur);
      platform::WriteLn();
      if (platform::KeyPressed()) break;
    }
  } while (n != 0);

  platform::WriteText(kRule);
  platform::WriteLn();
  platform::WriteText("Done!");
  platform::WriteLn();
  for (vln::Vln* x : {cur, prev}) platform::Give(x, vln::BlockBytes(capacity));
  vln::FreeWork();
  platform::Exit(platform::kExitOk);
}
