// Products of limb vectors: schoolbook rows for short operands, Karatsuba's three half-size
// products for long ones, and squares in their own, shorter loops.
#include <algorithm>
#include <utility>

#include "vln/nat.hpp"

namespace vln::nat {
namespace {

// Below this many limbs schoolbook multiplication beats splitting the operands.
constexpr int kKaratsubaThreshold = 24;

// Scratch limbs that MulBalanced and SqrBalanced need for n limbs: one level's operand
// differences and middle product, then the same for the half size below it.
constexpr int KaratsubaScratch(int n) {
  return n < kKaratsubaThreshold ? 0 : 6 * (n - n / 2) + 1 + KaratsubaScratch(n - n / 2);
}

// Schoolbook, an >= bn >= 1: one row a · b[i] per limb of b, added in at limb i.
void MulBasecase(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  r[an] = Mul1(r, a, an, b[0]);
  for (int i = 1; i < bn; ++i) r[an + i] = AddMul1(r + i, a, an, b[i]);
}

// Schoolbook square, n >= 1: the products a[i]·a[j] with i < j once, doubled, plus the squares
// a[i]^2 on the diagonal; about half the multiplications of MulBasecase.
void SqrBasecase(Limb* r, const Limb* a, int n) {
  std::fill_n(r, 2 * n, 0);
  for (int i = 0; i + 1 < n; ++i) r[i + n] = AddMul1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  r[2 * n - 1] = ShiftLeft(r, r, 2 * n - 1, 1);
  Limb carry = 0;
  for (int i = 0; i < n; ++i) {
    const Wide square = static_cast<Wide>(a[i]) * a[i];
    const Wide low = static_cast<Wide>(r[2 * i]) + Low(square) + carry;
    r[2 * i] = Low(low);
    const Wide high = static_cast<Wide>(r[2 * i + 1]) + High(square) + High(low);
    r[2 * i + 1] = Low(high);
    carry = High(high);
  }
}

// r[0..an) := |a - b| for an >= bn, b read as zero above bn; returns whether a < b.
bool AbsDiff(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  if (Normalized(a, an) <= bn && Compare(a, b, bn) < 0) {
    Sub(r, b, a, bn);
    std::fill_n(r + bn, an - bn, 0);
    return true;
  }
  Sub1(r + bn, a + bn, an - bn, Sub(r, a, b, bn));
  return false;
}

// Karatsuba's method, for a = a1·B^h + a0 and b = b1·B^h + b0 with low halves of h limbs and
// high halves of hi: the product is z2·B^2h + m·B^h + z0, where z0 = a0·b0, z2 = a1·b1 and
// m = a0·b1 + a1·b0 = z0 + z2 - (a1 - a0)(b1 - b0): three half-size products.
//
// With z0 in r[0..2h) and z2 in r[2h..2h+2hi), and t = |a1 - a0|·|b1 - b0| of 2hi limbs that
// counts as negative when the two differences have opposite signs, adds m at limb h of r. m takes
// 2hi + 1 limbs of scratch.
void AddMiddle(Limb* r, int h, int hi, const Limb* t, bool negative, Limb* m) {
  std::copy_n(r + 2 * h, 2 * hi, m);  // m := z2 + z0 ± t
  m[2 * hi] = Add1(m + 2 * h, m + 2 * h, 2 * hi - 2 * h, Add(m, m, r, 2 * h));
  if (negative) {
    m[2 * hi] += Add(m, m, t, 2 * hi);
  } else {
    m[2 * hi] -= Sub(m, m, t, 2 * hi);
  }
  const Limb carry = Add(r + h, r + h, m, 2 * hi + 1);
  Add1(r + h + 2 * hi + 1, r + h + 2 * hi + 1, h - 1, carry);
}

// r[0..2n) := a · b, both of n limbs, by Karatsuba's method above the threshold.
void MulBalanced(Limb* r, const Limb* a, const Limb* b, int n, Limb* scratch) {
  if (n < kKaratsubaThreshold) {
    MulBasecase(r, a, n, b, n);
    return;
  }
  const int h = n / 2;
  const int hi = n - h;  // the high halves are the longer ones
  MulBalanced(r, a, b, h, scratch);
  MulBalanced(r + 2 * h, a + h, b + h, hi, scratch);

  Limb* da = scratch;
  Limb* db = da + hi;
  Limb* t = db + hi;
  Limb* m = t + 2 * hi;
  const bool negative = AbsDiff(da, a + h, hi, a, h) != AbsDiff(db, b + h, hi, b, h);
  MulBalanced(t, da, db, hi, m + 2 * hi + 1);
  AddMiddle(r, h, hi, t, negative, m);
}

// r[0..2n) := a · a by Karatsuba's method above the threshold: the middle product is the square
// (a1 - a0)^2, never negative.
void SqrBalanced(Limb* r, const Limb* a, int n, Limb* scratch) {
  if (n < kKaratsubaThreshold) {
    SqrBasecase(r, a, n);
    return;
  }
  const int h = n / 2;
  const int hi = n - h;
  SqrBalanced(r, a, h, scratch);
  SqrBalanced(r + 2 * h, a + h, hi, scratch);

  Limb* da = scratch;
  Limb* t = da + 2 * hi;  // the layout of MulBalanced's scratch
  Limb* m = t + 2 * hi;
  AbsDiff(da, a + h, hi, a, h);
  SqrBalanced(t, da, hi, m + 2 * hi + 1);
  AddMiddle(r, h, hi, t, false, m);
}

}  // namespace

// Karatsuba for operands above the threshold, with the longer operand cut into pieces as long as
// the shorter one; schoolbook otherwise.
void Mul(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  assert(an >= 0 && bn >= 0);
  assert(Apart(r, an + bn, a, an) && Apart(r, an + bn, b, bn));
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  if (bn == 0) {
    std::fill_n(r, an, 0);
    return;
  }
  if (bn < kKaratsubaThreshold) {
    MulBasecase(r, a, an, b, bn);
    return;
  }
  Scratch scratch;
  Limb* karatsuba = scratch.Take(KaratsubaScratch(bn));
  if (an == bn) {
    MulBalanced(r, a, b, bn, karatsuba);
    return;
  }
  std::fill_n(r, an + bn, 0);
  Limb* piece = scratch.Take(2 * bn);
  for (int i = 0; i < an; i += bn) {
    const int length = std::min(bn, an - i);
    if (length == bn) {
      MulBalanced(piece, a + i, b, bn, karatsuba);
    } else {
      Mul(piece, b, bn, a + i, length);
    }
    Add(r + i, r + i, piece, length + bn);  // no carry: the sum so far is below B^(i+length+bn)
  }
}

void Sqr(Limb* r, const Limb* a, int n) {
  assert(n >= 0 && Apart(r, 2 * n, a, n));
  if (n == 0) return;
  if (n < kKaratsubaThreshold) {
    SqrBasecase(r, a, n);
    return;
  }
  Scratch scratch;
  SqrBalanced(r, a, n, scratch.Take(KaratsubaScratch(n)));
}

void Mul(Nat& r, const Nat& a, const Nat& b) {
  assert(r.cap >= a.len + b.len);
  Mul(r.limb, a.limb, a.len, b.limb, b.len);
  r.len = a.len + b.len;
  Trim(r);
}

void Sqr(Nat& r, const Nat& a) {
  assert(r.cap >= 2 * a.len);
  Sqr(r.limb, a.limb, a.len);
  r.len = 2 * a.len;
  Trim(r);
}

}  // namespace vln::nat
