// factorial's dialogue and text, with GMP numbers: the reference for the whole-program timing.
#include "gmp_console.hpp"

using namespace gmp_bench;

int main() {
  const char* rule = "--------------------------------\n";
  mpz_t fact;
  mpz_init(fact);
  out += "Unit Init Now!\n";
  out += rule;
  std::int16_t n;
  do {
    out += "\nEnter Factorial Number - ";
    Flush();
    n = ReadInt();
    mpz_set_ui(fact, 1);
    for (int i = 2; i <= n; ++i) {
      mpz_mul_ui(fact, fact, static_cast<unsigned long>(i));
      WriteInt(i, 4);
      out += "  ";
      WriteVln(fact);
      out += '\n';
    }
  } while (n != 0);
  out += rule;
  out += "Done!\n";
  Flush();
  mpz_clear(fact);
  return 0;
}
