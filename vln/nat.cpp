// Loops over 64-bit limbs; products and two-limb dividends in unsigned __int128.
#include "vln/nat.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "vln/nat_kernels.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vln::nat {
namespace {

using Wide = unsigned __int128;

Limb High(Wide w) {
  return static_cast<Limb>(w >> kLimbBits);
}
Limb Low(Wide w) {
  return static_cast<Limb>(w);
}
Wide Join(Limb high, Limb low) {
  return (static_cast<Wide>(high) << kLimbBits) | low;
}

// The reciprocal of a normalized limb d (top bit set): floor((2^128 - 1) / d) - 2^64.
Limb Reciprocal(Limb d) {
  return Low(~static_cast<Wide>(0) / d);
}

// Divides high:low by the normalized limb d, with v = Reciprocal(d) and high < d: returns the
// quotient and leaves the remainder in rem. One multiplication replaces the hardware division
// (Möller and Granlund, "Improved division by invariant integers").
Limb Div2By1(Limb high, Limb low, Limb d, Limb v, Limb& rem) {
  const Wide estimate = static_cast<Wide>(v) * high + Join(high, low);
  Limb q = High(estimate) + 1;
  Limb r = low - q * d;
  if (r > Low(estimate)) {
    --q;
    r += d;
  }
  if (r >= d) {
    ++q;
    r -= d;
  }
  rem = r;
  return q;
}

// Longest dividend DivRem takes, in limbs (room for a double-length product).
constexpr int kMaxDividend = 2 * kMaxLimbs;

}  // namespace

int Pack(const std::uint16_t* words, int n, Limb* a) {
  const int limbs = LimbsFor(n);
  if (limbs == 0) return 0;
  a[limbs - 1] = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(a, words, sizeof(std::uint16_t) * static_cast<std::size_t>(n));
  } else {
    for (int i = 0; i < limbs; ++i) a[i] = 0;
    for (int i = 0; i < n; ++i) a[i / 4] |= static_cast<Limb>(words[i]) << (16 * (i % 4));
  }
  return limbs;
}

void Unpack(const Limb* a, int n, std::uint16_t* words) {
  if (n <= 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(words, a, sizeof(std::uint16_t) * static_cast<std::size_t>(n));
  } else {
    for (int i = 0; i < n; ++i) words[i] = static_cast<std::uint16_t>(a[i / 4] >> (16 * (i % 4)));
  }
}

int Normalized(const Limb* a, int n) {
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}

