// A program of another project that uses the installed unit: it reads 12345 from text, prints
// its 16th power on the console and as plain digits from a buffer, and turns a misuse of the
// unit into an exception of its own that it catches and reports.
// With the argument "exit" it ends through platform::Exit, otherwise it returns from main.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "vln/vln.hpp"

namespace {

struct UnitError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

int main(int argc, char** argv) {
  vln::SetFatalHandler([](std::string_view message) { throw UnitError(std::string(message)); });
  vln::SetMaxWords(40);
  vln::AllocWork();
  const std::int16_t capacity = 20;
  auto* x = static_cast<vln::Vln*>(platform::Take(vln::BlockBytes(capacity)));
  vln::Init(0, capacity, 1, nullptr, *x);

  if (!vln::ParseVln("+012345", *x)) return 3;
  for (int i = 0; i < 4; ++i) vln::Multiply(*x, *x);  // x := x^2
  vln::WriteVln(0, *x);
  platform::WriteLn();

  char digits[vln::kMaxDecimalText + 1];
  const std::size_t length = vln::FormatDecimal(*x, digits, sizeof digits);
  platform::WriteText("digits: ");
  platform::WriteText(std::string_view(digits, length));
  platform::WriteLn();

  try {
    vln::SetMaxWords(100);  // refused: the work numbers exist
    return 4;
  } catch (const UnitError& error) {
    platform::WriteText("caught: ");
    platform::WriteText(error.what());
    platform::WriteLn();
  }
  if (vln::Compare(*x, *x) != 0) return 5;

  platform::Give(x, vln::BlockBytes(capacity));
  vln::FreeWork();
  if (argc > 1 && std::string_view(argv[1]) == "exit") platform::Exit(platform::kExitOk);
  return 0;
}
