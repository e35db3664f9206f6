// Integer n-th roots.
//
// Root runs damped Newton passes for g^n = x and writes one "." per pass: g starts at
// 2^(bits of x div n) and moves by (x - g^n) div (n·g^(n-1)), at most g div 4 either way, until
// the move is 0 or 50 passes are made; the root is g, or g - 1 when x < g^n in the last pass.
// For degrees above 2 the passes alone can end off by one or more, so a silent correction then
// makes the result exactly floor(x^(1/n)).
//
// The arithmetic runs on 64-bit limbs on the stack, so radicands of up to kMaxCapacity words need
// no room in the work numbers. A power of an estimate longer than the widest radicand is known to
// exceed it, and the pass's step then follows from g and n alone.
#include <algorithm>

#include "platform/platform.hpp"
#include "vln/internal.hpp"
#include "vln/nat.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

using nat::Limb;

constexpr int kPasses = 50;
// A power longer than kPowerLimbs limbs is above every radicand.
constexpr int kPowerLimbs = nat::kMaxLimbs;
// Room for a product of two numbers below 2^(64·kPowerLimbs) and a limb of carry.
constexpr int kNaturalLimbs = 2 * kPowerLimbs + 1;

// A natural number in limbs, least significant first; len counts the limbs without leading zeros.
struct Natural {
  int len = 0;
  Limb limb[kNaturalLimbs];
};

void Trim(Natural& a) {
  a.len = nat::Normalized(a.limb, a.len);
}

void SetSmall(Limb value, Natural& a) {
  a.limb[0] = value;
  a.len = value != 0;
}

int Compare(const Natural& a, const Natural& b) {
  if (a.len != b.len) return a.len > b.len ? 1 : -1;
  return nat::Compare(a.limb, b.limb, a.len);
}

// r := a + b. r may be a.
void AddTo(const Natural& a, const Natural& b, Natural& r) {
  const Natural& longer = a.len >= b.len ? a : b;
  const Natural& shorter = a.len >= b.len ? b : a;
  Limb carry = nat::Add(r.limb, longer.limb, shorter.limb, shorter.len);
  carry =
      nat::Add1(r.limb + shorter.len, longer.limb + shorter.len, longer.len - shorter.len, carry);
  r.len = longer.len;
  if (carry != 0) r.limb[r.len++] = carry;
}

// r := a - b for a >= b. r may be a.
void SubFrom(const Natural& a, const Natural& b, Natural& r) {
  const Limb borrow = nat::Sub(r.limb, a.limb, b.limb, b.len);
  nat::Sub1(r.limb + b.len, a.limb + b.len, a.len - b.len, borrow);
  r.len = a.len;
  Trim(r);
}

// a := a + 1 or a - 1 (a >= 1).
void Increment(Natural& a) {
  const Limb carry = nat::Add1(a.limb, a.limb, a.len, 1);
  if (carry != 0) a.limb[a.len++] = carry;
}
void Decrement(Natural& a) {
  nat::Sub1(a.limb, a.limb, a.len, 1);
  Trim(a);
}

// r := a · m for a small factor m. r may be a.
void MulSmall(const Natural& a, Limb m, Natural& r) {
  const Limb top = nat::Mul1(r.limb, a.limb, a.len, m);
  r.len = a.len;
  if (top != 0) r.limb[r.len++] = top;
  Trim(r);
}

// r := a div m for a small divisor m > 0. r may be a.
Limb DivSmall(const Natural& a, Limb m, Natural& r) {
  const Limb rem = nat::DivRem1(r.limb, a.limb, a.len, m);
  r.len = a.len;
  Trim(r);
  return rem;
}

// r := a div d for d > 0, with a of at most 2·kPowerLimbs limbs and d of at most kPowerLimbs + 1.
// r must not be a or d.
void DivFloor(const Natural& a, const Natural& d, Natural& r) {
  if (Compare(a, d) < 0) {
    r.len = 0;
  } else if (d.len == 1) {
    DivSmall(a, d.limb[0], r);
  } else {
    Limb rem[kPowerLimbs + 1];
    nat::DivRem(r.limb, rem, a.limb, a.len, d.limb, d.len);
    r.len = a.len - d.len + 1;
    Trim(r);
  }
}

// r := a · b, r apart from a and b; a squaring when a is b.
void MulTo(const Natural& a, const Natural& b, Natural& r) {
  nat::Mul(r.limb, a.limb, a.len, b.limb, b.len);
  r.len = a.len + b.len;
  Trim(r);
}

// r := a^e for a >= 1, e >= 1, by squaring and multiplying from the top bit of e down. Returns
// false, with r undefined, when a^e needs more than kPowerLimbs limbs. r must not be a.
bool PowerFits(const Natural& a, int e, Natural& r) {
  if (a.len > kPowerLimbs) return false;
  r = a;
  Natural t;
  int bit = 15;
  while (!(e >> bit & 1)) --bit;
  for (--bit; bit >= 0; --bit) {
    if (2 * r.len - 1 > kPowerLimbs) return false;  // the square has at least 2·len - 1 limbs
    MulTo(r, r, t);
    if (t.len > kPowerLimbs) return false;
    if (e >> bit & 1) {
      if (t.len + a.len - 1 > kPowerLimbs) return false;
      MulTo(t, a, r);
      if (r.len > kPowerLimbs) return false;
    } else {
      r = t;
    }
  }
  return true;
}

// The sign of a^n - x.
int ComparePower(const Natural& a, int n, const Natural& x) {
  Natural p;
  if (!PowerFits(a, n, p)) return 1;
  return Compare(p, x);
}

