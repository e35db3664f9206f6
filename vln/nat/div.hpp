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
#include "vln/nat/tuning.hpp"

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

namespace detail {

// DivRemShort for a dividend of an and a divisor of dn limbs, both known at compile time: every
// loop unrolls, and the shifted dividend and the running remainder stay in registers from one
// quotient limb to the next instead of going through memory. Out of line, one copy for each
// pair of lengths.
template <int dn, int an>
[[gnu::noinline]] void DivRemFixed(Limb* q, Limb* rem, const Limb* a, const Limb* d) {
  static_assert(2 <= dn && dn <= an && an <= kShortLimbs);
  assert(d[dn - 1] != 0);
  const unsigned s = static_cast<unsigned>(std::countl_zero(d[dn - 1]));
  // x >> 1 >> (B - 1 - s) is x >> (B - s), and 0 for s = 0, without a branch.
  constexpr unsigned kTop = kLimbBits - 1;
  Limb v[dn];
  for (int i = dn - 1; i > 0; --i) v[i] = d[i] << s | d[i - 1] >> 1 >> (kTop - s);
  v[0] = d[0] << s;
  // Invert(d, dn), from the top limbs of v.
  const Inverse inv = {s, v[dn - 1], v[dn - 2], Reciprocal3By2(v[dn - 1], v[dn - 2])};
  Limb u[an + 1];
  u[an] = a[an - 1] >> 1 >> (kTop - s);
  for (int i = an - 1; i > 0; --i) u[i] = a[i] << s | a[i - 1] >> 1 >> (kTop - s);
  u[0] = a[0] << s;

  const Limb d1 = inv.d1;
  const Limb d0 = inv.d0;
  // w[1..dn] is the running remainder's top dn limbs, below v, and w[0] the dividend's next limb.
  Limb w[dn + 1];
  for (int i = 1; i <= dn; ++i) w[i] = u[an - dn + i];
  for (int j = an - dn; j >= 0; --j) {
    w[0] = u[j];
    Limb qhat;
    if (w[dn] == d1 && w[dn - 1] == d0) [[unlikely]] {
      // The top two limbs equal v's: the quotient limb is B - 1, which never overshoots, and the
      // top limb goes to zero.
      qhat = ~Limb{0};
      Limb borrow = 0;
      for (int i = 0; i < dn; ++i) {
        const Wide p = static_cast<Wide>(qhat) * v[i] + borrow;
        borrow = High(p) + (w[i] < Low(p));
        w[i] -= Low(p);
      }
    } else {
      Wide r;
      qhat = Div3By2(r, w[dn], w[dn - 1], w[dn - 2], inv);
      // The remainder of the top three limbs less q̂ times v's low dn - 2 limbs.
      Limb borrow = 0;
      for (int i = 0; i < dn - 2; ++i) {
        const Wide p = static_cast<Wide>(qhat) * v[i] + borrow;
        borrow = High(p) + (w[i] < Low(p));
        w[i] -= Low(p);
      }
      if (r < borrow) [[unlikely]] {  // q̂ was one too big: v goes back once
        --qhat;
        Limb carry = 0;
        for (int i = 0; i < dn - 2; ++i) {
          const Wide sum = static_cast<Wide>(w[i]) + v[i] + carry;
          w[i] = Low(sum);
          carry = High(sum);
        }
        r += Join(d1, d0) + carry;
      }
      r -= borrow;
      w[dn - 2] = Low(r);
      w[dn - 1] = High(r);
    }
    q[j] = qhat;
    for (int i = dn; i > 0; --i) w[i] = w[i - 1];
  }

  for (int i = 1; i < dn; ++i) rem[i - 1] = w[i] >> s | w[i + 1] << 1 << (kTop - s);
  rem[dn - 1] = w[dn] >> s;
}

// DivRemFixed<dn, an> for the dividend's length n, from an up.
template <int dn, int an = dn>
[[gnu::always_inline]] inline void DivRemShortBy(Limb* q, Limb* rem, const Limb* a, int n,
                                                 const Limb* d) {
  if constexpr (an < kShortLimbs) {
    if (n != an) return DivRemShortBy<dn, an + 1>(q, rem, a, n, d);
  }
  DivRemFixed<dn, an>(q, rem, a, d);
}

}  // namespace detail

// Long division of a[0..an) by d[0..dn), 2 <= dn <= an <= kShortLimbs, d's top limb nonzero:
// q[0..an-dn+1) := the quotient, rem[0..dn) := the remainder. Both are normalized on the stack and
// each quotient limb comes from the top three limbs of the remainder by a 3-by-2 division, so
// that only the divisor's other limbs go through a product row; each pair of lengths has its own
// unrolled copy. q and rem must not overlap each other or the operands.
inline void DivRemShort(Limb* q, Limb* rem, const Limb* a, int an, const Limb* d, int dn) {
  static_assert(kShortLimbs == 8, "a division for each divisor length up to eight limbs");
  assert(2 <= dn && dn <= an && an <= kShortLimbs && d[dn - 1] != 0);
  assert(Apart(q, an - dn + 1, rem, dn) && Apart(q, an - dn + 1, a, an) &&
         Apart(q, an - dn + 1, d, dn) && Apart(rem, dn, a, an) && Apart(rem, dn, d, dn));
  switch (dn) {
    case 2:
      return detail::DivRemShortBy<2>(q, rem, a, an, d);
    case 3:
      return detail::DivRemShortBy<3>(q, rem, a, an, d);
    case 4:
      return detail::DivRemShortBy<4>(q, rem, a, an, d);
    case 5:
      return detail::DivRemShortBy<5>(q, rem, a, an, d);
    case 6:
      return detail::DivRemShortBy<6>(q, rem, a, an, d);
    case 7:
      return detail::DivRemShortBy<7>(q, rem, a, an, d);
    default:
      return detail::DivRemShortBy<8>(q, rem, a, an, d);
  }
}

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
