// A program of another project that uses the installed unit: it prints 12345^16.
// With the argument "exit" it ends through platform::Exit, otherwise it returns from main.
#include <cstdint>
#include <string_view>

#include "platform/platform.hpp"
#include "vln/vln.hpp"

int main(int argc, char** argv) {
  vln::SetMaxWords(40);
  vln::AllocWork();
  const std::int16_t capacity = 20;
  auto* x = static_cast<vln::Vln*>(platform::Take(vln::BlockBytes(capacity)));
  vln::Init(0, capacity, 1, nullptr, *x);

  vln::SetInt(12345, *x);
  for (int i = 0; i < 4; ++i) vln::Multiply(*x, *x);  // x := x^2
  vln::WriteVln(0, *x);
  platform::WriteLn();

  platform::Give(x, vln::BlockBytes(capacity));
  vln::FreeWork();
  if (argc > 1 && std::string_view(argv[1]) == "exit") platform::Exit(platform::kExitOk);
  return 0;
}