int Compare(const Limb* a, const Limb* b, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

namespace {

// a + b + carry with the carry (0 or 1) updated; on x86-64 an adc that the compiler can keep in
// the flags from one call to the next.
inline Limb AddCarry(Limb a, Limb b, unsigned char& carry) {
#if defined(__x86_64__)
  unsigned long long sum;
  carry = _addcarry_u64(carry, a, b, &sum);
  return sum;
#else
  const Limb sum = a + b;
  const Limb total = sum + carry;
  carry = static_cast<unsigned char>((sum < a) | (total < sum));
  return total;
#endif
}

// a - b - borrow with the borrow (0 or 1) updated.
inline Limb SubBorrow(Limb a, Limb b, unsigned char& borrow) {
#if defined(__x86_64__)
  unsigned long long difference;
  borrow = _subborrow_u64(borrow, a, b, &difference);
  return difference;
#else
  const Limb difference = a - b;
  const Limb total = difference - borrow;
  borrow = static_cast<unsigned char>((a < b) | (difference < borrow));
  return total;
#endif
}

// Whether the primitives below run the amd64 kernels: set once at start-up. Until then (a
// primitive called from another start-up routine) it reads false and the portable kernels run.
#if VLN_HAVE_AMD64_KERNELS && !defined(VLN_PORTABLE_KERNELS)
const bool use_amd64 = amd64::Supported();
#else
constexpr bool use_amd64 = false;
#endif

}  // namespace

#if !VLN_HAVE_AMD64_KERNELS
// No x86-64 kernels here: their names lead to the portable ones, which use_amd64 keeps anyway.
namespace amd64 = portable;
#endif

namespace {

// The product rows below: each p_i = a_i·b + c_i (c_i = r_i, ~r_i or 0) is formed before the
// carry reaches it, so the chain from limb to limb is one add of the carry into p_i. Four limbs a
// step, the n mod 4 below them first. Returns the carry out.
template <typename Addend, typename Store>
inline Limb ProductRow(const Limb* a, int n, Limb b, Addend addend, Store store) {
  Limb carry = 0;
  int i = 0;
  for (; i < (n & 3); ++i) {
    const Wide p = static_cast<Wide>(a[i]) * b + addend(i) + carry;  // below 2^128
    store(i, Low(p));
    carry = High(p);
  }
  for (; i < n; i += 4) {
    Wide p0 = static_cast<Wide>(a[i]) * b + addend(i);
    Wide p1 = static_cast<Wide>(a[i + 1]) * b + addend(i + 1);
    Wide p2 = static_cast<Wide>(a[i + 2]) * b + addend(i + 2);
    Wide p3 = static_cast<Wide>(a[i + 3]) * b + addend(i + 3);
    p0 += carry;
    p1 += High(p0);
    p2 += High(p1);
    p3 += High(p2);
    store(i, Low(p0));
    store(i + 1, Low(p1));
    store(i + 2, Low(p2));
    store(i + 3, Low(p3));
    carry = High(p3);
  }
  return carry;
}

}  // namespace

namespace portable {

Limb Add(Limb* r, const Limb* a, const Limb* b, int n) {
  unsigned char carry = 0;
  int i = 0;
  for (; i < (n & 3); ++i) r[i] = AddCarry(a[i], b[i], carry);
  for (; i < n; i += 4) {
    r[i] = AddCarry(a[i], b[i], carry);
    r[i + 1] = AddCarry(a[i + 1], b[i + 1], carry);
    r[i + 2] = AddCarry(a[i + 2], b[i + 2], carry);
    r[i + 3] = AddCarry(a[i + 3], b[i + 3], carry);
  }
  return carry;
}

Limb Sub(Limb* r, const Limb* a, const Limb* b, int n) {
  unsigned char borrow = 0;
  int i = 0;
  for (; i < (n & 3); ++i) r[i] = SubBorrow(a[i], b[i], borrow);
  for (; i < n; i += 4) {
    r[i] = SubBorrow(a[i], b[i], borrow);
    r[i + 1] = SubBorrow(a[i + 1], b[i + 1], borrow);
    r[i + 2] = SubBorrow(a[i + 2], b[i + 2], borrow);
    r[i + 3] = SubBorrow(a[i + 3], b[i + 3], borrow);
  }
  return borrow;
}

Limb Mul1(Limb* r, const Limb* a, int n, Limb b) {
  return ProductRow(
      a, n, b, [](int) { return Limb{0}; }, [r](int i, Limb x) { r[i] = x; });
}

Limb AddMul1(Limb* r, const Limb* a, int n, Limb b) {
  return ProductRow(
      a, n, b, [r](int i) { return r[i]; }, [r](int i, Limb x) { r[i] = x; });
}

// r - a·b = ~(~r + a·b) over n limbs, and the carry out of ~r + a·b is the borrow: a row of
// AddMul1 on the complement.
Limb SubMul1(Limb* r, const Limb* a, int n, Limb b) {
  return ProductRow(
      a, n, b, [r](int i) { return ~r[i]; }, [r](int i, Limb x) { r[i] = ~x; });
}

// Limb i of a meets both multiplier limbs in one step: c0 and c1 are what the limbs below owe to
// limbs i and i+1. Both sums of a step stay below 2^128, since a limb's product plus two limbs
// does.
Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b) {
  assert(n >= 0);
  const Limb b0 = b[0];
  const Limb b1 = b[1];
  Limb c0 = 0;
  Limb c1 = 0;
  for (int i = 0; i < n; ++i) {
    const Limb x = a[i];  // read before r[i] is written: r may be a
    const Wide low = static_cast<Wide>(x) * b0 + r[i] + c0;
    r[i] = Low(low);
    const Wide high = static_cast<Wide>(x) * b1 + High(low) + c1;
    c0 = Low(high);
    c1 = High(high);
  }
  r[n] = c0;
  return c1;
}

// Each limb of t is doubled on the fly, shifted left with the top bit of the limb below it, and
// the squares go in on one carry chain, a[i]^2 into limbs 2i and 2i+1.
Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n) {
  assert(n >= 0);
  Limb shifted = 0;  // the top bit of the limb below
  unsigned char carry = 0;
  for (int i = 0; i < n; ++i) {
    const Wide square = static_cast<Wide>(a[i]) * a[i];
    const Limb low = t[2 * i];
    const Limb high = t[2 * i + 1];
    r[2 * i] = AddCarry(low << 1 | shifted, Low(square), carry);
    r[2 * i + 1] = AddCarry(high << 1 | low >> (kLimbBits - 1), High(square), carry);
    shifted = high >> (kLimbBits - 1);
  }
  return shifted + carry;
}

}  // namespace portable

