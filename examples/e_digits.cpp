// The digits of e = 1/0! + 1/1! + 1/2! + ..., in fixed point: each term is the one before divided
// by k, on integers scaled by 10^(digits + 10), the ten extra digits absorbing the truncations.
//
//   e_digits [DIGITS]     # DIGITS decimals, 1000 by default, at most 4000
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "vln/integer.hpp"

int main(int argc, char** argv) {
  const long digits = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
  if (digits < 1 || digits > 4000) {
    std::cerr << "e_digits: the number of decimals must be 1 to 4000\n";
    return 2;
  }
  vln::Integer scale = 1;
  for (long i = 0; i < digits + 10; ++i) scale *= 10;

  vln::Integer sum = 0;
  vln::Integer term = scale;  // scale / k!
  for (int k = 1; term != 0; ++k) {
    sum += term;
    term /= k;
  }
  const std::string text = vln::to_string(sum / 10'000'000'000);

  std::cout << text[0] << ".\n";
  for (std::size_t i = 1; i < text.size(); i += 50) std::cout << text.substr(i, 50) << '\n';
}
