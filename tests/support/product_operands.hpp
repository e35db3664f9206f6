// Operands and guarded results for the tests of the limb layer's products against GMP.
#pragma once

#include <gmp.h>

#include <random>
#include <vector>

#include "vln/nat/nat.hpp"

namespace vln::nat::test {

static_assert(sizeof(mp_limb_t) == sizeof(Limb));

using Limbs = std::vector<Limb>;

// The limb on either side of a result, which a product must leave as it was.
inline constexpr Limb kGuard = static_cast<Limb>(0x5a5a5a5a5a5a5a5aULL);

// n random limbs, or n all-ones limbs, whose products carry the most.
inline Limbs Operand(std::mt19937_64& random, int n, bool ones) {
  Limbs a(n);
  for (Limb& limb : a) limb = ones ? ~Limb{0} : random();
  return a;
}

}  // namespace vln::nat::test
