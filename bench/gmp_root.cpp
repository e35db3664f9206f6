// root's dialogue and text, with GMP numbers: the reference for the whole-program timing.
// The square root runs the same Newton passes as the unit's Root, so that it writes the
// same progress dots; its result is the integer square root.
#include "gmp_console.hpp"

using namespace gmp_bench;

namespace {

// x := floor(sqrt(x)) for x >= 1, one "." per Newton pass: start at 2^(bits/2), step by
// (x - g^2) div 2g, each step at most g div 4, until a step is zero; one less if g^2 > x.
void Root2(mpz_ptr x) {
  mpz_t g, diff, step, limit;
  mpz_inits(g, diff, step, limit, nullptr);
  mp_bitcnt_t a = mpz_sizeinbase(x, 2) / 2;
  mpz_setbit(g, a == 0 ? 1 : a);
  int sign = 1;
  for (int pass = 1; pass <= 50; ++pass) {
    out += '.';
    mpz_mul(diff, g, g);
    mpz_sub(diff, x, diff);
    sign = mpz_sgn(diff) < 0 ? -1 : 1;
    mpz_mul_2exp(step, g, 1);
    mpz_tdiv_q(step, diff, step);
    mpz_fdiv_q_2exp(limit, g, 2);
    if (mpz_cmpabs(step, limit) >= 0) {
      if (mpz_sgn(step) < 0) {
        mpz_neg(step, limit);
      } else {
        mpz_set(step, limit);
      }
    }
    mpz_add(g, g, step);
    if (mpz_sgn(step) == 0) break;
  }
  if (sign < 0) mpz_sub_ui(g, g, 1);
  mpz_swap(x, g);
  mpz_clears(g, diff, step, limit, nullptr);
}

long Words(mpz_srcptr x) {
  return static_cast<long>((mpz_sizeinbase(x, 2) + 15) / 16);
}

}  // namespace

int main() {
  const long capacity = 1000;
  mpz_t x;
  mpz_init(x);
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
    Root2(x);
    out += "root is - ";
    WriteVln(x);
    out += '\n';
  }
  Flush();
  mpz_clear(x);
  return 0;
}
