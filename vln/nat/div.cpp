// Division of limb vectors: short division by one limb, long division with remainder, and long
// division for the quotient alone.
//
// Long division finds the quotient of u by v (n limbs) one quotient limb at a time, from the top
// down, as on paper: at each step the running remainder, read from some limb j up, is below v·B
// (B = 2^kLimbBits), so the next quotient limb q is a single limb, and u loses q·v·B^j. What makes
// this fast is that q can be guessed from the top limbs alone. Divide the top two limbs of the
// running remainder by the top limb v1 of v: the guess q̂ (at most B - 1) is never below q, since
// v1·B^(n-1) is at most v, and it is not far above it when v1 is large. So first both numbers are
// normalized: shifted left by the same number of bits, which leaves the quotient alone and shifts
// the remainder, until the top bit of v1 is set, v1 >= B/2. Then q̂ - q is at most 2. For the
// guess divides the remainder U (below v·B) by v1·B^(n-1), which falls short of v by less than
// B^(n-1), so q̂ - q < U/(v1·B^(n-1)) - U/v + 1 < U·B^(n-1)/(v1·B^(n-1)·v) + 1 < B/v1 + 1 <= 3
// (Knuth's Theorem 4.3.1B). The second limb of v settles nearly all of that: while q̂ times the
// top two limbs of v exceeds the top three limbs of the remainder, q̂ is too big and goes down by
// one. What is left is at most one too big, and shows as a borrow out of subtracting q̂·v: the
// step then adds v back once. That is DivSchoolbook, n multiplications per quotient limb.
//
// A long quotient goes faster by halves (after Burnikel and Ziegler), so that its work lies in
// large products, which Karatsuba makes cheaper than rows of single limbs. To find m quotient
// limbs of u (n + m limbs, u div B^m below v) with v = v1·B^k + v0, v0 the low k limbs and
// m + k <= n: divide the top n + m - k limbs of u by v1 alone, recursively, for the guess q̂ and
// its remainder; then subtract q̂·v0, joined below that remainder by u's low k limbs. What is left
// is u - q̂·v. The guess is again never below the true q, and the same kind of bound holds on a
// larger scale: q̂ - q is below 1 + B^m·v0/(v1·B^k), and with v0 < B^k and v1 >= B^(n-k)/2 (v
// normalized) that is below 1 + 2·B^(m+k-n) <= 3. So q̂ is at most two too big, the difference
// u - q̂·v goes at most twice below zero, and each v added back takes one from q̂ (DivHalf). The
// recursive division needs its own dividend's top part below v1; where the top n - k limbs of u
// equal v1 (they cannot exceed it, as u div B^m < v), q̂ has a leading 1 at limb m, which is
// taken out first. A quotient of n limbs or fewer is found by two such halves, the high one first
// (DivRecursive); a longer one in blocks of n limbs from the top down, each dividing the
// remainder so far joined to the next n limbs of u (DivBlocks).
//
// A caller that wants only the quotient, and a short one, need not divide the whole dividend.
// For a quotient of m limbs against a divisor D of n > m + 1 limbs, drop the low t = n - m - 1
// limbs of both: D = D1·B^t + D0 and A = A1·B^t + A0, so that D1 keeps m + 1 limbs and is at
// least B^m. Divide A1 (2m limbs) by D1 for q1 and r1. Then A - q1·D = r1·B^t + A0 - q1·D0. That
// is below (r1 + 1)·B^t <= D1·B^t <= D, so the true quotient q is at most q1; and, as q1 < B^m,
// it is above -q1·B^t > -D1·B^t >= -D, so q is at least q1 - 1. Whenever r1 >= q1 the dropped
// term q1·D0 < q1·B^t cannot outweigh r1·B^t and q = q1; only when r1 < q1, for a random
// dividend at odds of about q1/D1, does one product q1·D0 decide between the two (DivQ).
// A quotient about as long as the divisor, or up to twice as long, leaves nothing to drop at
// once: the limbs above the divisor's length and then the high half of the rest go by the
// recursive division, with the remainder that the next part needs, and the low half, short
// against the divisor, by the dropping above, which saves the low half's product with the
// divisor.
#include "vln/nat/div.hpp"

#include <algorithm>
#include <bit>
#include <cassert>

#include "vln/nat/nat.hpp"
#include "vln/nat/thresholds.hpp"
#include "vln/nat/tuner_hooks.hpp"

