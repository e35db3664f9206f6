// The unit's square-root passes with GMP arithmetic, for the root program's GMP counterpart
// (which must write the same number of dots) and as a benchmark reference.
#pragma once

#include <gmp.h>

namespace gmp_bench {

// x := floor(sqrt(x)) for x >= 1 by damped Newton passes: start at 2^(bits/2), step by
// (x - g^2) div 2g, each step at most g div 4, until a step is zero; one less if g^2 > x in the
// last pass. Returns the number of passes.
class NewtonSqrt {
 public:
  NewtonSqrt() { mpz_inits(g_, diff_, step_, limit_, nullptr); }
  ~NewtonSqrt() { mpz_clears(g_, diff_, step_, limit_, nullptr); }
  NewtonSqrt(const NewtonSqrt&) = delete;
  NewtonSqrt& operator=(const NewtonSqrt&) = delete;

  int operator()(mpz_ptr x) {
    const mp_bitcnt_t a = mpz_sizeinbase(x, 2) / 2;
    mpz_set_ui(g_, 0);
    mpz_setbit(g_, a == 0 ? 1 : a);
    int sign = 1;
    int pass = 1;
    for (;; ++pass) {
      mpz_mul(diff_, g_, g_);
      mpz_sub(diff_, x, diff_);
      sign = mpz_sgn(diff_) < 0 ? -1 : 1;
      mpz_mul_2exp(step_, g_, 1);
      mpz_tdiv_q(step_, diff_, step_);
      mpz_fdiv_q_2exp(limit_, g_, 2);
      if (mpz_cmpabs(step_, limit_) >= 0) {
        if (mpz_sgn(step_) < 0) {
          mpz_neg(step_, limit_);
        } else {
          mpz_set(step_, limit_);
        }
      }
      mpz_add(g_, g_, step_);
      if (mpz_sgn(step_) == 0 || pass == 50) break;
    }
    if (sign < 0) mpz_sub_ui(g_, g_, 1);
    mpz_set(x, g_);
    return pass;
  }

 private:
  mpz_t g_, diff_, step_, limit_;
};

}  // namespace gmp_bench
