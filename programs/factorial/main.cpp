// factorial: lists the factorials 2!, 3!, ... up to a number the user types.
// A key pressed during a listing stops it; an entered 0 ends the program.
#include <cstdint>

#include "platform/platform.hpp"
#include "programs/common/arguments.hpp"
#include "vln/vln.hpp"

namespace {

// The dialogue in two lines, for --help.
constexpr const char* kDialogue =
    "Lists the factorials 2!, 3!, ... up to the number typed at each prompt; a key\n"
    "pressed during a listing stops it, and 0 or the end of the input ends the program.\n";
constexpr const char* kRule = "--------------------------------";
}  // namespace

int main(int argc, char** argv) {
  programs::SetName("factorial", argc, argv);
  platform::StartConsole();
  platform::GatherPipedOutput();
  platform::HoldOutputLock();
  programs::ReadArguments(argc, argv, kDialogue);
  vln::Start();
  vln::SetMaxWords(180);
  vln::AllocWork();
  const std::int16_t capacity = static_cast<std::int16_t>(vln::GetMaxWords() / 4);
  auto* fact = static_cast<vln::Vln*>(platform::Take(vln::BlockBytes(capacity)));
  vln::Init(0, capacity, 1, nullptr, *fact);

  platform::WriteText(kRule);
  platform::WriteLn();
  std::int16_t n;
  do {
    platform::WriteLn();
    platform::WriteText("Enter Factorial Number - ");
    n = platform::ReadInt();

    // Past the capacity MulInt warns and leaves fact as it was; the listing goes on.
    vln::SetInt(1, *fact);
    for (int i = 2; i <= n; ++i) {  // an int, so that n = 32767 ends the loop
      vln::MulInt(static_cast<std::int16_t>(i), *fact);
      platform::WriteInt(i, 4);
      platform::WriteText("  ");
      vln::WriteVln(0, *fact);
      platform::WriteLn();
      if (platform::KeyPressed()) break;
    }
  } while (n != 0);

  platform::WriteText(kRule);
  platform::WriteLn();
  platform::WriteText("Done!");
  platform::WriteLn();
  platform::Give(fact, vln::BlockBytes(capacity));
  vln::FreeWork();
  platform::Exit(platform::kExitOk);
}
