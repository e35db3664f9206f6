// Toom-3 (Toom and Cook's method with three pieces).
//
// Cut each n-limb operand into three pieces of k = ceil(n/3) limbs, the top one of s = n - 2k
// limbs (1 <= s <= k), and read the pieces as the coefficients of a polynomial in x = B^k:
//
//   a(x) = a2·x² + a1·x + a0,   b(x) = b2·x² + b1·x + b0,
//
// so that a = a(B^k) and b = b(B^k). Their product is a polynomial of degree four,
//
//   c(x) = a(x)·b(x) = c4·x⁴ + c3·x³ + c2·x² + c1·x + c0,
//
// and a·b = c(B^k): once the five coefficients are known, the product is their sum with each
// shifted by its multiple of k limbs. Five values of c fix its five coefficients, and each value
// is one product of two values of a and b, about a third as long as the operands. The points are
// 0, 1, -1, 2 and infinity (where a polynomial's "value" is its top coefficient):
//
//   v0   = a(0)·b(0)     = a0·b0                  = c0
//   v1   = a(1)·b(1)                              = c0 + c1 + c2 + c3 + c4
//   v-1  = a(-1)·b(-1)                            = c0 - c1 + c2 - c3 + c4
//   v2   = a(2)·b(2)                              = c0 + 2·c1 + 4·c2 + 8·c3 + 16·c4
//   vinf = a2·b2                                  = c4
//
// The values of a are a(1) = a0 + a1 + a2 (below 3·B^k), a(-1) = a0 - a1 + a2 (above -B^k, below
// 2·B^k) and a(2) = a0 + 2·a1 + 4·a2 (below 7·B^k): k limbs and a top limb of at most 6. a(-1) is
// the only one that can be negative, so it is kept as a magnitude and a sign, and the sign of
// v-1 is the product of the two signs.
//
// Interpolation solves the five equations for c0..c4. c0 = v0 and c4 = vinf are given; the
// rest follow from a sequence of steps each of which keeps a value that is a sum of coefficients
// with nonnegative factors, so that no step leaves a negative number:
//
//   1. v2  := (v2 - v-1) / 3     = (3·c1 + 3·c2 + 9·c3 + 15·c4) / 3  = c1 + c2 + 3·c3 + 5·c4
//   2. v-1 := (v1 - v-1) / 2     = (2·c1 + 2·c3) / 2                 = c1 + c3
//   3. v1  := v1 - v0                                                = c1 + c2 + c3 + c4
//   4. v2  := (v2 - v1) / 2      = (2·c3 + 4·c4) / 2                 = c3 + 2·c4
//   5. v1  := v1 - v-1 - vinf                                        = c2
//   6. v2  := v2 - 2·vinf                                            = c3
//   7. v-1 := v-1 - v2                                               = c1
//
// The divisions are exact: by 2 a shift, by 3 a multiplication of each limb by the inverse of 3
// modulo B (DivExact3). Every coefficient is below 3·B^2k (c2 = a0·b2 + a1·b1 + a2·b0 is the
// largest), and so is every intermediate value above: 2k + 1 limbs hold each of them.
//
// The product c(B^k) then goes together in r: c0 in limbs [0, 2k) and c4 in [4k, 2n) are where
// the products v0 and vinf were written to begin with, c2 goes into the gap [2k, 4k) with its top
// limb added above, and c1 and c3 are added in at limbs k and 3k.
//
// Squaring is the same with b = a: one evaluation, the five products are squares, and v-1 is a
// square, never negative.
#include "vln/nat/toom.hpp"

#include <algorithm>
#include <cassert>

