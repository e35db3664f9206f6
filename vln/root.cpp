// Integer n-th roots.
//
// Root runs damped Newton passes for g^n = x and writes one "." per pass: g starts at
// 2^(bits of x div n) and moves by (x - g^n) div (n·g^(n-1)), at most g div 4 either way, until
// the move is 0 or 50 passes are made; the root is g, or g - 1 when x < g^n in the last pass.
// For degrees above 2 the passes alone can end off by one or more, so a silent correction then
// makes the result exactly floor(x^(1/n)).
//
// A pass needs neither g^n nor the difference x - g^n: the step and the sign follow from the
// quotient x div g^(n-1) and whether it leaves a remainder (QuotientStep), which spares the
// power g^n. Square roots switch, once the steps are short, to carrying x - g^2 from pass to pass.
//
// The arithmetic runs on 64-bit limbs borrowed from the unit's scratch arena, so radicands of up
// to kMaxCapacity words need no room in the work numbers. A power of an estimate longer than the
// widest radicand is known to exceed it, and the pass's step then follows from g and n alone.
#include <algorithm>
#include <bit>

#include "platform/platform.hpp"
#include "vln/internal.hpp"
#include "vln/nat/nat.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

using nat::Limb;
using nat::Nat;

constexpr int kPasses = 50;
// A power longer than kPowerLimbs limbs is above every radicand.
constexpr int kPowerLimbs = nat::kMaxLimbs;
// Room for a product of two numbers below 2^(64·kPowerLimbs) and a limb of carry.
constexpr int kNaturalLimbs = 2 * kPowerLimbs + 1;

// A number of the root's arithmetic, on limbs borrowed for the caller's scope.
Nat MakeNatural(nat::Scratch& scratch) {
  return scratch.Make(kNaturalLimbs);
}

// r := a + b. r may be a.
void AddTo(Nat& r, const Nat& a, const Nat& b) {
  const Nat& longer = a.len >= b.len ? a : b;
  const Nat& shorter = a.len >= b.len ? b : a;
  Limb carry = nat::Add(r.limb, longer.limb, shorter.limb, shorter.len);
  carry =
      nat::Add1(r.limb + shorter.len, longer.limb + shorter.len, longer.len - shorter.len, carry);
  r.len = longer.len;
  if (carry != 0) r.limb[r.len++] = carry;
}

// r := a - b for a >= b. r may be a.
void SubFrom(Nat& r, const Nat& a, const Nat& b) {
  assert(nat::Cmp(a, b) >= 0);
  const Limb borrow = nat::Sub(r.limb, a.limb, b.limb, b.len);
  nat::Sub1(r.limb + b.len, a.limb + b.len, a.len - b.len, borrow);
  r.len = a.len;
  nat::Trim(r);
}

// g := g + step for a positive sign, g - step otherwise: one pass's move.
void Move(Nat& g, const Nat& step, int sign) {
  if (sign > 0) {
    AddTo(g, g, step);
  } else {
    SubFrom(g, g, step);
  }
}

// a := a + 1 or a - 1 (a >= 1).
void Increment(Nat& a) {
  const Limb carry = nat::Add1(a.limb, a.limb, a.len, 1);
  if (carry != 0) a.limb[a.len++] = carry;
}
void Decrement(Nat& a) {
  assert(a.len > 0);
  nat::Sub1(a.limb, a.limb, a.len, 1);
  nat::Trim(a);
}

// r := a · m for a small factor m. r may be a.
void MulSmall(Nat& r, const Nat& a, Limb m) {
  const Limb top = nat::Mul1(r.limb, a.limb, a.len, m);
  r.len = a.len;
  if (top != 0) r.limb[r.len++] = top;
  nat::Trim(r);
}

// r := a div m for a small divisor m > 0. r may be a.
Limb DivSmall(Nat& r, const Nat& a, Limb m) {
  const Limb rem = nat::DivRem1(r.limb, a.limb, a.len, m);
  r.len = a.len;
  nat::Trim(r);
  return rem;
}

