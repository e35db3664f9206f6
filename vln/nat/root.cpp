// Integer n-th roots on limbs.
//
// Root runs damped Newton passes for g^n = x and tells its caller of each pass (the record
// layer writes a "." for it): g starts at
// 2^(bits of x div n) and moves by (x - g^n) div (n·g^(n-1)), at most g div 4 either way, until
// the move is 0 or 50 passes are made; the root is g, or g - 1 when x < g^n in the last pass.
// For degrees above 2 the passes alone can end off by one or more, so a silent correction then
// makes the result exactly floor(x^(1/n)).
//
// A pass needs neither g^n nor the difference x - g^n: the step and the sign follow from the
// quotient x div g^(n-1) and whether it leaves a remainder (QuotientStep), which spares the
// power g^n. Square roots switch, once the steps are short, to carrying x - g^2 from pass to pass.
//
// The arithmetic runs on limbs borrowed from the caller's arena, so radicands of up to kMaxWords
// words need no room in the work numbers. A power of an estimate longer than the
// widest radicand is known to exceed it, and the pass's step then follows from g and n alone.
#include "vln/nat/root.hpp"

#include <algorithm>
#include <bit>
#include <cassert>

#include "vln/nat/convert.hpp"
#include "vln/nat/nat.hpp"

namespace vln::nat {
namespace {

constexpr int kPasses = 50;
// A power longer than kPowerLimbs limbs is above every radicand.
constexpr int kPowerLimbs = kMaxLimbs;
// Room for a product of two numbers below B^kPowerLimbs and a limb of carry.
constexpr int kNaturalLimbs = kRootLimbs;
static_assert(kNaturalLimbs == 2 * kPowerLimbs + 1);

// A number of the root's arithmetic, on limbs borrowed for the caller's scope.
Nat MakeNatural(Scratch& scratch) {
  return scratch.Make(kNaturalLimbs);
}

// g := g + step for a positive sign, g - step otherwise: one pass's move.
void Move(Nat& g, const Nat& step, int sign) {
  if (sign > 0) {
    Add(g, g, step);
  } else {
    Sub(g, g, step);
  }
}

// r := a^e for a >= 1, e >= 1, by squaring and multiplying from the top bit of e down. Returns
// false, with r undefined, when a^e needs more than kPowerLimbs limbs. r must not be a.
bool PowerFits(Nat& r, const Nat& a, int e, Arena& arena) {
  if (a.len > kPowerLimbs) return false;
  Set(r, a);
  Scratch scratch(arena);
  Nat t = MakeNatural(scratch);
  int bit = 15;
  while (!(e >> bit & 1)) --bit;
  for (--bit; bit >= 0; --bit) {
    if (2 * r.len - 1 > kPowerLimbs) return false;  // the square has at least 2·len - 1 limbs
    Sqr(t, r, arena);
    if (t.len > kPowerLimbs) return false;
    if (e >> bit & 1) {
      if (t.len + a.len - 1 > kPowerLimbs) return false;
      Mul(r, t, a, arena);
      if (r.len > kPowerLimbs) return false;
    } else {
      Set(r, t);
    }
  }
  return true;
}

// The sign of a^n - x.
int ComparePower(const Nat& a, int n, const Nat& x, Arena& arena) {
  Scratch scratch(arena);
  Nat p = MakeNatural(scratch);
  if (!PowerFits(p, a, n, arena)) return 1;
  return Cmp(p, x);
}

// The integer Newton step from u >= 1: r := ((n - 1)·u + x div u^(n-1)) div n. It is at least
// floor(x^(1/n)) for every u, and below u whenever u is above that root.
void NewtonFloor(Nat& r, const Nat& x, int n, const Nat& u, Arena& arena) {
  Scratch scratch(arena);
  Nat quotient = MakeNatural(scratch);
  if (n == 2) {
    DivQ(quotient, x, u, arena);
  } else {
    Nat power = MakeNatural(scratch);
    if (PowerFits(power, u, n - 1, arena)) {
      DivQ(quotient, x, power, arena);
    } else {
      quotient.len = 0;
    }
  }
  Mul1(r, u, static_cast<Limb>(n - 1));
  Add(r, r, quotient);
  DivRem1(r, r, static_cast<Limb>(n));
}

// What the passes leave known about their root r.
struct Bounds {
  bool low = false;   // r^n <= x
  bool high = false;  // (r + 1)^n > x
};

// r := floor(x^(1/n)) from an estimate r >= 1. An estimate one off is settled by one or two
// powers; otherwise Newton steps walk down from above the root, with a bisection step whenever a
// Newton step closes less than half of what is left between the bounds.
void ExactRoot(Nat& r, const Nat& x, int n, Bounds known, Arena& arena) {
  Scratch scratch(arena);
  Nat low = MakeNatural(scratch);
  Nat high = MakeNatural(scratch);
  if (known.low || ComparePower(r, n, x, arena) <= 0) {
    if (known.high) return;
    Set(low, r);
    Add1(low, low, 1);
    if (ComparePower(low, n, x, arena) > 0) return;
    NewtonFloor(high, x, n, low, arena);
  } else {
    Set(high, r);
    Sub1(high, high, 1);  // r >= 2 here, since 1^n <= x
    if (ComparePower(high, n, x, arena) <= 0) {
      Set(r, high);
      return;
    }
    SetLimb(low, 1);
  }
  // low <= root <= high.
  Nat next = MakeNatural(scratch);
  Nat gap = MakeNatural(scratch);
  Nat narrowed = MakeNatural(scratch);
  while (Cmp(low, high) < 0) {
    NewtonFloor(next, x, n, high, arena);
    if (Cmp(next, high) >= 0) break;  // high is the root
    Sub(gap, high, low);
    Set(high, next);
    Sub(narrowed, high, low);
    Mul1(narrowed, narrowed, 2);
    if (Cmp(narrowed, gap) > 0) {
      // middle := (low + high + 1) div 2, above low and at most high.
      Nat& middle = next;
      Add(middle, low, high);
      Add1(middle, middle, 1);
      DivRem1(middle, middle, 2);
      if (ComparePower(middle, n, x, arena) <= 0) {
        Set(low, middle);
      } else {
        Set(high, middle);
        Sub1(high, high, 1);
      }
    }
  }
  Set(r, high);
}

// q := x div g for g >= 1; returns whether x mod g is nonzero. A g of one limb or a power of two
// leaves the remainder at hand; otherwise the quotient alone is found, and the low limbs of x and
// q·g, which agree whenever the remainder is zero, nearly always show that it is not, so that the
// product q·g, in product, is made only when they agree. q and product must not be x or g.
bool DivFloorInexact(Nat& q, Nat& product, const Nat& x, const Nat& g, Arena& arena) {
  assert(g.len > 0);
  if (Cmp(x, g) < 0) {
    q.len = 0;
    return x.len != 0;
  }
  if (g.len == 1) return DivRem1(q, x, g.limb[0]) != 0;
  const int shift = kLimbBits * (g.len - 1) + std::countr_zero(g.limb[g.len - 1]);
  if (std::has_single_bit(g.limb[g.len - 1]) &&
      std::all_of(g.limb, g.limb + g.len - 1, [](Limb l) { return l == 0; })) {
    const int limbs = shift / kLimbBits;
    const unsigned bits = static_cast<unsigned>(shift % kLimbBits);
    q.len = x.len - limbs;
    Limb below = 0;
    if (bits == 0) {
      std::copy_n(x.limb + limbs, q.len, q.limb);
    } else {
      below = ShiftRight(q.limb, x.limb + limbs, q.len, bits);
    }
    Trim(q);
    return below != 0 || std::any_of(x.limb, x.limb + limbs, [](Limb l) { return l != 0; });
  }
  DivQ(q, x, g, arena);
  if (x.limb[0] != q.limb[0] * g.limb[0]) return true;
  Mul(product, q, g, arena);
  return Cmp(product, x) != 0;
}

// A pass's step from Q = x div p, p = g^(n-1), with no power g^n: x >= g^n exactly when
// Q >= g, and then (x - g^n) div (n·p) = (Q - g) div n, as x/p - g lies in [Q - g, Q - g + 1).
// Otherwise (g^n - x) div (n·p) = (g - Q - [x mod p > 0]) div n, since g - x/p lies in
// (g - Q - 1, g - Q], and equals g - Q only when p divides x. Returns the sign of x - g^n, +1
// when they are equal; step is undamped. quotient and product are room for the division.
int QuotientStep(Nat& step, Nat& quotient, Nat& product, const Nat& x, int n, const Nat& power,
                 const Nat& g, Arena& arena) {
  const bool inexact = DivFloorInexact(quotient, product, x, power, arena);
  int sign = 1;
  if (Cmp(quotient, g) >= 0) {
    Sub(step, quotient, g);
  } else {
    sign = -1;
    Sub(step, g, quotient);
    if (inexact) Sub1(step, step, 1);
  }
  if (n == 2) {  // the square root's passes: a shift
    ShiftRight(step, step, 1);
  } else {
    DivRem1(step, step, static_cast<Limb>(n));
  }
  return sign;
}

// One pass's move of the estimate g >= 2: step := |x - g^n| div (n·g^(n-1)), damped to at most
// g div 4. Returns the sign of x - g^n, +1 when they are equal.
int PassStep(Nat& step, const Nat& x, int n, const Nat& g, Arena& arena) {
  Scratch scratch(arena);
  Nat limit = MakeNatural(scratch);
  ShiftRight(limit, g, 2);

  Nat power = MakeNatural(scratch);  // g^(n-1)
  int sign;
  if (!PowerFits(power, g, n - 1, arena)) {
    // g^(n-1) > x, so (g^n - x) div (n·g^(n-1)) = floor(g/n - ε) with 0 < ε < 1/n:
    // (g - 1) div n.
    sign = -1;
    Nat& less = power;
    Set(less, g);
    Sub1(less, less, 1);
    DivRem1(step, less, static_cast<Limb>(n));
  } else {
    Nat quotient = MakeNatural(scratch);
    Nat product = MakeNatural(scratch);
    sign = QuotientStep(step, quotient, product, x, n, power, g, arena);
  }
  if (Cmp(step, limit) >= 0) Set(step, limit);
  return sign;
}

// The first estimate's exponent: bits div n in the unit's 16-bit arithmetic, at least 1.
int FirstExponent(int bits, int n) {
  const int a = bits / n;
  return a == 0 ? 1 : a;
}

// How the passes ended: the sign of x - g^n in the last one (+1 when equal), and whether it
// left g where it was.
struct PassEnd {
  int sign = 1;
  bool settled = false;
};

// difference := |x - g^2|; returns the sign of x - g^2, +1 when they are equal.
int SquareDifference(Nat& difference, const Nat& x, const Nat& g, Arena& arena) {
  Sqr(difference, g, arena);
  if (Cmp(x, difference) >= 0) {
    Sub(difference, x, difference);
    return 1;
  }
  Sub(difference, difference, x);
  return -1;
}

// Whether a pass that made the undamped step s from g leaves the next step short against g.
// Newton's error goes from e to about e^2/2g, so the next step has some 2·bits(s) - bits(g) bits.
// Carrying x - g^2 divides a number of bits(g) + bits(s) bits by 2g and squares s, where dividing
// x by g takes a quotient as long as g: it is the cheaper one while s has below 3/4 of g's bits.
bool NextStepShort(const Nat& s, const Nat& g) {
  const int g_bits = BitLength(g);
  return 4 * (2 * BitLength(s) - g_bits) < 3 * g_bits;
}

// The passes for n = 2 from g = 2^a, pass() called at the start of each, in two phases. While the
// steps are long, a pass divides x by g alone (QuotientStep), which costs about as much as the
// division of x - g^2 by 2g and saves the square of g. Once they are short, each pass carries x -
// g^2 over to the next one: with the step s and the remainder r of |x - g^2| by 2g, an undamped
// step makes x - (g + s)^2 = r - s^2, or x - (g - s)^2 = -(r + s^2) when g^2 > x, so a pass divides
// a number shorter than x and squares only s.
PassEnd SquarePasses(Nat& g, const Nat& x, int a, PassStart pass, Arena& arena) {
  Scratch scratch(arena);
  Nat difference = MakeNatural(scratch);  // |x - g^2| once the steps are short; x div g before
  Nat divisor = MakeNatural(scratch);     // 2g, then s^2
  Nat remainder = MakeNatural(scratch);
  Nat step = MakeNatural(scratch);
  Nat limit = MakeNatural(scratch);
  SetPowerOfTwo(g, a);
  PassEnd end;
  bool carried = false;  // whether difference holds |x - g^2|, with its sign in end.sign
  for (int made = 1; made <= kPasses; ++made) {
    pass();
    ShiftRight(limit, g, 2);
    if (!carried) {
      end.sign = QuotientStep(step, difference, remainder, x, 2, g, g, arena);
    } else if (limit.len != 0) {  // step := |x - g^2| div 2g, with its remainder
      const Limb carry = ShiftLeft(divisor.limb, g.limb, g.len, 1);
      divisor.len = g.len;
      if (carry != 0) divisor.limb[divisor.len++] = carry;
      DivRem(step, remainder, difference, divisor, arena);
    }
    if (limit.len == 0) {  // every step is damped to 0
      end.settled = true;
      break;
    }
    const bool damped = Cmp(step, limit) >= 0;
    const bool next_short = !carried && !damped && NextStepShort(step, g);
    if (damped) Set(step, limit);
    if (step.len == 0) {
      end.settled = true;
      break;
    }
    Move(g, step, end.sign);
    if (made == kPasses) break;
    if (!carried) {
      if (next_short) {
        end.sign = SquareDifference(difference, x, g, arena);
        carried = true;
      }
      continue;
    }
    if (damped) {
      end.sign = SquareDifference(difference, x, g, arena);
      continue;
    }
    Nat& square = divisor;
    Sqr(square, step, arena);
    if (end.sign < 0) {
      Add(difference, remainder, square);
    } else if (Cmp(remainder, square) >= 0) {
      Sub(difference, remainder, square);
    } else {
      Sub(difference, square, remainder);
      end.sign = -1;
    }
  }
  return end;
}

// The passes for any degree, each from g alone, pass() called at the start of each, from
// g = 2^a.
PassEnd AnyPasses(Nat& g, const Nat& x, int n, int a, PassStart pass, Arena& arena) {
  SetPowerOfTwo(g, a);
  PassEnd end;
  Scratch scratch(arena);
  Nat step = MakeNatural(scratch);
  for (int made = 1; made <= kPasses && !end.settled; ++made) {
    pass();
    end.sign = PassStep(step, x, n, g, arena);
    end.settled = step.len == 0;
    Move(g, step, end.sign);
  }
  return end;
}

// The passes on x >= 1 of the given bit length, pass() called at the start of each; leaves their
// root in g and returns what the last pass showed about it.
Bounds Passes(Nat& g, const Nat& x, int n, int bits, PassStart pass, Arena& arena) {
  const int a = FirstExponent(bits, n);
  const auto [sign, settled] =
      n == 2 ? SquarePasses(g, x, a, pass, arena) : AnyPasses(g, x, n, a, pass, arena);
  Bounds known;
  if (settled) {
    // Either g^n <= x, or g^n > x and the root is g - 1. When g >= 4 the step was not damped
    // to 0, so |x - g^n| < n·g^(n-1) <= (g + 1)^n - g^n: x < (g + 1)^n. For n = 2 also
    // g^2 - x < 2g, so x >= (g - 1)^2.
    const bool undamped = g.len > 1 || g.limb[0] >= 4;
    known.low = sign > 0 || (undamped && n == 2);
    known.high = sign < 0 || undamped;
  }
  if (sign < 0) Sub1(g, g, 1);
  return known;
}

// Whether r = floor(x^(1/n)): r^n <= x < (r + 1)^n.
[[maybe_unused]] bool IsRoot(const Nat& r, int n, const Nat& x, Arena& arena) {
  if (ComparePower(r, n, x, arena) > 0) return false;
  Scratch scratch(arena);
  Nat above = MakeNatural(scratch);
  Add1(above, r, 1);
  return ComparePower(above, n, x, arena) > 0;
}

}  // namespace

int RootStartExponent(int bits, int n) {
  return FirstExponent(bits, n);
}

void Root(Nat& r, const Nat& x, int n, PassStart pass, Arena& arena) {
  assert(x.len > 0 && n >= 2 && r.cap >= kRootLimbs);
  const Bounds known =
      Passes(r, x, n, BitLength(x), pass, arena);  // at least 1: estimates stay above 1
  ExactRoot(r, x, n, known, arena);
  assert(IsRoot(r, n, x, arena));
}

}  // namespace vln::nat
