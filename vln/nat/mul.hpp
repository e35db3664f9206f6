// The product of numbers of a few limbs, inline where it is used.
#pragma once

#include <algorithm>
#include <cassert>

#include "vln/nat/nat.hpp"
#include "vln/nat/thresholds.hpp"

namespace vln::nat {

// Whether Mul forms a product whose shorter operand has bn limbs by schoolbook rows, and Sqr a
// square of n limbs: the one place that chooses between them and the longer methods.
constexpr bool MulBySchoolbook(int bn) {
  return bn < kKaratsubaMulThreshold;
}
constexpr bool SqrBySchoolbook(int n) {
  return n < kKaratsubaSqrThreshold;
}

namespace detail {

// r[0..n+bn) := a · b for an a of n and a b of bn limbs, schoolbook with both lengths known, so
// that every loop unrolls: the first row stores its limbs, the others add theirs in.
template <int n, int bn>
[[gnu::always_inline]] inline void MulFixed(Limb* r, const Limb* a, const Limb* b) {
  Limb carry = 0;
  for (int j = 0; j < n; ++j) {
    const Wide p = static_cast<Wide>(a[j]) * b[0] + carry;
    r[j] = Low(p);
    carry = High(p);
  }
  r[n] = carry;
  for (int i = 1; i < bn; ++i) {
    carry = 0;
    for (int j = 0; j < n; ++j) {
      const Wide p = static_cast<Wide>(a[j]) * b[i] + r[i + j] + carry;
      r[i + j] = Low(p);
      carry = High(p);
    }
    r[i + n] = carry;
  }
}

// MulFixed for an a of n limbs, bn from 1 to 4.
template <int n>
[[gnu::always_inline]] inline void MulRows(Limb* r, const Limb* a, const Limb* b, int bn) {
  switch (bn) {
    case 1:
      return MulFixed<n, 1>(r, a, b);
    case 2:
      return MulFixed<n, 2>(r, a, b);
    case 3:
      return MulFixed<n, 3>(r, a, b);
    default:
      return MulFixed<n, 4>(r, a, b);
  }
}

}  // namespace detail

// r[0..an+bn) := a · b for an, bn <= kShortLimbs / 2, by schoolbook products unrolled for each
// pair of lengths and without the kernels' dispatch: at these lengths a call costs as much as a
// step. r must not overlap a or b; either length may be 0.
[[gnu::always_inline]] inline void MulShort(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  static_assert(kShortLimbs / 2 == 4, "a product for each length up to four limbs");
  assert(0 <= an && an <= kShortLimbs / 2 && 0 <= bn && bn <= kShortLimbs / 2);
  if (an == 0 || bn == 0) {
    std::fill_n(r, an + bn, 0);
    return;
  }
  switch (an) {
    case 1:
      return detail::MulRows<1>(r, a, b, bn);
    case 2:
      return detail::MulRows<2>(r, a, b, bn);
    case 3:
      return detail::MulRows<3>(r, a, b, bn);
    default:
      return detail::MulRows<4>(r, a, b, bn);
  }
}

}  // namespace vln::nat