// r := a div d for d > 0. r must not be a or d.
void DivFloor(Nat& r, const Nat& a, const Nat& d) {
  assert(d.len > 0 && &r != &a && &r != &d);
  if (nat::Cmp(a, d) < 0) {
    r.len = 0;
  } else if (d.len == 1) {
    DivSmall(r, a, d.limb[0]);
  } else {
    nat::DivQ(r.limb, a.limb, a.len, d.limb, d.len);
    r.len = a.len - d.len + 1;
    nat::Trim(r);
  }
}

// q := a div d and rem := a mod d for d > 0. q and rem must not be a or d, nor each other.
void DivRemFloor(Nat& q, Nat& rem, const Nat& a, const Nat& d) {
  assert(d.len > 0 && &q != &a && &q != &d && &rem != &a && &rem != &d && &q != &rem);
  if (nat::Cmp(a, d) < 0) {
    q.len = 0;
    nat::Set(rem, a);
  } else if (d.len == 1) {
    nat::SetLimb(rem, DivSmall(q, a, d.limb[0]));
  } else {
    nat::DivRem(q.limb, rem.limb, a.limb, a.len, d.limb, d.len);
    q.len = a.len - d.len + 1;
    nat::Trim(q);
    rem.len = d.len;
    nat::Trim(rem);
  }
}

// r := 2^e.
void SetPowerOfTwo(Nat& r, int e) {
  r.len = e / nat::kLimbBits + 1;
  std::fill_n(r.limb, r.len, 0);
  r.limb[r.len - 1] = Limb{1} << (e % nat::kLimbBits);
}

// r := a^e for a >= 1, e >= 1, by squaring and multiplying from the top bit of e down. Returns
// false, with r undefined, when a^e needs more than kPowerLimbs limbs. r must not be a.
bool PowerFits(Nat& r, const Nat& a, int e) {
  if (a.len > kPowerLimbs) return false;
  nat::Set(r, a);
  nat::Scratch scratch;
  Nat t = MakeNatural(scratch);
  int bit = 15;
  while (!(e >> bit & 1)) --bit;
  for (--bit; bit >= 0; --bit) {
    if (2 * r.len - 1 > kPowerLimbs) return false;  // the square has at least 2·len - 1 limbs
    nat::Sqr(t, r);
    if (t.len > kPowerLimbs) return false;
    if (e >> bit & 1) {
      if (t.len + a.len - 1 > kPowerLimbs) return false;
      nat::Mul(r, t, a);
      if (r.len > kPowerLimbs) return false;
    } else {
      nat::Set(r, t);
    }
  }
  return true;
}

// The sign of a^n - x.
int ComparePower(const Nat& a, int n, const Nat& x) {
  nat::Scratch scratch;
  Nat p = MakeNatural(scratch);
  if (!PowerFits(p, a, n)) return 1;
  return nat::Cmp(p, x);
}

// The integer Newton step from u >= 1: r := ((n - 1)·u + x div u^(n-1)) div n. It is at least
// floor(x^(1/n)) for every u, and below u whenever u is above that root.
void NewtonFloor(Nat& r, const Nat& x, int n, const Nat& u) {
  nat::Scratch scratch;
  Nat quotient = MakeNatural(scratch);
  if (n == 2) {
    DivFloor(quotient, x, u);
  } else {
    Nat power = MakeNatural(scratch);
    if (PowerFits(power, u, n - 1)) {
      DivFloor(quotient, x, power);
    } else {
      quotient.len = 0;
    }
  }
  MulSmall(r, u, static_cast<Limb>(n - 1));
  AddTo(r, r, quotient);
  DivSmall(r, r, static_cast<Limb>(n));
}

// What the passes leave known about their root r.
struct Bounds {
  bool low = false;   // r^n <= x
  bool high = false;  // (r + 1)^n > x
};

