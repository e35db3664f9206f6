// fibonacci's dialogue and text, with GMP numbers: the reference for the whole-program timing.
#include "gmp_console.hpp"

using namespace gmp_bench;

int main() {
  const char* rule = "--------------------------------\n";
  mpz_t cur, prev, older;
  mpz_inits(cur, prev, older, nullptr);
  out += "Unit Init Now!\n";
  out += rule;
  std::int16_t n;
  do {
    out += "\nEnter Fibonacci Number - ";
    Flush();
    n = ReadInt();
    // Terms 1 and 2 are written whatever n is, even for the 0 that ends the dialogue, as n is
    // tested only after the pass.
    mpz_set_ui(prev, 0);
    out += "   1   ";
    WriteVln(prev);
    out += '\n';
    mpz_set_ui(cur, 1);
    out += "   2   ";
    WriteVln(cur);
    out += '\n';
    for (int i = 3; i <= n; ++i) {
      // The old prev must be saved before cur overwrites it: at i = 5, prev 1 and cur 2 become 2
      // and 3.
      mpz_set(older, prev);
      mpz_set(prev, cur);
      mpz_add(cur, cur, older);
      WriteInt(i, 4);
      out += "  ";
      WriteVln(cur);
      out += '\n';
    }
  } while (n != 0);
  out += rule;
  out += "Done!\n";
  Flush();
  mpz_clears(cur, prev, older, nullptr);
  return 0;
}
