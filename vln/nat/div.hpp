// Division by a divisor prepared once: its top limb, or top two, normalized and their
// reciprocal, so that each quotient limb costs a multiplication instead of a hardware division
// (Möller and Granlund, "Improved division by invariant integers"). One form, Inverse, serves
// the division by one limb (2-by-1 steps), the short long division (3-by-2 steps) and the
// decimal conversion's division by 10^18, whose inverse is a constant.
#pragma once

#include <bit>
#include <cassert>
#include <type_traits>

#include "vln/nat/nat.hpp"
#include "vln/nat/thresholds.hpp"

namespace vln::nat {

// A divisor d made ready for division by multiplication: shifted left until its top bit is set,
// its top limb d1 (and the limb below it, d0, for a divisor of two limbs or more) after that
// shift, and the reciprocal v of d1, or of d1:d0.
struct Inverse {
  unsigned shift;  // the bits d is shifted by
  Limb d1;         // the normalized top limb
  Limb d0;         // the normalized second limb; 0 for a one-limb divisor
  Limb v;          // floor((B^2 - 1) / d1) - B, or floor((B^3 - 1) / (d1·B + d0)) - B
};

namespace detail {
// floor((B^2 - 1) / d) - B by the hardware division, since the compiler's two-limb division
// goes through a library call.
inline Limb HardwareReciprocal(Limb d) {
#if defined(__x86_64__) && defined(__SIZEOF_INT128__)
  Limb low = ~Limb{0};
  Limb high = ~d;  // B^2 - 1 - B·d, whose high limb is below d
  asm("divq %[d]" : "+a"(low), "+d"(high) : [d] "rm"(d) : "cc");
  return low;
#else
  return Low(~Wide{0} / d);
#endif
}
}  // namespace detail

// floor((B^2 - 1) / d) - B for a limb d with its top bit set; also at compile time.
constexpr Limb Reciprocal(Limb d) {
  if (std::is_constant_evaluated()) return Low(~Wide{0} / d);
  return detail::HardwareReciprocal(d);
}

// floor((B^3 - 1) / (d1·B + d0)) - B for d1's top bit set: the reciprocal of d1 corrected by
// the second limb, at most twice down.
constexpr Limb Reciprocal3By2(Limb d1, Limb d0) {
  Limb v = Reciprocal(d1);
  Limb p = d1 * v + d0;
  if (p < d0) {
    --v;
    if (p >= d1) {
      --v;
      p -= d1;
    }
    p -= d1;
  }
  const Wide t = static_cast<Wide>(v) * d0;
  p += High(t);
  if (p < High(t)) {
    --v;
    if (Join(p, Low(t)) >= Join(d1, d0)) --v;
  }
  return v;
}

// The inverse of a nonzero limb d.
constexpr Inverse Invert1(Limb d) {
  assert(d != 0);
  const unsigned s = static_cast<unsigned>(std::countl_zero(d));
  return {s, d << s, 0, Reciprocal(d << s)};
}

// The inverse of d[0..dn), dn >= 2, d's top limb nonzero: its top two limbs after the shift,
// which takes bits from a third limb where there is one.
inline Inverse Invert(const Limb* d, int dn) {
  assert(dn >= 2 && d[dn - 1] != 0);
  const unsigned s = static_cast<unsigned>(std::countl_zero(d[dn - 1]));
  Limb d1 = d[dn - 1];
  Limb d0 = d[dn - 2];
  if (s != 0) {
    d1 = d1 << s | d0 >> (kLimbBits - s);
    d0 <<= s;
    if (dn > 2) d0 |= d[dn - 3] >> (kLimbBits - s);
  }
  return {s, d1, d0, Reciprocal3By2(d1, d0)};
}

// high:low div d1 for high < d1, the normalized one-limb divisor of inv: returns the quotient
// and leaves the remainder in r.
inline Limb Div2By1(Limb& r, Limb high, Limb low, const Inverse& inv) {
  const Limb d = inv.d1;
  assert(high < d);
  const Wide estimate = static_cast<Wide>(inv.v) * high + Join(high, low);
  Limb q = High(estimate) + 1;
  Limb rem = low - q * d;
  if (rem > Low(estimate)) {
    --q;
    rem += d;
  }
  if (rem >= d) [[unlikely]] {
    ++q;
    rem -= d;
  }
  r = rem;
  return q;
}

// n2:n1:n0 div d1:d0 for n2:n1 < d1:d0, the normalized two-limb divisor of inv: returns the
// quotient limb and leaves the remainder, below d1:d0, in r.
inline Limb Div3By2(Wide& r, Limb n2, Limb n1, Limb n0, const Inverse& inv) {
  const Limb d1 = inv.d1;
  const Limb d0 = inv.d0;
  const Wide d = Join(d1, d0);
  assert(Join(n2, n1) < d);
  const Wide estimate = static_cast<Wide>(inv.v) * n2 + Join(n2, n1);
  Limb q = High(estimate);
  Wide rem = Join(n1 - q * d1, n0) - static_cast<Wide>(d0) * q - d;
  ++q;
  if (High(rem) >= Low(estimate)) {
    --q;
    rem += d;
  }
  if (rem >= d) [[unlikely]] {
    ++q;
    rem -= d;
  }
  r = rem;
  return q;
}

// q[0..n) := a div d and returns a mod d, for the one-limb divisor d of inv; q may be a. The
// dividend is shifted by inv.shift on the fly, so the remainder comes out shifted too.
inline Limb DivRem1(Limb* q, const Limb* a, int n, const Inverse& inv) {
  assert(n >= 0 && SameOrApart(q, n, a, n));
  if (n == 0) return 0;
  const unsigned s = inv.shift;
  Limb rem = s == 0 ? 0 : a[n - 1] >> (kLimbBits - s);
  for (int i = n - 1; i >= 0; --i) {
    const Limb low = s == 0 || i == 0 ? a[i] << s : (a[i] << s) | (a[i - 1] >> (kLimbBits - s));
    q[i] = Div2By1(rem, rem, low, inv);
  }
  return rem >> s;
}

// Long division of a[0..an) by d[0..dn), 2 <= dn <= an <= kShortLimbs, d's top limb nonzero:
// q[0..an-dn+1) := the quotient, rem[0..dn) := the remainder. Both are normalized on the stack and
// each quotient limb comes from the top three limbs of the remainder by a 3-by-2 division, so
// that only the divisor's other limbs go through a product row; each pair of lengths has its own
// unrolled copy, in div.cpp alone. q and rem must not overlap each other or the operands.
void DivRemShort(Limb* q, Limb* rem, const Limb* a, int an, const Limb* d, int dn);

// q[0..an-dn+1) := a div d and rem[0..dn) := a mod d for 1 <= dn <= an <= kShortLimbs, d's top
// limb nonzero: by one limb, or by the short long division; the one place that chooses between
// them. q and rem must not overlap each other or the operands.
inline void DivRemFew(Limb* q, Limb* rem, const Limb* a, int an, const Limb* d, int dn) {
  assert(1 <= dn && dn <= an && an <= kShortLimbs);
  if (dn == 1) {
    rem[0] = DivRem1(q, a, an, Invert1(d[0]));
    return;
  }
  DivRemShort(q, rem, a, an, d, dn);
}

}  // namespace vln::nat
