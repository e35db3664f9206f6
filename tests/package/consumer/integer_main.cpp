// A program of another project on the installed vln::Integer alone: no handler, no working size,
// no start-up. It prints 2^200 / 7!, a remainder in hex, and the error of a product too large.
#include <iostream>
#include <limits>
#include <stdexcept>

#include "vln/integer.hpp"

int main() {
  vln::Integer x = vln::Integer(1) << 200;
  vln::Integer f = 1;
  for (int i = 2; i <= 7; ++i) f *= i;
  std::cout << x / f << '\n' << std::hex << std::showbase << x % 1'000'003 << '\n';
  try {
    x *= std::numeric_limits<vln::Integer>::max();
  } catch (const std::overflow_error& error) {
    std::cout << "caught: " << error.what() << '\n';
  }
}
