// The product of numbers of a few limbs, inline where it is used.
#pragma once

#include <algorithm>
#include <cassert>

#include "vln/nat/nat.hpp"
#include "vln/nat/tuning.hpp"

namespace vln::nat {

namespace detail {

// r[0..n+bn) := a · b for an a of n limbs, row by row with the row unrolled.
template <int n>
void MulRows(Limb* r, const Limb* a, const Limb* b, int bn) {
  std::fill_n(r, n, 0);
  for (int i = 0; i < bn; ++i) {
    Limb carry = 0;
    for (int j = 0; j < n; ++j) {
      const Wide t = static_cast<Wide>(a[j]) * b[i] + r[i + j] + carry;
      r[i + j] = Low(t);
      carry = High(t);
    }
    r[i + n] = carry;
  }
}

}  // namespace detail

// r[0..an+bn) := a · b for an, bn <= kShortLimbs / 2, by schoolbook rows unrolled for each
// length of a and without the kernels' dispatch: at these lengths a call costs as much as a
// step. r must not overlap a or b; either length may be 0.
inline void MulShort(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  static_assert(kShortLimbs / 2 == 4, "a row for each length up to four limbs");
  assert(0 <= an && an <= kShortLimbs / 2 && 0 <= bn && bn <= kShortLimbs / 2);
  switch (an) {
    case 0:
      std::fill_n(r, bn, 0);
      return;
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
