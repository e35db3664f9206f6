// Every length at which the limb layer changes method, in limbs. A method pays off from its
// threshold on; below it the simpler one is faster. The values depend on the processor:
// bench/tuner.cpp (make tune) measures the crossovers of the products' and the division's
// thresholds on the machine it runs on and prints the lines to put here. A limb product of 32
// bits does a quarter of the work of one of 64 for about the same handling, so the crossovers
// move with the limb's width: a value measured apart for each names both.
#pragma once

#include "vln/nat/nat.hpp"

namespace vln::nat {

// The value for 64-bit limbs, or the one for 32-bit limbs.
constexpr int ByLimbWidth(int wide, int narrow) {
  return kLimbBits == 64 ? wide : narrow;
}

// Numbers of at most this many limbs are worked on in place on the stack, without the scratch
// arena: a product of two operands of half as many limbs, a division's operands and results, a
// number turned into decimal.
inline constexpr int kShortLimbs = 8;

// Products: schoolbook rows below kKaratsubaMulThreshold limbs, Karatsuba's three half-size
// products from there, Toom-3's five third-size products from kToom3MulThreshold. These run
// where the products in 52-bit digits below do not: the recursion never goes to those, so the
// values hold alike with and without IFMA.
inline constexpr int kKaratsubaMulThreshold = ByLimbWidth(24, 28);
inline constexpr int kToom3MulThreshold = ByLimbWidth(96, 192);
// The same for squares, whose schoolbook loop does about half the work and keeps up longer.
// With 64-bit limbs Karatsuba's squares stay ahead of Toom-3's up to the longest record, so
// Toom-3 starts past it, for the longer squares inside the limb layer only.
inline constexpr int kKaratsubaSqrThreshold = ByLimbWidth(40, 64);
inline constexpr int kToom3SqrThreshold = ByLimbWidth(kMaxLimbs + 1, 160);
// Where the processor has AVX-512 IFMA: products whose shorter operand has this many limbs, and
// squares of this many, go by the product in 52-bit digits instead (vln/nat/x86_64/ifma.cpp). It
// does every digit product, so squares, which the others form in half the steps, start later.
inline constexpr int kIfmaMulThreshold = 28;
inline constexpr int kIfmaSqrThreshold = 44;
// From here on that square forms each product a_i·a_j with i < j once and doubles them.
inline constexpr int kIfmaTriangleThreshold = 176;
// The IFMA product's operands of this many 52-bit digits (the shorter one) go in eight passes
// of aligned loads rather than one of loads across cache lines.
inline constexpr int kIfmaPassesThreshold = 40;

// Division: quotients and divisors below this many limbs go by schoolbook, longer ones by
// recursive halves.
inline constexpr int kDivRecursiveThreshold = ByLimbWidth(52, 60);

// Decimal conversion: parts below 10^(18·2^kDecimalLeafLevel) go by short divisions by 10^18,
// longer ones are split by a power of ten.
inline constexpr int kDecimalLeafLevel = 3;

// A threshold beyond the longest number would leave its method unused (Toom-3's squares may be:
// with 64-bit limbs Karatsuba's stay faster on every number).
static_assert(kShortLimbs <= kMaxLimbs && kKaratsubaMulThreshold <= kMaxLimbs &&
              kKaratsubaSqrThreshold <= kMaxLimbs && kToom3MulThreshold <= kMaxLimbs &&
              kToom3SqrThreshold <= kMaxLimbs + 1 && kDivRecursiveThreshold <= kMaxLimbs &&
              kIfmaMulThreshold <= kMaxLimbs && kIfmaSqrThreshold <= kMaxLimbs &&
              kIfmaTriangleThreshold <= kMaxLimbs);

}  // namespace vln::nat