// r := floor(x^(1/n)) from an estimate r >= 1. An estimate one off is settled by one or two
// powers; otherwise Newton steps walk down from above the root, with a bisection step whenever a
// Newton step closes less than half of what is left between the bounds.
void ExactRoot(Nat& r, const Nat& x, int n, Bounds known) {
  nat::Scratch scratch;
  Nat low = MakeNatural(scratch);
  Nat high = MakeNatural(scratch);
  if (known.low || ComparePower(r, n, x) <= 0) {
    if (known.high) return;
    nat::Set(low, r);
    Increment(low);
    if (ComparePower(low, n, x) > 0) return;
    NewtonFloor(high, x, n, low);
  } else {
    nat::Set(high, r);
    Decrement(high);  // r >= 2 here, since 1^n <= x
    if (ComparePower(high, n, x) <= 0) {
      nat::Set(r, high);
      return;
    }
    nat::SetLimb(low, 1);
  }
  // low <= root <= high.
  Nat next = MakeNatural(scratch);
  Nat gap = MakeNatural(scratch);
  Nat narrowed = MakeNatural(scratch);
  while (nat::Cmp(low, high) < 0) {
    NewtonFloor(next, x, n, high);
    if (nat::Cmp(next, high) >= 0) break;  // high is the root
    SubFrom(gap, high, low);
    nat::Set(high, next);
    SubFrom(narrowed, high, low);
    MulSmall(narrowed, narrowed, 2);
    if (nat::Cmp(narrowed, gap) > 0) {
      // middle := (low + high + 1) div 2, above low and at most high.
      Nat& middle = next;
      AddTo(middle, low, high);
      Increment(middle);
      DivSmall(middle, middle, 2);
      if (ComparePower(middle, n, x) <= 0) {
        nat::Set(low, middle);
      } else {
        nat::Set(high, middle);
        Decrement(high);
      }
    }
  }
  nat::Set(r, high);
}

// q := x div g for g >= 1; returns whether x mod g is nonzero. A g of one limb or a power of two
// leaves the remainder at hand; otherwise the quotient alone is found, and the low limbs of x and
// q·g, which agree whenever the remainder is zero, nearly always show that it is not, so that the
// product q·g, in product, is made only when they agree. q and product must not be x or g.
bool DivFloorInexact(Nat& q, Nat& product, const Nat& x, const Nat& g) {
  assert(g.len > 0);
  if (nat::Cmp(x, g) < 0) {
    q.len = 0;
    return x.len != 0;
  }
  if (g.len == 1) return DivSmall(q, x, g.limb[0]) != 0;
  const int shift = nat::kLimbBits * (g.len - 1) + std::countr_zero(g.limb[g.len - 1]);
  if (std::has_single_bit(g.limb[g.len - 1]) &&
      std::all_of(g.limb, g.limb + g.len - 1, [](Limb l) { return l == 0; })) {
    const int limbs = shift / nat::kLimbBits;
    const unsigned bits = static_cast<unsigned>(shift % nat::kLimbBits);
    q.len = x.len - limbs;
    Limb below = 0;
    if (bits == 0) {
      std::copy_n(x.limb + limbs, q.len, q.limb);
    } else {
      below = nat::ShiftRight(q.limb, x.limb + limbs, q.len, bits);
    }
    nat::Trim(q);
    return below != 0 || std::any_of(x.limb, x.limb + limbs, [](Limb l) { return l != 0; });
  }
  DivFloor(q, x, g);
  if (x.limb[0] != q.limb[0] * g.limb[0]) return true;
  nat::Mul(product, q, g);
  return nat::Cmp(product, x) != 0;
}

// A pass's step from Q = x div p, p = g^(n-1), with no power g^n: x >= g^n exactly when
// Q >= g, and then (x - g^n) div (n·p) = (Q - g) div n, as x/p - g lies in [Q - g, Q - g + 1).
// Otherwise (g^n - x) div (n·p) = (g - Q - [x mod p > 0]) div n, since g - x/p lies in
// (g - Q - 1, g - Q], and equals g - Q only when p divides x. Returns the sign of x - g^n, +1
// when they are equal; step is undamped. quotient and product are room for the division.
int QuotientStep(Nat& step, Nat& quotient, Nat& product, const Nat& x, int n, const Nat& power,
                 const Nat& g) {
  const bool inexact = DivFloorInexact(quotient, product, x, power);
  int sign = 1;
  if (nat::Cmp(quotient, g) >= 0) {
    SubFrom(step, quotient, g);
  } else {
    sign = -1;
    SubFrom(step, g, quotient);
    if (inexact) Decrement(step);
  }
  if (n == 2) {  // the square root's passes: a shift
    if (step.len != 0) nat::ShiftRight(step.limb, step.limb, step.len, 1);
    nat::Trim(step);
  } else {
    DivSmall(step, step, static_cast<Limb>(n));
  }
  return sign;
}

