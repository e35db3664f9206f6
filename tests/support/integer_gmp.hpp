// Integer and GMP: a number's value as mpz_class and back, through its limbs (not its text), and
// random values of every size up to a capacity, both signs.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <random>
#include <stdexcept>

#include "vln/integer.hpp"

namespace vln::test {

template <int Bits>
mpz_class ToMpz(const BasicInteger<Bits>& x) {
  const detail::Num n = detail::Access::num(x);
  mpz_class value;
  if (n.len > 0)
    mpz_import(value.get_mpz_t(), static_cast<std::size_t>(n.len), -1, sizeof(detail::Limb), 0, 0,
               n.limb);
  return n.neg ? mpz_class(-value) : value;
}

// The number of type T (a BasicInteger) of the given value, which must fit.
template <class T>
T FromMpz(const mpz_class& value) {
  if (mpz_sizeinbase(value.get_mpz_t(), 2) >
      static_cast<std::size_t>(std::numeric_limits<T>::digits))
    throw std::logic_error("FromMpz: value past the capacity");
  T x;
  const detail::Out out = detail::Access::out(x);
  std::size_t count = 0;
  mpz_export(out.limb, &count, -1, sizeof(detail::Limb), 0, 0, value.get_mpz_t());
  *out.len = static_cast<int>(count);
  *out.neg = value < 0;
  return x;
}

// 2^bits - 1.
inline mpz_class Ones(int bits) {
  mpz_class v = 1;
  v <<= bits;
  return v - 1;
}

// A random value of up to max_bits bits: every length possible, short ones often; uniform, all
// ones, sparse or a power of two; either sign.
inline mpz_class RandomValue(std::mt19937_64& random, int max_bits) {
  int bits = 0;
  switch (random() % 4) {
    case 0:
      bits = static_cast<int>(random() % 130) % (max_bits + 1);
      break;
    case 1:
      bits = static_cast<int>(random() % static_cast<unsigned>(max_bits + 1));
      break;
    case 2:
      bits = max_bits - static_cast<int>(random() % 3);
      break;
    default:
      bits = static_cast<int>(random() % (1u << (random() % 15))) % (max_bits + 1);
  }
  if (bits < 0) bits = 0;
  mpz_class v = 0;
  switch (random() % 5) {
    case 0:
      v = Ones(bits);
      break;
    case 1:
      if (bits > 0) mpz_setbit(v.get_mpz_t(), bits - 1);
      break;
    case 2:
      for (int i = 0; i < bits; ++i)
        if (random() % 16 == 0 || i == bits - 1) mpz_setbit(v.get_mpz_t(), i);
      break;
    default:
      for (int i = 0; i < bits; i += 32) {
        v <<= 32;
        v += static_cast<unsigned long>(random() & 0xFFFFFFFFu);
      }
      if (bits > 0) {
        mpz_fdiv_r_2exp(v.get_mpz_t(), v.get_mpz_t(), bits);
        mpz_setbit(v.get_mpz_t(), bits - 1);
      }
  }
  return random() % 2 ? mpz_class(-v) : v;
}

}  // namespace vln::test