// The integer Newton step from u >= 1: ((n - 1)·u + x div u^(n-1)) div n. It is at least
// floor(x^(1/n)) for every u, and below u whenever u is above that root.
void NewtonFloor(const Natural& x, int n, const Natural& u, Natural& r) {
  Natural power;
  Natural quotient;
  if (n == 2) {
    DivFloor(x, u, quotient);
  } else if (PowerFits(u, n - 1, power)) {
    DivFloor(x, power, quotient);
  } else {
    quotient.len = 0;
  }
  MulSmall(u, static_cast<Limb>(n - 1), r);
  AddTo(r, quotient, r);
  DivSmall(r, static_cast<Limb>(n), r);
}

// What the passes leave known about their root r.
struct Bounds {
  bool low = false;   // r^n <= x
  bool high = false;  // (r + 1)^n > x
};

// floor(x^(1/n)) from an estimate r >= 1. An estimate one off is settled by one or two powers;
// otherwise Newton steps walk down from above the root, with a bisection step whenever a Newton
// step closes less than half of what is left between the bounds.
void ExactRoot(const Natural& x, int n, Bounds known, Natural& r) {
  Natural low;
  Natural high;
  if (known.low || ComparePower(r, n, x) <= 0) {
    if (known.high) return;
    low = r;
    Increment(low);
    if (ComparePower(low, n, x) > 0) return;
    NewtonFloor(x, n, low, high);
  } else {
    high = r;
    Decrement(high);  // r >= 2 here, since 1^n <= x
    if (ComparePower(high, n, x) <= 0) {
      r = high;
      return;
    }
    SetSmall(1, low);
  }
  // low <= root <= high.
  Natural next;
  Natural gap;
  Natural narrowed;
  while (Compare(low, high) < 0) {
    NewtonFloor(x, n, high, next);
    if (Compare(next, high) >= 0) break;  // high is the root
    SubFrom(high, low, gap);
    high = next;
    SubFrom(high, low, narrowed);
    MulSmall(narrowed, 2, narrowed);
    if (Compare(narrowed, gap) > 0) {
      // middle := (low + high + 1) div 2, above low and at most high.
      Natural middle;
      AddTo(low, high, middle);
      Increment(middle);
      DivSmall(middle, 2, middle);
      if (ComparePower(middle, n, x) <= 0) {
        low = middle;
      } else {
        high = middle;
        Decrement(high);
      }
    }
  }
  r = high;
}

// One pass's move of the estimate g >= 2: step := |x - g^n| div (n·g^(n-1)), damped to at most
// g div 4. Returns the sign of x - g^n, +1 when they are equal.
int PassStep(const Natural& x, int n, const Natural& g, Natural& step) {
  Natural limit;
  nat::ShiftRight(limit.limb, g.limb, g.len, 2);
  limit.len = g.len;
  Trim(limit);

  Natural power;  // g^(n-1)
  int sign;
  if (!PowerFits(g, n - 1, power)) {
    // g^(n-1) > x, so (g^n - x) div (n·g^(n-1)) = floor(g/n - ε) with 0 < ε < 1/n:
    // (g - 1) div n.
    sign = -1;
    Natural less = g;
    Decrement(less);
    DivSmall(less, static_cast<Limb>(n), step);
  } else {
    Natural gn;  // g^n
    MulTo(n == 2 ? g : power, g, gn);
    sign = Compare(x, gn) >= 0 ? 1 : -1;
    if (limit.len == 0) {  // every step is damped to 0: only the sign counts
      step.len = 0;
      return sign;
    }
    Natural difference;
    if (sign > 0) {
      SubFrom(x, gn, difference);
    } else {
      SubFrom(gn, x, difference);
    }
    Natural divisor;  // n·g^(n-1)
    MulSmall(power, static_cast<Limb>(n), divisor);
    DivFloor(difference, divisor, step);
  }
  if (Compare(step, limit) >= 0) step = limit;
  return sign;
}

// The passes on x >= 1 of the given bit length, one dot each; leaves their root in g and returns
// what the last pass showed about it.
Bounds Passes(const Natural& x, int n, int bits, Natural& g) {
  int a = bits / n;
  if (a == 0) a = 1;
  g.len = a / nat::kLimbBits + 1;
  std::fill_n(g.limb, g.len, 0);
  g.limb[g.len - 1] = Limb{1} << (a % nat::kLimbBits);

  int sign = 1;
  bool settled = false;  // the last pass left g where it was
  Natural step;
  for (int pass = 1; pass <= kPasses && !settled; ++pass) {
    platform::WriteChar('.');
    sign = PassStep(x, n, g, step);
    settled = step.len == 0;
    if (sign > 0) {
      AddTo(g, step, g);
    } else {
      SubFrom(g, step, g);
    }
  }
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
  if (x.Len > GetMaxWords()) {
    platform::WriteChar('.');
    Fatal("copy too big error");
  }

  Natural radicand;
  radicand.len = nat::Pack(x.Words, x.Len, radicand.limb);
  Natural root;
  const Bounds known = Passes(radicand, n, bits, root);  // at least 1: estimates stay above 1
  ExactRoot(radicand, n, known, root);

  // The root is at most x, so it fits x's words.
  const int words = std::min<int>(root.len * nat::kWordsPerLimb, x.Len);
  nat::Unpack(root.limb, words, x.Words);
  x.Len = static_cast<std::int16_t>(words);
  Normalize(x);
}

}  // namespace vln