// One pass's move of the estimate g >= 2: step := |x - g^n| div (n·g^(n-1)), damped to at most
// g div 4. Returns the sign of x - g^n, +1 when they are equal.
int PassStep(Nat& step, const Nat& x, int n, const Nat& g) {
  nat::Scratch scratch;
  Nat limit = MakeNatural(scratch);
  nat::ShiftRight(limit.limb, g.limb, g.len, 2);
  limit.len = g.len;
  nat::Trim(limit);

  Nat power = MakeNatural(scratch);  // g^(n-1)
  int sign;
  if (!PowerFits(power, g, n - 1)) {
    // g^(n-1) > x, so (g^n - x) div (n·g^(n-1)) = floor(g/n - ε) with 0 < ε < 1/n:
    // (g - 1) div n.
    sign = -1;
    Nat& less = power;
    nat::Set(less, g);
    Decrement(less);
    DivSmall(step, less, static_cast<Limb>(n));
  } else {
    Nat quotient = MakeNatural(scratch);
    Nat product = MakeNatural(scratch);
    sign = QuotientStep(step, quotient, product, x, n, power, g);
  }
  if (nat::Cmp(step, limit) >= 0) nat::Set(step, limit);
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
int SquareDifference(Nat& difference, const Nat& x, const Nat& g) {
  nat::Sqr(difference, g);
  if (nat::Cmp(x, difference) >= 0) {
    SubFrom(difference, x, difference);
    return 1;
  }
  SubFrom(difference, difference, x);
  return -1;
}

// Whether a pass that made the undamped step s from g leaves the next step short against g.
// Newton's error goes from e to about e^2/2g, so the next step has some 2·bits(s) - bits(g) bits.
bool NextStepShort(const Nat& s, const Nat& g) {
  const int g_bits = nat::kLimbBits * g.len;
  return 2 * (2 * nat::kLimbBits * s.len - g_bits) < g_bits;
}

// The passes for n = 2 from g = 2^a, one dot each, in two phases. While the steps are long, a
// pass divides x by g alone (QuotientStep), which costs about as much as the division of x - g^2
// by 2g and saves the square of g. Once they are short, each pass carries x - g^2 over to the
// next one: with the step s and the remainder r of |x - g^2| by 2g, an undamped step makes
// x - (g + s)^2 = r - s^2, or x - (g - s)^2 = -(r + s^2) when g^2 > x, so a pass divides a
// number shorter than x and squares only s.
PassEnd SquarePasses(Nat& g, const Nat& x, int a) {
  nat::Scratch scratch;
  Nat difference = MakeNatural(scratch);  // |x - g^2| once the steps are short; x div g before
  Nat divisor = MakeNatural(scratch);     // 2g, then s^2
  Nat remainder = MakeNatural(scratch);
  Nat step = MakeNatural(scratch);
  Nat limit = MakeNatural(scratch);
  SetPowerOfTwo(g, a);
  PassEnd end;
  bool carried = false;  // whether difference holds |x - g^2|, with its sign in end.sign
  for (int pass = 1; pass <= kPasses; ++pass) {
    platform::WriteChar('.');
    nat::ShiftRight(limit.limb, g.limb, g.len, 2);
    limit.len = g.len;
    nat::Trim(limit);
    if (!carried) {
      end.sign = QuotientStep(step, difference, remainder, x, 2, g, g);
    } else if (limit.len != 0) {  // step := |x - g^2| div 2g, with its remainder
      const Limb carry = nat::ShiftLeft(divisor.limb, g.limb, g.len, 1);
      divisor.len = g.len;
      if (carry != 0) divisor.limb[divisor.len++] = carry;
      DivRemFloor(step, remainder, difference, divisor);
    }
    if (limit.len == 0) {  // every step is damped to 0
      end.settled = true;
      break;
    }
    const bool damped = nat::Cmp(step, limit) >= 0;
    const bool next_short = !carried && !damped && NextStepShort(step, g);
    if (damped) nat::Set(step, limit);
    if (step.len == 0) {
      end.settled = true;
      break;
    }
    Move(g, step, end.sign);
    if (pass == kPasses) break;
    if (!carried) {
      if (next_short) {
        end.sign = SquareDifference(difference, x, g);
        carried = true;
      }
      continue;
    }
    if (damped) {
      end.sign = SquareDifference(difference, x, g);
      continue;
    }
    Nat& square = divisor;
    nat::Sqr(square, step);
    if (end.sign < 0) {
      AddTo(difference, remainder, square);
    } else if (nat::Cmp(remainder, square) >= 0) {
      SubFrom(difference, remainder, square);
    } else {
      SubFrom(difference, square, remainder);
      end.sign = -1;
    }
  }
  return end;
}

// The passes for any degree, each from g alone, one dot each, from g = 2^a.
PassEnd AnyPasses(Nat& g, const Nat& x, int n, int a) {
  SetPowerOfTwo(g, a);
  PassEnd end;
  nat::Scratch scratch;
  Nat step = MakeNatural(scratch);
  for (int pass = 1; pass <= kPasses && !end.settled; ++pass) {
    platform::WriteChar('.');
    end.sign = PassStep(step, x, n, g);
    end.settled = step.len == 0;
    Move(g, step, end.sign);
  }
  return end;
}

// The passes on x >= 1 of the given bit length, one dot each; leaves their root in g and returns
// what the last pass showed about it.
Bounds Passes(Nat& g, const Nat& x, int n, int bits) {
  const int a = FirstExponent(bits, n);
  const auto [sign, settled] = n == 2 ? SquarePasses(g, x, a) : AnyPasses(g, x, n, a);
  Bounds known;
  if (settled) {
    // Either g^n <= x, or g^n > x and the root is g - 1. When g >= 4 the step was not damped
    // to 0, so |x - g^n| < n·g^(n-1) <= (g + 1)^n - g^n: x < (g + 1)^n. For n = 2 also
    // g^2 - x < 2g, so x >= (g - 1)^2.
    const bool undamped = g.len > 1 || g.limb[0] >= 4;
    known.low = sign > 0 || (undamped && n == 2);
    known.high = sign < 0 || undamped;
  }
  if (sign < 0) Decrement(g);
  return known;
}

bool IsZero(const Vln& x) {
  return std::all_of(x.Words, x.Words + std::max<int>(x.Len, 0), [](auto w) { return w == 0; });
}

}  // namespace

