// Products of limb vectors: schoolbook rows for short operands, Karatsuba's three half-size
// products for longer ones, Toom-3's five third-size products for the longest, and squares in
// their own, shorter loops.
#include "vln/nat/mul.hpp"

#include <algorithm>
#include <utility>

#include "vln/nat/cpu.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/thresholds.hpp"
#include "vln/nat/toom.hpp"
#include "vln/nat/tuner_hooks.hpp"
#include "vln/nat/x86_64/basecase.hpp"
#include "vln/nat/x86_64/ifma.hpp"

namespace vln::nat {
namespace {

static_assert(kToom3MulThreshold >= kToom3MinLength && kToom3SqrThreshold >= kToom3MinLength);

// Scratch limbs enough for MulBalanced or SqrBalanced on n limbs or fewer, and for either method
// at each length: Karatsuba's operand differences and their product, or Toom-3's own, and then
// what the products below them need. It grows with n, so it covers shorter products too.
constexpr int BalancedScratch(int n) {
  if (n < std::min(kKaratsubaMulThreshold, kKaratsubaSqrThreshold)) return 0;
  const int karatsuba = 4 * (n - n / 2) + BalancedScratch(n - n / 2);
  const int toom3 = Toom3Scratch(n) + BalancedScratch(Toom3Piece(n) + 1);
  return std::max(karatsuba, toom3);
}

// Schoolbook, an >= bn >= 1: rows a · b[i] added in at limb i, two at a time.
void MulBasecase(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  assert(an >= bn && bn >= 1);
#if VLN_HAVE_AMD64_BASECASE
  if (cpu::RunsMulx()) return amd64::MulSchoolbook(r, a, an, b, bn);
#endif
  r[an] = Mul1(r, a, an, b[0]);
  int i = 1;
  for (; i + 1 < bn; i += 2) r[an + i + 1] = AddMul2(r + i, a, an, b + i);
  if (i < bn) r[an + i] = AddMul1(r + i, a, an, b[i]);
}

// Schoolbook square, n >= 1: the products a[i]·a[j] with i < j once, then doubled and the
// squares a[i]^2 added on the diagonal; about half the multiplications of MulBasecase.
//
// Row i is a[i]·a[i+1..n) at limb 2i+1. Rows go two at a time: rows i and i+1 share the
// multiplicand a[i+2..n) at limb 2i+2, which leaves the lone product a[i]·a[i+1] at limb 2i+1.
void SqrBasecase(Limb* r, const Limb* a, int n) {
  assert(n >= 1);
#if VLN_HAVE_AMD64_BASECASE
  if (cpu::RunsMulx()) return amd64::SqrSchoolbook(r, a, n);
#endif
  r[0] = 0;
  r[n] = Mul1(r + 1, a + 1, n - 1, a[0]);
  int i = 1;
  for (; i + 2 < n; i += 2) {  // r[0..n+i) holds rows 0 to i-1
    const Wide lone = static_cast<Wide>(a[i]) * a[i + 1] + r[2 * i + 1];
    r[2 * i + 1] = Low(lone);
    Limb* row = r + 2 * i + 2;
    const int len = n - i - 2;
    // The high half of the lone product goes in first; its carry, which seldom gets past
    // row[0], is worth limb n+i, which AddMul2 writes.
    row[0] += High(lone);
    Limb carry = row[0] < High(lone) ? Add1(row + 1, row + 1, len - 1, 1) : 0;
    const Limb top = AddMul2(row, a + i + 2, len, a + i);
    r[n + i] += carry;
    r[n + i + 1] = top + (r[n + i] < carry);
  }
  if (i + 1 < n) r[n + i] = AddMul1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  r[2 * n - 1] = 0;
  DoubleAddSquares(r, r, a, n);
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
// high halves of l <= h: the product is z2·B^2h + m·B^h + z0, where z0 = a0·b0, z2 = a1·b1 and
// m = z0 + z2 - (a0 - a1)(b0 - b1): three half-size products.
//
// With z0 = H0·B^h + L0 in r[0..2h) and z2 = H2·B^h + L2 in r[2h..2n), all of h limbs but H2 of
// 2l - h, adding z0 + z2 at limb h makes the blocks
//   r[h..2h) := L0 + H0 + L2   and   r[2h..3h) := H0 + L2 + H2,
// which share the sum H0 + L2, formed once. Then adds or, when negative is false, subtracts
// t = |a0 - a1|·|b0 - b1| of 2h limbs at limb h. The sum is exact modulo B^2n, and so is the
// product, which is below it.
void AddMiddle(Limb* r, int n, int h, const Limb* t, bool negative) {
  const int high = 2 * (n - h) - h;  // limbs of H2
  assert(0 <= high && high <= h);
  Limb* block1 = r + h;
  Limb* block2 = r + 2 * h;
  Limb* block3 = r + 3 * h;
  const Limb shared = Add(block2, block2, block1, h);       // H0 + L2, worth limb 3h
  const Limb low = Add(block1, block2, r, h);               // + L0, worth limb 2h
  Limb mid = Add(block2, block2, block3, high);             // + H2, worth limb 2h + high
  mid = Add1(block2 + high, block2 + high, h - high, mid);  // worth limb 3h
  Add1(block3, block3, high, shared + mid);
  Add1(block2, block2, 2 * n - 2 * h, low + shared);
  if (negative) {
    Add1(block3, block3, high, Add(block1, block1, t, 2 * h));
  } else {
    Sub1(block3, block3, high, Sub(block1, block1, t, 2 * h));
  }
}

// r[0..2n) := a · b, both of n limbs: schoolbook, Karatsuba or Toom-3 by length, and the same
// for the products that these split into.
void MulBalanced(Limb* r, const Limb* a, const Limb* b, int n, Limb* scratch);

// One level of Karatsuba on n-limb operands, n >= 2, the three products by MulBalanced.
void MulKaratsuba(Limb* r, const Limb* a, const Limb* b, int n, Limb* scratch) {
  const int h = n - n / 2;  // the low halves are the longer ones
  const int l = n - h;
  Limb* da = scratch;
  Limb* db = da + h;
  Limb* t = db + h;
  const bool negative = AbsDiff(da, a, h, a + h, l) != AbsDiff(db, b, h, b + h, l);
  MulBalanced(t, da, db, h, t + 2 * h);
  MulBalanced(r, a, b, h, t + 2 * h);
  MulBalanced(r + 2 * h, a + h, b + h, l, t + 2 * h);
  AddMiddle(r, n, h, t, negative);
}

void MulBalanced(Limb* r, const Limb* a, const Limb* b, int n, Limb* scratch) {
  if (n < kKaratsubaMulThreshold) {
    MulBasecase(r, a, n, b, n);
  } else if (n >= kToom3MulThreshold) {
    Toom3Mul(r, a, b, n, scratch, MulBalanced);
  } else {
    MulKaratsuba(r, a, b, n, scratch);
  }
}

// r[0..2n) := a · a, as MulBalanced does products. Karatsuba's middle product is the square
// (a0 - a1)^2, never negative.
void SqrBalanced(Limb* r, const Limb* a, int n, Limb* scratch);

// One level of Karatsuba on an n-limb operand, n >= 2, the three squares by SqrBalanced.
void SqrKaratsuba(Limb* r, const Limb* a, int n, Limb* scratch) {
  const int h = n - n / 2;
  const int l = n - h;
  Limb* da = scratch;
  Limb* t = da + 2 * h;  // the layout of MulBalanced's scratch
  AbsDiff(da, a, h, a + h, l);
  SqrBalanced(t, da, h, t + 2 * h);
  SqrBalanced(r, a, h, t + 2 * h);
  SqrBalanced(r + 2 * h, a + h, l, t + 2 * h);
  AddMiddle(r, n, h, t, false);
}

void SqrBalanced(Limb* r, const Limb* a, int n, Limb* scratch) {
  if (n < kKaratsubaSqrThreshold) {
    SqrBasecase(r, a, n);
  } else if (n >= kToom3SqrThreshold) {
    Toom3Sqr(r, a, n, scratch, SqrBalanced);
  } else {
    SqrKaratsuba(r, a, n, scratch);
  }
}

// Scratch for one level of either method at the top of n limbs and what lies below it.
constexpr int TopScratch(int n) {
  return std::max(4 * (n - n / 2) + BalancedScratch(n - n / 2),
                  Toom3Scratch(n) + BalancedScratch(Toom3Piece(n) + 1));
}

}  // namespace

// Karatsuba or Toom-3 for operands above the threshold, with the longer operand cut into pieces
// as long as the shorter one; schoolbook otherwise. Where the processor has IFMA, the long
// products go by ifma::Mul.
void Mul(Limb* r, const Limb* a, int an, const Limb* b, int bn, Arena& arena) {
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
  if (MulBySchoolbook(bn)) {
    MulBasecase(r, a, an, b, bn);
    return;
  }
#if VLN_HAVE_IFMA
  if (cpu::RunsIfma() && bn >= kIfmaMulThreshold && an <= ifma::kMaxLength) {
    ifma::Mul(r, a, an, b, bn, arena);
    return;
  }
#endif
  Scratch scratch(arena);
  Limb* balanced = scratch.Take(BalancedScratch(bn));
  MulBalanced(r, a, b, bn, balanced);
  if (an == bn) return;
  // Each further piece's product overlaps the one below it in bn limbs and lies above it in the
  // rest.
  Limb* piece = scratch.Take(2 * bn);
  for (int i = bn; i < an; i += bn) {
    const int length = std::min(bn, an - i);
    if (length == bn) {
      MulBalanced(piece, a + i, b, bn, balanced);
    } else {
      Mul(piece, b, bn, a + i, length, arena);
    }
    Add1(r + i + bn, piece + bn, length, Add(r + i, r + i, piece, bn));
  }
}

namespace {

// Sqr above the schoolbook lengths, apart so that the short squares pay for none of its setup.
[[gnu::noinline]] void SqrLong(Limb* r, const Limb* a, int n, Arena& arena) {
#if VLN_HAVE_IFMA
  if (cpu::RunsIfma() && n >= kIfmaSqrThreshold && n <= ifma::kMaxLength) {
    ifma::Sqr(r, a, n, arena);
    return;
  }
#endif
  Scratch scratch(arena);
  SqrBalanced(r, a, n, scratch.Take(BalancedScratch(n)));
}

}  // namespace

void Sqr(Limb* r, const Limb* a, int n, Arena& arena) {
  assert(n >= 0 && Apart(r, 2 * n, a, n));
  if (n == 0) return;
  if (SqrBySchoolbook(n)) return SqrBasecase(r, a, n);
  SqrLong(r, a, n, arena);
}

void Mul(Nat& r, const Nat& a, const Nat& b, Arena& arena) {
  assert(r.cap >= a.len + b.len);
  Mul(r.limb, a.limb, a.len, b.limb, b.len, arena);
  r.len = a.len + b.len;
  Trim(r);
}

void Sqr(Nat& r, const Nat& a, Arena& arena) {
  assert(r.cap >= 2 * a.len);
  Sqr(r.limb, a.limb, a.len, arena);
  r.len = 2 * a.len;
  Trim(r);
}

namespace tuner_hooks {

void Mul(Method method, Limb* r, const Limb* a, const Limb* b, int n, Arena& arena) {
  assert(n >= kToom3MinLength && Apart(r, 2 * n, a, n) && Apart(r, 2 * n, b, n));
  Scratch scratch(arena);
  Limb* below = scratch.Take(TopScratch(n));
  switch (method) {
    case Method::kBasecase:
      return MulBasecase(r, a, n, b, n);
    case Method::kKaratsuba:
      return MulKaratsuba(r, a, b, n, below);
    case Method::kToom3:
      return Toom3Mul(r, a, b, n, below, MulBalanced);
  }
}

void Sqr(Method method, Limb* r, const Limb* a, int n, Arena& arena) {
  assert(n >= kToom3MinLength && Apart(r, 2 * n, a, n));
  Scratch scratch(arena);
  Limb* below = scratch.Take(TopScratch(n));
  switch (method) {
    case Method::kBasecase:
      return SqrBasecase(r, a, n);
    case Method::kKaratsuba:
      return SqrKaratsuba(r, a, n, below);
    case Method::kToom3:
      return Toom3Sqr(r, a, n, below, SqrBalanced);
  }
}

}  // namespace tuner_hooks

}  // namespace vln::nat
