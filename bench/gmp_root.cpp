// root's dialogue and text, with GMP numbers: the reference for the whole-program timing.
// The square root runs the same Newton passes as the unit's Root, so that it writes the same
// progress dots; its result is the integer square root.
#include "gmp_console.hpp"
#include "gmp_newton.hpp"

using namespace gmp_bench;

namespace {

long Words(mpz_srcptr x) {
  return static_cast<long>((mpz_sizeinbase(x, 2) + 15) / 16);
}

}  // namespace

int main() {
  const long capacity = 1000;
  mpz_t x;
  mpz_init(x);
  NewtonSqrt root;
  out += "Unit Init Now!\n";
  out += "Max Number size = ";
  WriteInt(capacity * 16 / 3, 0);
  out += " decimal digits\n";
  for (;;) {
    out += "--------------------------------\n";
    out += "Enter Number - ";
    Flush();
    const std::int16_t n = ReadInt();
    if (n == 0) break;
    out += "Enter Precision  - ";
    Flush();
    const std::int16_t p = ReadInt();
    mpz_set_ui(x, 10);
    if (p > 1) mpz_ui_pow_ui(x, 10, 2 * static_cast<unsigned long>(p));
    mpz_mul_si(x, x, n);
    out += "Intermediate Number has appx. ";
    WriteInt(Words(x) * 16 / 3, 0);
    out += " decimal digits\n";
    if (n < 0) {
      out += "Illegal Root parameter\n";
      continue;
    }
    out.append(static_cast<std::size_t>(root(x)), '.');
    out += "root is - ";
    WriteVln(x);
    out += '\n';
  }
  Flush();
  mpz_clear(x);
  return 0;
}