void Root(std::int16_t n, Vln& x) {
  NeedWork();
  if (n < 2) {
    Warn("Illegal Root parameter");
    return;
  }
  if (IsZero(x)) {
    x.Len = 0;
    x.Sign = 1;
    return;
  }
  if (x.Sign < 0 && n % 2 == 0) {
    Warn("Illegal Root parameter");
    return;
  }
  const int bits = BitLength(x);
  // The step-by-step passes start by making 2^a in Work(1), which warns when it needs more words
  // than the working size.
  if (FirstExponent(bits, n) / 16 + 1 > GetMaxWords()) Warn("Two Big in TwoNth");
  // Those passes copy x into a work number only after the first pass has written its dot, so a
  // radicand longer than the working size fails that copy on the dot's line.
  if (x.Len > GetMaxWords()) {
    platform::WriteChar('.');
    Fatal("copy too big error");
  }

  nat::Scratch scratch;
  Nat radicand = scratch.Make(nat::LimbsFor(x.Len));
  nat::Load(radicand, x.Words, x.Len);
  Nat root = MakeNatural(scratch);
  const Bounds known = Passes(root, radicand, n, bits);  // at least 1: estimates stay above 1
  ExactRoot(root, radicand, n, known);

  // The root is at most x, so it fits x's words.
  const int words = std::min<int>(root.len * nat::kWordsPerLimb, x.Len);
  nat::Store(x.Words, words, root);
  x.Len = static_cast<std::int16_t>(words);
  Normalize(x);
}

}  // namespace vln