namespace vln::nat {
namespace {

// r[0..n) := a / 3 for a multiple a of 3; r may be a. From the bottom limb up, each quotient
// limb is the dividend's limb, less what the limbs below still owe, times the inverse of 3
// modulo B = 2^kLimbBits. Three times that quotient limb is the limb plus a multiple (0, 1 or 2)
// of B, which the next limb owes, and one more when the subtraction itself wrapped.
void DivExact3(Limb* r, const Limb* a, int n) {
  constexpr Limb kInverse3 = ~Limb{0} / 3 * 2 + 1;  // 0xAA...AB: 3 · kInverse3 = 2B + 1
  constexpr Limb kThird = ~Limb{0} / 3;             // 3·q >= B for q > kThird
  constexpr Limb kTwoThirds = 2 * kThird;           // 3·q >= 2B for q > kTwoThirds
  Limb owed = 0;
  for (int i = 0; i < n; ++i) {
    const Limb limb = a[i];
    const Limb q = (limb - owed) * kInverse3;
    const Limb wrapped = limb < owed;
    r[i] = q;
    owed = static_cast<Limb>(q > kThird) + static_cast<Limb>(q > kTwoThirds) + wrapped;
  }
  assert(owed == 0);
}

// The pieces of an n-limb operand: a0 and a1 of k limbs, a2 of s.
struct Pieces {
  const Limb* a0;
  const Limb* a1;
  const Limb* a2;
};

Pieces Split(const Limb* a, int k) {
  return {a, a + k, a + 2 * k};
}

// e1[0..k] := a(1) = a0 + a1 + a2 and em1[0..k] := |a(-1)| = |a0 - a1 + a2|; returns whether
// a(-1) is negative. a0 + a2 goes first into em1, and both values come from it.
bool EvaluateAtOnes(Limb* e1, Limb* em1, const Limb* a, int k, int s) {
  const Pieces p = Split(a, k);
  em1[k] = Add1(em1 + s, p.a0 + s, k - s, Add(em1, p.a0, p.a2, s));
  e1[k] = em1[k] + Add(e1, em1, p.a1, k);
  if (em1[k] == 0 && Compare(em1, p.a1, k) < 0) {
    Sub(em1, p.a1, em1, k);
    return true;
  }
  em1[k] -= Sub(em1, em1, p.a1, k);
  return false;
}

// e[0..k] := a(2) = a0 + 2·a1 + 4·a2 from e = a(1), as 2·(a(1) + a2) - a0.
void EvaluateAtTwo(Limb* e, const Limb* a, int k, int s) {
  const Pieces p = Split(a, k);
  e[k] += Add(e, e, k, p.a2, s);
  e[k] = (e[k] << 1) | ShiftLeft(e, e, k, 1);
  e[k] -= Sub(e, e, p.a0, k);
}

// The split of n-limb operands and the three products at 1, -1 and 2, each of 2k + 2 limbs at
// the start of the scratch, with the rest of it after them.
struct Values {
  int k;  // the length of the low and middle pieces
  int s;  // the length of the top piece
  Limb* v1;
  Limb* vm1;
  Limb* v2;
  Limb* rest;
};

Values Layout(int n, Limb* scratch) {
  assert(n >= kToom3MinLength);
  const int k = Toom3Piece(n);
  const int s = n - 2 * k;
  assert(0 < s && s <= k && 4 * k + 4 <= 2 * n);  // the evaluations at 1 and -1 fit in r
  Limb* v1 = scratch;
  Limb* vm1 = v1 + 2 * k + 2;
  Limb* v2 = vm1 + 2 * k + 2;
  return {k, s, v1, vm1, v2, v2 + 2 * k + 2};
}

// The interpolation and recombination of the essay above: r[0..2n) := the product, given
// v0 in r[0..2k), vinf in r[4k..2n) and the 2k + 1 low limbs of v1, |v-1| (negative as
// vm1_negative says) and v2, which it overwrites.
void Interpolate(Limb* r, const Values& v, bool vm1_negative) {
  const int k = v.k;
  const int s = v.s;
  Limb* v1 = v.v1;
  Limb* vm1 = v.vm1;
  Limb* v2 = v.v2;
  const int m = 2 * k + 1;
  const Limb* v0 = r;
  const Limb* vinf = r + 4 * k;
  const int top = 2 * k + 2 * s;  // limbs of r from limb 2k up

  // 1. v2 := (v2 - v-1) / 3 and 2. v-1 := (v1 - v-1) / 2.
  if (vm1_negative) {
    Add(v2, v2, vm1, m);
    Add(vm1, v1, vm1, m);
  } else {
    Sub(v2, v2, vm1, m);
    Sub(vm1, v1, vm1, m);
  }
  DivExact3(v2, v2, m);
  ShiftRight(vm1, vm1, m, 1);
  // 3. v1 := v1 - v0.
  Sub(v1, v1, m, v0, 2 * k);
  // 4. v2 := (v2 - v1) / 2.
  Sub(v2, v2, v1, m);
  ShiftRight(v2, v2, m, 1);
  // 5. v1 := v1 - v-1 - vinf.
  Sub(v1, v1, vm1, m);
  Sub(v1, v1, m, vinf, 2 * s);
  // 6. v2 := v2 - 2·vinf.
  Sub(v2, v2, m, vinf, 2 * s);
  Sub(v2, v2, m, vinf, 2 * s);
  // 7. v-1 := v-1 - v2.
  Sub(vm1, vm1, v2, m);

  // c2 into the gap, c1 and c3 added in. c3 = a1·b2 + a2·b1 < 2·B^(k+s) has at most k + s + 1
  // limbs, which end within r as s >= 1.
  std::copy_n(v1, 2 * k, r + 2 * k);
  [[maybe_unused]] Limb carry = Add1(r + 4 * k, r + 4 * k, 2 * s, v1[2 * k]);
  assert(carry == 0);
  carry = Add(r + k, r + k, k + top, vm1, m);
  assert(carry == 0);
  const int c3 = std::min(m, top - k);
  assert(Normalized(v2, m) <= c3);
  carry = Add(r + 3 * k, r + 3 * k, top - k, v2, c3);
  assert(carry == 0);
}

}  // namespace

// The evaluations of both operands at 1 and -1 go into r, which the products v0 and vinf
// overwrite only at the end: a(1) and b(1) in r[0..2k+2), |a(-1)| and |b(-1)| in r[2k+2..4k+4).
// a(2) and b(2) take the place of a(1) and b(1) once v1 is formed.
void Toom3Mul(Limb* r, const Limb* a, const Limb* b, int n, Limb* scratch, BalancedMul mul) {
  const Values v = Layout(n, scratch);
  const int k = v.k;
  Limb* ea = r;
  Limb* eb = ea + k + 1;
  Limb* eam1 = eb + k + 1;
  Limb* ebm1 = eam1 + k + 1;

  const bool vm1_negative =
      EvaluateAtOnes(ea, eam1, a, k, v.s) != EvaluateAtOnes(eb, ebm1, b, k, v.s);
  mul(v.v1, ea, eb, k + 1, v.rest);
  mul(v.vm1, eam1, ebm1, k + 1, v.rest);
  EvaluateAtTwo(ea, a, k, v.s);
  EvaluateAtTwo(eb, b, k, v.s);
  mul(v.v2, ea, eb, k + 1, v.rest);
  mul(r, a, b, k, v.rest);                            // v0
  mul(r + 4 * k, a + 2 * k, b + 2 * k, v.s, v.rest);  // vinf
  Interpolate(r, v, vm1_negative);
}

// As Toom3Mul, with a(1) in r[0..k+1) and |a(-1)| in r[k+1..2k+2).
void Toom3Sqr(Limb* r, const Limb* a, int n, Limb* scratch, BalancedSqr sqr) {
  const Values v = Layout(n, scratch);
  const int k = v.k;
  Limb* e = r;
  Limb* em1 = e + k + 1;

  EvaluateAtOnes(e, em1, a, k, v.s);
  sqr(v.v1, e, k + 1, v.rest);
  sqr(v.vm1, em1, k + 1, v.rest);
  EvaluateAtTwo(e, a, k, v.s);
  sqr(v.v2, e, k + 1, v.rest);
  sqr(r, a, k, v.rest);                    // v0
  sqr(r + 4 * k, a + 2 * k, v.s, v.rest);  // vinf
  Interpolate(r, v, false);
}

}  // namespace vln::nat
