// Long products with AVX-512 IFMA (vln/nat/x86_64/ifma.cpp), which mul.cpp runs in place of
// Karatsuba and Toom-3 from their thresholds on where cpu::RunsIfma() says so; tests call them
// directly.
#pragma once

#include "vln/nat/nat.hpp"

#if defined(__x86_64__)
#define VLN_HAVE_IFMA 1
#else
#define VLN_HAVE_IFMA 0
#endif

namespace vln::nat {

#if VLN_HAVE_IFMA
namespace ifma {

// The longest operand, in limbs, whose digit sums cannot overflow (and a bound on the scratch).
inline constexpr int kMaxLength = 2 * kMaxLimbs;

// r[0..an+bn) := a · b for kMaxLength >= an >= bn >= 1; r apart from a and b.
void Mul(Limb* r, const Limb* a, int an, const Limb* b, int bn, Arena& arena);
// r[0..2n) := a · a for kMaxLength >= n >= 1, in about half the digit products; r apart from a.
void Sqr(Limb* r, const Limb* a, int n, Arena& arena);

}  // namespace ifma
#endif

}  // namespace vln::nat
