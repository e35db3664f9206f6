// Integer n-th roots on limbs: damped Newton passes, then an exact correction.
#pragma once

#include "vln/nat/nat.hpp"

namespace vln::nat {

// Limbs of room for a root and for each number of its arithmetic: a product of two numbers of
// kMaxLimbs limbs and a limb of carry.
inline constexpr int kRootLimbs = 2 * kMaxLimbs + 1;

// Called at the start of each Newton pass.
using PassStart = void (*)();

// The exponent a of the first estimate 2^a for a radicand of the given bit length: bits div n,
// at least 1.
int RootStartExponent(int bits, int n);

// r := floor(x^(1/n)) for x >= 1 and n >= 2, r with room for kRootLimbs limbs and apart from x;
// pass() is called at the start of each Newton pass, at most 50 times.
void Root(Nat& r, const Nat& x, int n, PassStart pass, Arena& arena);

}  // namespace vln::nat
