// root: prints the integer square root of N · 10^(2p) for a number N and a precision p that the
// user types, that is √N with p decimal places and no decimal point (N · 10 for p below 2).
// An entered N of 0 ends the program at once.
#include <cstdint>

#include "platform/platform.hpp"
#include "programs/common/arguments.hpp"
#include "vln/vln.hpp"

namespace {

// The dialogue in two lines, for --help.
constexpr const char* kDialogue =
    "Reads a number N and a precision p and prints the square root of N to p decimal\n"
    "places, without the point; an N of 0 or the end of the input ends the program.\n";

constexpr const char* kRule = "--------------------------------";

// Digits that a number of the given length in words holds, about 16/3 a word.
std::int16_t ApproximateDigits(std::int16_t words) {
  return static_cast<std::int16_t>(words * 16 / 3);
}

// The exponent of 10 for precision p: 2p, or the largest 16-bit exponent when 2p does not fit.
std::int16_t TenExponent(std::int16_t p) {
  return p >= 16384 ? std::int16_t{32767} : static_cast<std::int16_t>(2 * p);
}

}  // namespace

int main(int argc, char** argv) {
  programs::SetName("root", argc, argv);
  platform::StartConsole();
  platform::GatherPipedOutput();
  platform::HoldOutputLock();
  programs::ReadArguments(argc, argv, kDialogue);
  vln::Start();
  vln::SetMaxWords(1000);
  vln::AllocWork();
  const std::int16_t capacity = vln::GetMaxWords();
  auto* x = static_cast<vln::Vln*>(platform::Take(vln::BlockBytes(capacity)));
  vln::Init(0, capacity, 1, nullptr, *x);

  platform::WriteText("Max Number size = ");
  platform::WriteInt(ApproximateDigits(capacity), 0);
  platform::WriteText(" decimal digits");
  platform::WriteLn();
  for (;;) {
    platform::WriteText(kRule);
    platform::WriteLn();
    platform::WriteText("Enter Number - ");
    const std::int16_t n = platform::ReadInt();
    if (n == 0) platform::Exit(platform::kExitOk);
    platform::WriteText("Enter Precision  - ");
    const std::int16_t p = platform::ReadInt();

    // Multiplications that do not fit x are refused with a warning; x keeps what was formed.
    vln::SetInt(10, *x);
    if (p > 1) vln::Power(TenExponent(p), *x);
    vln::MulInt(n, *x);
    platform::WriteText("Intermediate Number has appx. ");
    platform::WriteInt(ApproximateDigits(x->Len), 0);
    platform::WriteText(" decimal digits");
    platform::WriteLn();

    // A negative x has no square root: Root warns and leaves it, and no result is written.
    vln::Root(2, *x);
    if (x->Sign < 0) continue;
    platform::WriteText("root is - ");
    vln::WriteVln(0, *x);
    platform::WriteLn();
  }
}
