// Limb arrays for the tests of the limb layer against GMP: their values, random and all-ones
// operands, and the guard limb around a result.
#pragma once

#include <gmp.h>
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "vln/nat/nat.hpp"

namespace vln::nat::test {

static_assert(sizeof(mp_limb_t) == sizeof(Limb));

using Limbs = std::vector<Limb>;

// The arena that the tests lend the routines under test, with room for operands of twice the
// longest number's limbs and more.
inline Arena& TestArena() {
  static ArenaOf<4 * kMaxArenaLimbs> arena;
  return arena;
}

// The limb on either side of a result, which a product must leave as it was.
inline constexpr Limb kGuard = static_cast<Limb>(0x5a5a5a5a5a5a5a5aULL);

// n random limbs, or n all-ones limbs, whose products carry the most.
inline Limbs Operand(std::mt19937_64& random, int n, bool ones) {
  Limbs a(n);
  for (Limb& limb : a) limb = ones ? ~Limb{0} : random();
  return a;
}

// The value of n limbs, or of all the limbs of a vector, lowest first.
inline mpz_class ValueOf(const Limb* a, std::size_t n) {
  mpz_class value;
  if (n > 0) mpz_import(value.get_mpz_t(), n, -1, sizeof(Limb), 0, 0, a);
  return value;
}
inline mpz_class ValueOf(const Limbs& a) {
  return ValueOf(a.data(), a.size());
}
// One limb's value: mpz_class takes no 64-bit integer where long has 32 bits (64-bit Windows).
inline mpz_class ValueOf(Limb a) {
  return ValueOf(&a, 1);
}

// The n limbs of |value|, lowest first, which must fit them.
inline Limbs LimbsOf(const mpz_class& value, std::size_t n) {
  const std::size_t count = (mpz_sizeinbase(value.get_mpz_t(), 2) + kLimbBits - 1) / kLimbBits;
  EXPECT_LE(count, n);
  Limbs a(std::max(count, n), 0);
  mpz_export(a.data(), nullptr, -1, sizeof(Limb), 0, 0, value.get_mpz_t());
  a.resize(n);
  return a;
}

}  // namespace vln::nat::test