namespace vln::nat {
namespace {

// How far the guess of a recursive half can lie above the true quotient.
[[maybe_unused]] constexpr int kMaxHalfCorrections = 2;

// u[0..n+qn) by the normalized v[0..n), n >= 2, when u div B^qn < v: q[0..qn) := the quotient
// and u[0..n) := the remainder, in place, one quotient limb at a time.
void DivSchoolbook(Limb* q, Limb* u, const Limb* v, int n, int qn) {
  assert(n >= 2 && qn >= 0 && v[n - 1] >> (kLimbBits - 1) != 0);
  assert(Compare(u + qn, v, n) < 0);
  const Limb d1 = v[n - 1];
  const Limb d0 = v[n - 2];
  const Inverse inv = Invert1(d1);
  for (int j = qn - 1; j >= 0; --j) {
    // Estimate q̂ = min(top two limbs div d1, B - 1) and r̂ = top two limbs - q̂·d1.
    const Limb top = u[j + n];
    Limb qhat;
    Limb rhat;
    bool rhat_fits;   // r̂ < B: only then can the second divisor limb lower q̂
    if (top >= d1) {  // the invariant u < v·B^(j+1) leaves only top == d1
      qhat = ~static_cast<Limb>(0);
      rhat = u[j + n - 1] + d1;
      rhat_fits = rhat >= d1;
    } else {
      qhat = Div2By1(rhat, top, u[j + n - 1], inv);
      rhat_fits = true;
    }
    while (rhat_fits && static_cast<Wide>(qhat) * d0 > Join(rhat, u[j + n - 2])) {
      --qhat;
      rhat += d1;
      rhat_fits = rhat >= d1;
    }

    const Limb borrow = SubMul1(u + j, v, n, qhat);
    const Limb before = u[j + n];
    u[j + n] = before - borrow;
    if (before < borrow) {  // q̂ was one too big
      --qhat;
      u[j + n] += Add(u + j, u + j, v, n);
    }
    q[j] = qhat;
  }
}

void DivRecursive(Limb* q, Limb* u, const Limb* v, int n, int qn, Limb* scratch, Arena& arena);

// One half of a recursive division: u[0..n+m) by the normalized v[0..n), u div B^m < v,
// m + k <= n. The m quotient limbs are guessed from the top n + m - k limbs of u by the top
// n - k limbs of v, then corrected with the low k limbs of v. q[0..m) := the quotient,
// u[0..n) := the remainder; u[n..n+m) is left undefined. scratch holds m + k limbs.
void DivHalf(Limb* q, Limb* u, const Limb* v, int n, int m, int k, Limb* scratch, Arena& arena) {
  // Where the top n - k limbs of u equal v1, the guess has a limb more: a top 1, whose share of
  // v1 takes those limbs to zero.
  Limb top = 0;
  if (Compare(u + m + k, v + k, n - k) == 0) {
    top = 1;
    std::fill_n(u + m + k, n - k, 0);
  }
  DivRecursive(q, u + k, v + k, n - k, m, scratch, arena);

  Limb* product = scratch;
  Mul(product, q, m, v, k, arena);
  Limb borrow = Sub(u, u, product, m + k);
  borrow = Sub1(u + m + k, u + m + k, n - m - k, borrow);
  if (top != 0) borrow += Sub1(u + m + k, u + m + k, n - m - k, Sub(u + m, u + m, v, k));
  [[maybe_unused]] int corrections = 0;
  while (borrow != 0) {
    assert(corrections < kMaxHalfCorrections);
    ++corrections;
    top -= Sub1(q, q, m, 1);
    borrow -= Add(u, u, v, n);
  }
  assert(top == 0);
}

// u[0..n+qn) by the normalized v[0..n), qn <= n, when u div B^qn < v: q[0..qn) := the quotient
// and u[0..n) := the remainder, with u[n..n+qn) left undefined. Large quotients are split in a
// high and a low half; small ones are done by schoolbook.
void DivRecursive(Limb* q, Limb* u, const Limb* v, int n, int qn, Limb* scratch, Arena& arena) {
  if (qn < kDivRecursiveThreshold) {
    DivSchoolbook(q, u, v, n, qn);
    return;
  }
  const int k = qn / 2;
  DivHalf(q + k, u + k, v, n, qn - k, k, scratch, arena);
  DivHalf(q, u, v, n, k, k, scratch, arena);
}

// DivRecursive on blocks of at most n quotient limbs, from the top down, each dividing the
// remainder so far joined to the next limbs of u.
void DivBlocks(Limb* q, Limb* u, const Limb* v, int n, int qn, Arena& arena) {
  // Room for the product of a quotient half with the low limbs of the divisor, which each level
  // uses only after the levels below it are done.
  Scratch scratch(arena);
  Limb* product = scratch.Take(n);
  int j = qn - (qn - 1) % n - 1;  // the top block takes what is left over
  DivRecursive(q + j, u + j, v, n, qn - j, product, arena);
  while (j > 0) {
    j -= n;
    DivRecursive(q + j, u + j, v, n, n, product, arena);
  }
}

// u[0..an] := a and v := d, both shifted left until v's top bit is set; returns the shift.
unsigned ShiftOperands(Limb* u, Limb* v, const Limb* a, int an, const Limb* d, int dn) {
  const unsigned s = static_cast<unsigned>(std::countl_zero(d[dn - 1]));
  if (s == 0) {
    std::copy_n(d, dn, v);
    std::copy_n(a, an, u);
    u[an] = 0;
  } else {
    ShiftLeft(v, d, dn, s);
    u[an] = ShiftLeft(u, a, an, s);
  }
  return s;
}

}  // namespace

// The divisor is normalized once, and the dividend shifted the same way on the fly.
Limb DivRem1(Limb* q, const Limb* a, int n, Limb d) {
  assert(n >= 0 && d != 0 && SameOrApart(q, n, a, n));
  return DivRem1(q, a, n, Invert1(d));
}

Limb DivRem1(Nat& q, const Nat& a, Limb d) {
  assert(q.cap >= a.len);
  const Limb rem = DivRem1(q.limb, a.limb, a.len, d);
  q.len = a.len;
  Trim(q);
  return rem;
}

// Both numbers are normalized on copies in the scratch arena; a short quotient then goes by
// schoolbook, a long one (against a long divisor) in blocks and halves.
void DivRem(Limb* q, Limb* rem, const Limb* a, int an, const Limb* d, int dn, Arena& arena) {
  const int qn = an - dn + 1;
  assert(an >= dn && dn >= 2 && d[dn - 1] != 0);
  assert(Apart(q, qn, rem, dn) && Apart(q, qn, a, an) && Apart(q, qn, d, dn));
  assert(Apart(rem, dn, a, an) && Apart(rem, dn, d, dn));
  Scratch scratch(arena);
  Limb* u = scratch.Take(an + 1);
  Limb* v = scratch.Take(dn);
  const unsigned s = ShiftOperands(u, v, a, an, d, dn);

  // u div B^qn < v, as u[an] < 2^s.
  if (qn < kDivRecursiveThreshold || dn < kDivRecursiveThreshold) {
    DivSchoolbook(q, u, v, dn, qn);
  } else {
    DivBlocks(q, u, v, dn, qn, arena);
  }

  if (s == 0) {
    std::copy_n(u, dn, rem);
  } else {
    ShiftRight(rem, u, dn, s);
  }
}

namespace {

// A quotient of dn - 1 up to 2·dn limbs: the limbs above dn with their remainder, then the high
// half of the rest with its remainder, and the low half by DivQ, whose divisor is then
// well longer than its quotient.
void DivQHalves(Limb* q, const Limb* a, int an, const Limb* d, int dn, Arena& arena) {
  const int qn = an - dn + 1;
  Scratch scratch(arena);
  Limb* u = scratch.Take(an + 1);
  Limb* v = scratch.Take(dn);
  ShiftOperands(u, v, a, an, d, dn);
  int hn = qn;  // the quotient limbs left for the halves
  if (qn > dn) {
    DivRecursive(q + dn, u + dn, v, dn, qn - dn, scratch.Take(dn), arena);
    hn = dn;
  }
  const int k = hn / 2;
  DivHalf(q + k, u + k, v, dn, hn - k, k, scratch.Take(hn), arena);
  // u[0..dn+k) is now below v·B^k, so the quotient's limb k is 0.
  Limb* low = scratch.Take(k + 1);
  DivQ(low, u, dn + k, v, dn, arena);
  assert(low[k] == 0);
  std::copy_n(low, k, q);
}

}  // namespace

// The short-quotient case drops the divisor's low limbs as the essay above explains; a longer
// quotient keeps them all and takes its remainder from DivRem to scratch.
void DivQ(Limb* q, const Limb* a, int an, const Limb* d, int dn, Arena& arena) {
  const int qn = an - dn + 1;
  assert(an >= dn && dn >= 2 && d[dn - 1] != 0);
  assert(Apart(q, qn, a, an) && Apart(q, qn, d, dn));
  Scratch scratch(arena);
  const int t = dn - qn - 1;  // the limbs dropped from both
  if (t <= 0) {
    if (qn > 2 * dn || qn < kDivRecursiveThreshold) {
      DivRem(q, scratch.Take(dn), a, an, d, dn, arena);
    } else {
      DivQHalves(q, a, an, d, dn, arena);
    }
    return;
  }
  Limb* r1 = scratch.Take(qn + 1);
  DivRem(q, r1, a + t, an - t, d + t, qn + 1, arena);
  if (r1[qn] != 0 || Compare(r1, q, qn) >= 0) return;  // r1 >= q1

  // q is q1 - 1 exactly when r1·B^t + A0 < q1·D0, a number of qn + t limbs as r1 < q1.
  Limb* product = scratch.Take(qn + t);
  Mul(product, q, qn, d, t, arena);
  int order = Compare(r1, product + t, qn);
  if (order == 0) order = Compare(a, product, t);
  if (order < 0) Sub1(q, q, qn, 1);
}

// A divisor of one limb, or one above the dividend, leaves the limb division out.
void DivQ(Nat& q, const Nat& a, const Nat& d, Arena& arena) {
  assert(d.len > 0 && &q != &a && &q != &d && q.cap >= a.len);
  if (Cmp(a, d) < 0) {
    q.len = 0;
  } else if (d.len == 1) {
    DivRem1(q, a, d.limb[0]);
  } else {
    DivQ(q.limb, a.limb, a.len, d.limb, d.len, arena);
    q.len = a.len - d.len + 1;
    Trim(q);
  }
}

namespace {

// DivRemShort for a dividend of an and a divisor of dn limbs, both known at compile time: every
// loop unrolls, and the shifted dividend and the running remainder stay in registers from one
// quotient limb to the next instead of going through memory. Out of line, one copy for each
// pair of lengths: each wins against the schoolbook division (bench/short_division.cpp).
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

// DivRemShortBy<dn> for the divisor's length m, from dn up.
template <int dn = 2>
[[gnu::always_inline]] inline void DivRemShortOf(Limb* q, Limb* rem, const Limb* a, int n,
                                                 const Limb* d, int m) {
  if constexpr (dn < kShortLimbs) {
    if (m != dn) return DivRemShortOf<dn + 1>(q, rem, a, n, d, m);
  }
  DivRemShortBy<dn>(q, rem, a, n, d);
}

}  // namespace

void DivRemShort(Limb* q, Limb* rem, const Limb* a, int an, const Limb* d, int dn) {
  assert(2 <= dn && dn <= an && an <= kShortLimbs && d[dn - 1] != 0);
  assert(Apart(q, an - dn + 1, rem, dn) && Apart(q, an - dn + 1, a, an) &&
         Apart(q, an - dn + 1, d, dn) && Apart(rem, dn, a, an) && Apart(rem, dn, d, dn));
  DivRemShortOf(q, rem, a, an, d, dn);
}

// A dividend of a few limbs goes by DivRemFew, on the stack.
void DivRem(Nat& q, Nat& rem, const Nat& a, const Nat& d, Arena& arena) {
  assert(d.len > 0 && &q != &a && &q != &d && &rem != &a && &rem != &d && &q != &rem);
  assert(q.cap >= a.len && rem.cap >= d.len);
  if (Cmp(a, d) < 0) {
    q.len = 0;
    Set(rem, a);
  } else if (a.len > kShortLimbs && d.len == 1) {
    SetLimb(rem, DivRem1(q, a, d.limb[0]));
  } else {
    if (a.len <= kShortLimbs) {
      DivRemFew(q.limb, rem.limb, a.limb, a.len, d.limb, d.len);
    } else {
      DivRem(q.limb, rem.limb, a.limb, a.len, d.limb, d.len, arena);
    }
    q.len = a.len - d.len + 1;
    Trim(q);
    rem.len = d.len;
    Trim(rem);
  }
}

namespace tuner_hooks {

void DivSchoolbook(Limb* q, Limb* u, const Limb* v, int n) {
  nat::DivSchoolbook(q, u, v, n, n);
}

// DivRecursive's split, once.
void DivHalves(Limb* q, Limb* u, const Limb* v, int n, Arena& arena) {
  assert(n >= 4);
  Scratch scratch(arena);
  Limb* product = scratch.Take(n);
  const int k = n / 2;
  DivHalf(q + k, u + k, v, n, n - k, k, product, arena);
  DivHalf(q, u, v, n, k, k, product, arena);
}

}  // namespace tuner_hooks

}  // namespace vln::nat