Limb Add(Limb* r, const Limb* a, const Limb* b, int n) {
  return use_amd64 ? amd64::Add(r, a, b, n) : portable::Add(r, a, b, n);
}

Limb Sub(Limb* r, const Limb* a, const Limb* b, int n) {
  return use_amd64 ? amd64::Sub(r, a, b, n) : portable::Sub(r, a, b, n);
}

// The carry dies out after a limb or two; the rest is a copy.
Limb Add1(Limb* r, const Limb* a, int n, Limb b) {
  int i = 0;
  for (; i < n && b != 0; ++i) {
    const Limb sum = a[i] + b;
    b = sum < b;
    r[i] = sum;
  }
  if (r != a) std::copy(a + i, a + n, r + i);
  return b;
}

Limb Sub1(Limb* r, const Limb* a, int n, Limb b) {
  int i = 0;
  for (; i < n && b != 0; ++i) {
    const Limb difference = a[i] - b;
    b = a[i] < b;
    r[i] = difference;
  }
  if (r != a) std::copy(a + i, a + n, r + i);
  return b;
}

Limb Mul1(Limb* r, const Limb* a, int n, Limb b) {
  return use_amd64 ? amd64::Mul1(r, a, n, b) : portable::Mul1(r, a, n, b);
}

Limb AddMul1(Limb* r, const Limb* a, int n, Limb b) {
  return use_amd64 ? amd64::AddMul1(r, a, n, b) : portable::AddMul1(r, a, n, b);
}

Limb SubMul1(Limb* r, const Limb* a, int n, Limb b) {
  return use_amd64 ? amd64::SubMul1(r, a, n, b) : portable::SubMul1(r, a, n, b);
}

Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b) {
  return use_amd64 ? amd64::AddMul2(r, a, n, b) : portable::AddMul2(r, a, n, b);
}

Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n) {
  return use_amd64 ? amd64::DoubleAddSquares(r, t, a, n) : portable::DoubleAddSquares(r, t, a, n);
}

bool UsingAmd64Kernels() {
  return use_amd64;
}

Limb ShiftLeft(Limb* r, const Limb* a, int n, unsigned s) {
  if (n <= 0) return 0;
  const Limb out = a[n - 1] >> (kLimbBits - s);
  for (int i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (kLimbBits - s));
  r[0] = a[0] << s;
  return out;
}

Limb ShiftRight(Limb* r, const Limb* a, int n, unsigned s) {
  if (n <= 0) return 0;
  const Limb out = a[0] << (kLimbBits - s);
  for (int i = 0; i < n - 1; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (kLimbBits - s));
  r[n - 1] = a[n - 1] >> s;
  return out;
}

