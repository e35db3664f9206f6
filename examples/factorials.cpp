// A table of factorials: n, the number of digits of n!, its trailing zeros, and n! itself (its
// first 40 digits where it is longer), for n up to 25 and then in steps of 50 up to 1000.
#include <iomanip>
#include <iostream>
#include <string>

#include "vln/integer.hpp"

// How many times 10 divides x, for x != 0.
int TrailingZeros(vln::Integer x) {
  int zeros = 0;
  for (; x % 10 == 0; x /= 10) ++zeros;
  return zeros;
}

int main() {
  std::cout << std::setw(5) << "n" << std::setw(8) << "digits" << std::setw(7) << "zeros"
            << "  n!\n";
  vln::Integer factorial = 1;
  for (int n = 0; n <= 1000; ++n) {
    if (n > 0) factorial *= n;
    if (n > 25 && n % 50 != 0) continue;
    const std::string text = vln::to_string(factorial);
    std::cout << std::setw(5) << n << std::setw(8) << text.size() << std::setw(7)
              << TrailingZeros(factorial) << "  ";
    if (text.size() <= 40) {
      std::cout << factorial << '\n';
    } else {
      std::cout << text.substr(0, 40) << "...\n";
    }
  }
}