namespace {

// Below this many limbs schoolbook multiplication beats splitting the operands.
constexpr int kKaratsubaThreshold = 24;

// Scratch limbs that MulBalanced needs for n limbs: one level's operands and middle product,
// then the same for the half size below it.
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

// r[0..2n) := a · b (a square when a == b), both of n limbs, by Karatsuba's method: with
// a = a1·B^h + a0 and b = b1·B^h + b0, the product is z2·B^2h + m·B^h + z0, where z0 = a0·b0,
// z2 = a1·b1 and m = a0·b1 + a1·b0 = z0 + z2 - (a1 - a0)(b1 - b0): three half-size products.
void MulBalanced(Limb* r, const Limb* a, const Limb* b, int n, Limb* scratch) {
  const bool square = a == b;
  if (n < kKaratsubaThreshold) {
    if (square) {
      SqrBasecase(r, a, n);
    } else {
      MulBasecase(r, a, n, b, n);
    }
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
  Limb* rest = m + 2 * hi + 1;
  bool negative = AbsDiff(da, a + h, hi, a, h);  // t = |a1 - a0|·|b1 - b0|, negative if < 0
  if (square) {
    negative = false;
    MulBalanced(t, da, da, hi, rest);
  } else {
    negative ^= AbsDiff(db, b + h, hi, b, h);
    MulBalanced(t, da, db, hi, rest);
  }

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

}  // namespace

// Karatsuba for operands of the unit's sizes above the threshold, with the longer operand cut
// into pieces as long as the shorter one; schoolbook otherwise.
void Mul(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  if (bn == 0) {
    std::fill_n(r, an, 0);
    return;
  }
  if (bn < kKaratsubaThreshold || bn > kMaxLimbs) {
    if (a == b && an == bn) {
      SqrBasecase(r, a, an);
    } else {
      MulBasecase(r, a, an, b, bn);
    }
    return;
  }
  Limb scratch[KaratsubaScratch(kMaxLimbs) + 2 * kMaxLimbs];
  if (an == bn) {
    MulBalanced(r, a, b, bn, scratch);
    return;
  }
  std::fill_n(r, an + bn, 0);
  Limb* piece = scratch + KaratsubaScratch(kMaxLimbs);
  for (int i = 0; i < an; i += bn) {
    const int length = std::min(bn, an - i);
    if (length == bn) {
      MulBalanced(piece, a + i, b, bn, scratch);
    } else {
      Mul(piece, b, bn, a + i, length);
    }
    Add(r + i, r + i, piece, length + bn);  // no carry: the sum so far is below B^(i+length+bn)
  }
}

// Short division from the top limb down. The divisor is normalized by a shift, and the
// dividend is shifted the same way on the fly, so the remainder comes out shifted too.
Limb DivRem1(Limb* q, const Limb* a, int n, Limb d) {
  if (n <= 0) return 0;
  const unsigned s = static_cast<unsigned>(std::countl_zero(d));
  d <<= s;
  const Limb v = Reciprocal(d);
  Limb rem = s == 0 ? 0 : a[n - 1] >> (kLimbBits - s);
  for (int i = n - 1; i >= 0; --i) {
    const Limb low = s == 0 || i == 0 ? a[i] << s : (a[i] << s) | (a[i - 1] >> (kLimbBits - s));
    q[i] = Div2By1(rem, low, d, v, rem);
  }
  return rem >> s;
}

namespace {

// Below this many quotient limbs schoolbook division beats splitting the quotient.
constexpr int kDivRecursiveThreshold = 32;

// Knuth's Algorithm D on u[0..n+qn) by the normalized v[0..n), n >= 2, when u div B^qn < v:
// q[0..qn) := the quotient and u[0..n) := the remainder, in place. Each quotient limb, from the
// top down, is estimated from the top two limbs of the running remainder and the divisor's top
// limb, corrected with the divisor's second limb (the estimate is then at most one too big), and
// its multiple of the divisor is subtracted; when that goes below zero, the estimate was one too
// big and the divisor is added back once.
void DivSchoolbook(Limb* q, Limb* u, const Limb* v, int n, int qn) {
  const Limb d1 = v[n - 1];
  const Limb d0 = v[n - 2];
  const Limb reciprocal = Reciprocal(d1);
  for (int j = qn - 1; j >= 0; --j) {
    // Estimate q̂ = min(top two limbs div d1, 2^64 - 1) and r̂ = top two limbs - q̂·d1.
    const Limb top = u[j + n];
    Limb qhat;
    Limb rhat;
    bool rhat_fits;   // r̂ < 2^64: only then can the second divisor limb lower q̂
    if (top >= d1) {  // the invariant u < v·2^(64(j+1)) leaves only top == d1
      qhat = ~static_cast<Limb>(0);
      rhat = u[j + n - 1] + d1;
      rhat_fits = rhat >= d1;
    } else {
      qhat = Div2By1(top, u[j + n - 1], d1, reciprocal, rhat);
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
    if (before < borrow) {
      --qhat;
      u[j + n] += Add(u + j, u + j, v, n);
    }
    q[j] = qhat;
  }
}

void DivRecursive(Limb* q, Limb* u, const Limb* v, int n, int qn, Limb* scratch);

// One half of a recursive division: u[0..n+m) by the normalized v[0..n), u div B^m < v,
// m + k <= n. With v = v1·B^k + v0, the m quotient limbs are first those of the top n + m - k
// limbs of u by v1, found recursively with the remainder; subtracting their product with v0 from
// that remainder, joined to u's low k limbs, then leaves u mod v or a value at most a few v below
// it, and each v added back lowers the quotient by one. q[0..m) := the quotient, u[0..n) := the
// remainder; u[n..n+m) is left undefined.
void DivHalf(Limb* q, Limb* u, const Limb* v, int n, int m, int k, Limb* scratch) {
  // Where the top n - k limbs of u equal v1, the quotient by v1 has a limb more: a top 1, whose
  // share of v1 takes those limbs to zero.
  Limb top = 0;
  if (Compare(u + m + k, v + k, n - k) == 0) {
    top = 1;
    std::fill_n(u + m + k, n - k, 0);
  }
  DivRecursive(q, u + k, v + k, n - k, m, scratch);

  Limb* product = scratch;
  Mul(product, q, m, v, k);
  Limb borrow = Sub(u, u, product, m + k);
  borrow = Sub1(u + m + k, u + m + k, n - m - k, borrow);
  if (top != 0) borrow += Sub1(u + m + k, u + m + k, n - m - k, Sub(u + m, u + m, v, k));
  while (borrow != 0) {
    top -= Sub1(q, q, m, 1);
    borrow -= Add(u, u, v, n);
  }
}

// u[0..n+qn) by the normalized v[0..n), qn <= n, when u div B^qn < v: q[0..qn) := the quotient
// and u[0..n) := the remainder, with u[n..n+qn) left undefined. Large quotients are split in a
// high and a low half, each found by DivHalf from the top limbs of the part of u still to divide,
// so that the work goes into multiplications; small ones are done by schoolbook.
void DivRecursive(Limb* q, Limb* u, const Limb* v, int n, int qn, Limb* scratch) {
  if (qn < kDivRecursiveThreshold) {
    DivSchoolbook(q, u, v, n, qn);
    return;
  }
  const int k = qn / 2;
  DivHalf(q + k, u + k, v, n, qn - k, k, scratch);
  DivHalf(q, u, v, n, k, k, scratch);
}

// DivRecursive on blocks of at most n quotient limbs, from the top down, each dividing the
// remainder so far joined to the next limbs of u.
void DivBlocks(Limb* q, Limb* u, const Limb* v, int n, int qn) {
  // Room for the product of a quotient half with the low limbs of the divisor, which each level
  // uses only after the levels below it are done.
  Limb scratch[kMaxDividend];
  int j = qn - (qn - 1) % n - 1;  // the top block takes what is left over
  DivRecursive(q + j, u + j, v, n, qn - j, scratch);
  while (j > 0) {
    j -= n;
    DivRecursive(q + j, u + j, v, n, n, scratch);
  }
}

}  // namespace

// Long division. Both numbers are shifted left until the divisor's top bit is set. A short
// quotient is found one limb at a time (DivSchoolbook). A long one is found in blocks of at most
// the divisor's length, from the top down, and each block in halves (DivRecursive): a half is
// the quotient of the top limbs of what is left to divide by the top limbs of the divisor, found
// the same way, then corrected by subtracting its product with the divisor's low limbs and
// adding the divisor back while the remainder is below zero. Most of the work goes into those
// products, which Karatsuba makes cheaper than the schoolbook's rows.
void DivRem(Limb* q, Limb* rem, const Limb* a, int an, const Limb* d, int dn) {
  Limb u[kMaxDividend + 1];
  Limb v[kMaxDividend];
  const unsigned s = static_cast<unsigned>(std::countl_zero(d[dn - 1]));
  if (s == 0) {
    std::copy_n(d, dn, v);
    std::copy_n(a, an, u);
    u[an] = 0;
  } else {
    ShiftLeft(v, d, dn, s);
    u[an] = ShiftLeft(u, a, an, s);
  }

  const int qn = an - dn + 1;  // u div B^qn < v, as u[an] < 2^s
  if (qn < kDivRecursiveThreshold || dn < kDivRecursiveThreshold) {
    DivSchoolbook(q, u, v, dn, qn);
  } else {
    DivBlocks(q, u, v, dn, qn);
  }

  if (s == 0) {
    std::copy_n(u, dn, rem);
  } else {
    ShiftRight(rem, u, dn, s);
  }
}

}  // namespace vln::nat
