// The free functions of vln::BasicInteger (vln/integer.hpp): powers, modular powers and
// inverses, gcd and lcm, roots, bits, bytes, factorials and Fibonacci numbers. Each works on a
// number's limbs, length and capacity over the limb layer, forms its result on the stack and
// stores it only when it fits, so that a throwing call leaves its targets and operands as they
// were, also when a target is an operand.
//
// Stack, most at the largest operands (64-bit limbs, optimised build; integer_stack_test holds
// each to 64 KB in every build): pow 21 KB and powm 36 KB (the products of twice the longest
// number, a quotient and an arena for the products and divisions), sqrtrem 38 KB and iroot 40 KB
// (the halves of each recursion level, each level's arithmetic in a frame of its own, and a
// division), gcd 33 KB, invert, lcm and fibonacci 37-43 KB (a few Integers and a division),
// factorial 4 KB.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "vln/integer.hpp"
#include "vln/nat/div.hpp"
#include "vln/nat/nat.hpp"

namespace vln::detail {

namespace {

constexpr int kMost = Integer::kLimbs;
// Scratch of a product of two numbers of up to kMost limbs and of the division of a product of
// up to 2·kMost limbs by kMost: the products' 5·kMost and the division's an + dn + 1 and its
// blocks' scratch below 3·kMost, with room above.
constexpr int kArenaLimbs = 9 * kMost;
// Scratch of the products alone, as Integer's *: at most 1036 limbs measured.
constexpr int kMulArenaLimbs = 5 * kMost;

[[noreturn]] void ThrowDomain(const char* what) {
  throw std::domain_error(what);
}

// r := the value of limb[0..n), leading zeros allowed; overflow when it does not fit.
void StoreLimbs(Out r, const Limb* limb, int n, bool neg) {
  n = nat::Normalized(limb, n);
  Copy(r, Num{limb, n, neg && n > 0});
}

Integer Load(Num a) {
  Integer x;
  Copy(Access::out(x), a);
  return x;
}

Num Magnitude(Num a) {
  return {a.limb, a.len, false};
}
// a's magnitude with the sign neg (none for zero).
Num WithSign(Num a, bool neg) {
  return {a.limb, a.len, neg && a.len > 0};
}

int MagnitudeOrder(const Limb* a, int an, const Limb* b, int bn) {
  if (an != bn) return an < bn ? -1 : 1;
  return nat::Compare(a, b, an);
}

// r := a · b, r apart from both; returns the product's length.
int Product(Limb* r, const Limb* a, int an, const Limb* b, int bn, nat::Arena& arena) {
  if (an == 0 || bn == 0) return 0;
  if (a == b && an == bn) {
    nat::Sqr(r, a, an, arena);
  } else {
    nat::Mul(r, a, an, b, bn, arena);
  }
  return nat::Normalized(r, an + bn);
}

// Powers of up to kMost limbs: the product buffers and their scratch.
struct PowerWork {
  Limb x[2 * kMost];
  Limb t[2 * kMost];
  nat::ArenaOf<kMulArenaLimbs> arena;
};

// w.x := |a|^e for e >= 1 and |a| >= 2, by squarings from the top bit; returns its length, or -1
// as soon as it needs more than cap limbs.
int PowerOf(PowerWork& w, Num a, unsigned e, int cap) {
  assert(e >= 1 && cap <= kMost && a.len <= kMost);
  Limb* x = w.x;
  Limb* t = w.t;
  std::memcpy(x, a.limb, sizeof(Limb) * static_cast<std::size_t>(a.len));
  int xn = a.len;
  if (xn > cap) return -1;
  for (int bit = std::bit_width(e) - 2; bit >= 0; --bit) {
    xn = Product(t, x, xn, x, xn, w.arena);
    std::swap(x, t);
    if (xn > cap) return -1;
    if ((e >> bit) & 1) {
      xn = Product(t, x, xn, a.limb, a.len, w.arena);
      std::swap(x, t);
      if (xn > cap) return -1;
    }
  }
  if (x != w.x) std::memcpy(w.x, x, sizeof(Limb) * static_cast<std::size_t>(xn));
  return xn;
}

// Whether |a|^e <= limit, and if so p := |a|^e.
bool PowerAtMost(Integer& p, Num an, unsigned e, const Integer& limit) {
  if (e == 0 || an.len == 0 || (an.len == 1 && an.limb[0] == 1)) {
    p = an.len == 0 && e != 0 ? 0 : 1;
    return p <= limit;
  }
  const Num ln = Access::num(limit);
  if (static_cast<std::uint64_t>(BitLengthOf(an) - 1) * e >=
      static_cast<std::uint64_t>(BitLengthOf(ln)))
    return false;
  PowerWork w;
  const int n = PowerOf(w, an, e, ln.len);
  if (n < 0 || MagnitudeOrder(w.x, n, ln.limb, ln.len) > 0) return false;
  StoreLimbs(Access::out(p), w.x, n, false);
  return true;
}

// Reductions modulo m > 1, m.len <= kMost: the quotient's room and the scratch.
struct ModWork {
  Limb quotient[2 * kMost + 1];
  Limb rem[kMost];
  nat::ArenaOf<kArenaLimbs> arena;
};

// r := a mod m for a of up to 2·kMost limbs, r of m.len limbs apart from a; returns its length.
int Reduce(ModWork& w, Limb* r, const Limb* a, int an, Num m) {
  an = nat::Normalized(a, an);
  if (MagnitudeOrder(a, an, m.limb, m.len) < 0) {
    std::memmove(r, a, sizeof(Limb) * static_cast<std::size_t>(an));
    return an;
  }
  if (m.len == 1) {
    r[0] = nat::DivRem1(w.quotient, a, an, m.limb[0]);
    return r[0] != 0;
  }
  nat::DivRem(w.quotient, w.rem, a, an, m.limb, m.len, w.arena);
  std::copy_n(w.rem, m.len, r);
  return nat::Normalized(r, m.len);
}

// The integer square root of the widest built-in value: a floating-point estimate, one step of
// Newton's where long double is too short for it to be within a unit, then exact by units.
Widest SqrtWidest(Widest n) {
  constexpr int kHalfBits = static_cast<int>(4 * sizeof(Widest));
  constexpr Widest kMaxRoot = (Widest{1} << kHalfBits) - 1;
  if (n == 0) return 0;
  Widest s = static_cast<Widest>(std::sqrt(static_cast<long double>(n)));
  if constexpr (std::numeric_limits<long double>::digits < kHalfBits + 2) {
    if (s == 0) s = 1;
    s = (s + n / s) / 2;
  }
  if (s > kMaxRoot) s = kMaxRoot;
  while (s * s > n) --s;
  while (s < kMaxRoot && (s + 1) * (s + 1) <= n) ++s;
  return s;
}

// The integer square root of a 64-bit value.
std::uint64_t Sqrt64(std::uint64_t n) {
  std::uint64_t s = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  if (s > 0xFFFFFFFFu) s = 0xFFFFFFFFu;
  while (s * s > n) --s;
  while (s < 0xFFFFFFFFu && (s + 1) * (s + 1) <= n) ++s;
  return s;
}

// The capacity of the top half's root: the square root of a number of B bits recurses on its top
// B/2 + 2 bits.
template <int B>
constexpr int kHalf = B <= 256 ? B : (B / 2 + 64 + 63) / 64 * 64;

// Bits [from, from + count) of n's magnitude, as a number of capacity R, which holds them.
template <int R, int B>
BasicInteger<R> BitsOf(const BasicInteger<B>& n, int from, int count) {
  BasicInteger<R> r;
  const Num a = Access::num(n);
  const Out out = Access::out(r);
  const int w = from / kLimbBits;
  const int off = from % kLimbBits;
  const int limbs = std::min((count + kLimbBits - 1) / kLimbBits, std::max(a.len - w, 0));
  assert(limbs <= out.cap);
  for (int i = 0; i < limbs; ++i) {
    Limb v = a.limb[w + i] >> off;
    if (off != 0 && w + i + 1 < a.len) v |= a.limb[w + i + 1] << (kLimbBits - off);
    out.limb[i] = v;
  }
  if (limbs > 0 && limbs * kLimbBits > count)
    out.limb[limbs - 1] &= (Limb{1} << (count % kLimbBits)) - 1;
  *out.len = nat::Normalized(out.limb, limbs);
  return r;
}

template <int B>
void SqrtRemOf(const BasicInteger<B>& n, BasicInteger<B>& s, BasicInteger<B>& r);

// The root and remainder of n >> 2k, at the capacity of half of n; a frame of its own, so that
// the recursion keeps only the two halves at each level.
template <int B>
[[gnu::noinline]] void TopSqrtRem(const BasicInteger<B>& n, int k, BasicInteger<kHalf<B>>& s,
                                  BasicInteger<kHalf<B>>& r) {
  SqrtRemOf(BitsOf<kHalf<B>>(n, 2 * k, kHalf<B>), s, r);
}

// s, r from the top half's root s' and remainder r': the division of r'·2^k plus the next k bits
// by 2s' gives the bottom half q of the root and u, then r = u·2^k plus the low k bits minus q^2,
// corrected once when negative. Every number here has about half of n's bits, so they take the
// half's capacity; a frame of its own, apart from the recursion.
template <int B>
[[gnu::noinline]] void CombineSqrtRem(const BasicInteger<B>& n, int k,
                                      const BasicInteger<kHalf<B>>& top_root,
                                      const BasicInteger<kHalf<B>>& top_rem, BasicInteger<B>& s,
                                      BasicInteger<B>& r) {
  using Half = BasicInteger<kHalf<B>>;
  Half t = top_rem << k;
  t += BitsOf<kHalf<B>>(n, k, k);
  const QuotRem<kHalf<B>> qu = div_rem(t, top_root << 1);
  t = top_root << k;
  t += qu.quot;
  Half u = qu.rem << k;
  u += BitsOf<kHalf<B>>(n, 0, k);
  u -= qu.quot * qu.quot;
  if (u < 0) {
    u += t;
    u += t;
    u -= 1;
    t -= 1;
  }
  s = t;
  r = u;
}

// s, r for n of at most the widest built-in integer's bits, in that type; a frame of its own.
template <int B>
[[gnu::noinline]] void BaseSqrtRem(const BasicInteger<B>& n, int bits, BasicInteger<B>& s,
                                   BasicInteger<B>& r) {
  if (bits <= 64) {
    const std::uint64_t v = n.template to<std::uint64_t>();
    const std::uint64_t root = Sqrt64(v);
    s = root;
    r = v - root * root;
    return;
  }
  const Widest v = n.template to<Widest>();
  const Widest root = SqrtWidest(v);
  s = root;
  r = v - root * root;
}

// s := floor(sqrt(n)), r := n - s^2 for n >= 0, by the recursive square root with remainder:
// the root of the top half gives the top half of the root, and one division by twice it the
// bottom half. Each level keeps its numbers at the capacity of its operand, which halves.
template <int B>
void SqrtRemOf(const BasicInteger<B>& n, BasicInteger<B>& s, BasicInteger<B>& r) {
  const int bits = bit_length(n);
  if (bits <= 64 ||
      (bits <= static_cast<int>(8 * sizeof(Widest)) && B >= static_cast<int>(8 * sizeof(Widest))))
    return BaseSqrtRem(n, bits, s, r);
  const int k = (bits + 1) / 4;  // the top part n >> 2k is at least 2^(2k - 2)
  BasicInteger<kHalf<B>> top_root, top_rem;
  TopSqrtRem(n, k, top_root, top_rem);
  CombineSqrtRem(n, k, top_root, top_rem, s, r);
}

// Newton's step toward m^(1/n) from s >= the root: ((n - 1)·s + m / s^(n-1)) / n. s^(n-1)
// fits, as s >= root, it is at most m^((n-1)/n) times a little. A frame of its own, apart from
// the caller's numbers.
[[gnu::noinline]] Integer NewtonStep(const Integer& s, const Integer& m, unsigned n) {
  Integer t = 0;
  {
    Integer p;
    if (PowerAtMost(p, Access::num(s), n - 1, m)) t = m / p;
  }
  t += s * (n - 1);
  t /= n;
  return t;
}

// floor(m^(1/n)) for m >= 1, n >= 3: from the root of the top 53 bits in floating point, exact
// when the root is short, else Newton's steps down from just above the root.
Integer RootOf(const Integer& m, unsigned n) {
  const int bits = bit_length(m);
  if (static_cast<unsigned>(bits) <= n) return 1;  // m < 2^n
  const int drop = bits > 53 ? bits - 53 : 0;
  const double top = BitsOf<64>(m, drop, 53).to_double();
  const double log2_root = (std::log2(top) + drop) / n;
  if (log2_root < 52) {
    // The root within a few units: step to it exactly.
    Integer p;
    std::uint64_t c = static_cast<std::uint64_t>(std::exp2(log2_root));
    if (c == 0) c = 1;
    while (c > 1 && !PowerAtMost(p, Access::num(BasicInteger<64>(c)), n, m)) --c;
    while (PowerAtMost(p, Access::num(BasicInteger<64>(c + 1)), n, m)) ++c;
    return c;
  }
  // 2^log2_root within a relative 2^-40 or so (the logarithm's error is below 2^-52 of its 16000),
  // raised by 2^-30 and a unit: at least the root.
  const int shift = static_cast<int>(log2_root) - 50;
  const double lead = std::exp2(log2_root - shift) * (1 + 0x1p-30);
  Integer s = static_cast<std::uint64_t>(lead) + 1;
  s <<= shift;
  for (;;) {
    const Integer next = NewtonStep(s, m, n);
    if (next >= s) return s;
    s = next;
  }
}

// Lehmer's steps run on the top kLehmerBits bits, their cofactors below 2^kLehmerBits: a limb
// holds them, a signed 64-bit integer their sums.
constexpr int kLehmerBits = kLimbBits - 4;

// Bits [s, s + kLehmerBits) of a[0..n).
std::int64_t LehmerBits(const Limb* a, int n, int s) {
  const int w = s / kLimbBits;
  const int off = s % kLimbBits;
  Limb v = a[w] >> off;
  if (off != 0 && w + 1 < n) v |= a[w + 1] << (kLimbBits - off);
  return static_cast<std::int64_t>(v & ((Limb{1} << kLehmerBits) - 1));
}

// r[0..n) := x·a - y·b for a result known to lie in [0, B^n); returns its length. r apart from
// a and b, which have n limbs (b zero above its length).
int Combination(Limb* r, const Limb* a, const Limb* b, int n, std::int64_t x, std::int64_t y) {
  const Limb high = nat::Mul1(r, a, n, static_cast<Limb>(x));
  const Limb borrow = nat::SubMul1(r, b, n, static_cast<Limb>(y));
  assert(high == borrow);
  static_cast<void>(high);
  static_cast<void>(borrow);
  return nat::Normalized(r, n);
}

// The numbers of Lehmer's gcd, and its divisions' quotient and scratch.
struct GcdWork {
  Limb limbs[4][kMost + 1];
  Limb quotient[kMost + 1];
  nat::ArenaOf<kArenaLimbs> arena;
};

// r := gcd(|a|, |b|) by Lehmer's method: Euclid's steps on the numbers' top bits, with the
// quotient checked at both ends of its range (Knuth's algorithm L), give single-limb cofactors
// that take both numbers down by about half those bits in two passes; a division where the steps
// give none. Returns the length of r, which has room for kMost limbs.
int GcdLimbs(Limb* r, Num x, Num y) {
  if (CompareAbs(x, y) < 0) std::swap(x, y);
  if (y.len == 0) {
    std::copy_n(x.limb, x.len, r);
    return x.len;
  }
  GcdWork w;
  Limb* a = w.limbs[0];
  Limb* b = w.limbs[1];
  Limb* t = w.limbs[2];
  Limb* u = w.limbs[3];
  int an = x.len;
  int bn = y.len;
  std::copy_n(x.limb, an, a);
  std::copy_n(y.limb, bn, b);
  std::fill(b + bn, b + an, Limb{0});
  while (bn >= 2) {
    const int s = BitLengthOf(Num{a, an, false}) - kLehmerBits;
    std::int64_t ah = LehmerBits(a, an, s);
    std::int64_t bh = LehmerBits(b, an, s);
    std::int64_t ca = 1, cb = 0, cc = 0, cd = 1;  // a' = ca·a + cb·b, b' = cc·a + cd·b
    while (bh + cc != 0 && bh + cd != 0) {
      const std::int64_t q = (ah + ca) / (bh + cc);
      if (q != (ah + cb) / (bh + cd)) break;
      std::int64_t next = ca - q * cc;
      ca = cc;
      cc = next;
      next = cb - q * cd;
      cb = cd;
      cd = next;
      next = ah - q * bh;
      ah = bh;
      bh = next;
    }
    if (cb == 0) {  // no step: a, b := b, a mod b
      nat::DivRem(w.quotient, t, a, an, b, bn, w.arena);
      std::swap(a, b);
      std::swap(b, t);
      an = bn;
      bn = nat::Normalized(b, an);
      continue;
    }
    // Each pair of cofactors has one of each sign.
    const int tn = cb <= 0 ? Combination(t, a, b, an, ca, -cb) : Combination(t, b, a, an, cb, -ca);
    const int un = cd <= 0 ? Combination(u, a, b, an, cc, -cd) : Combination(u, b, a, an, cd, -cc);
    std::swap(a, t);
    std::swap(b, u);
    an = tn;
    bn = un;
  }
  if (bn == 0) {
    std::copy_n(a, an, r);
    return an;
  }
  Limb g = nat::DivRem1(w.quotient, a, an, b[0]);
  Limb h = b[0];
  while (g != 0) {
    const Limb next = h % g;
    h = g;
    g = next;
  }
  r[0] = h;
  return 1;
}

Integer GcdOf(const Integer& a, const Integer& b) {
  Integer g;
  Limb limbs[kMost];
  const int n = GcdLimbs(limbs, Access::num(a), Access::num(b));
  StoreLimbs(Access::out(g), limbs, n, false);
  return g;
}

}  // namespace

void Pow(Out r, Num a, unsigned e) {
  const Limb one = 1;
  const bool neg = a.neg && (e & 1) != 0;
  if (e == 0) return StoreLimbs(r, &one, 1, false);
  if (a.len == 0) return StoreLimbs(r, a.limb, 0, false);
  if (a.len == 1 && a.limb[0] == 1) return StoreLimbs(r, &one, 1, neg);
  // |a| >= 2, so |a|^e >= 2^((bits - 1)·e).
  if (static_cast<std::uint64_t>(BitLengthOf(a) - 1) * e >=
      static_cast<std::uint64_t>(r.cap) * kLimbBits)
    ThrowOverflow();
  PowerWork w;
  const int n = PowerOf(w, a, e, r.cap);
  if (n < 0) ThrowOverflow();
  StoreLimbs(r, w.x, n, neg);
}

void PowMod(Out r, Num b, Num e, Num m) {
  if (e.neg) ThrowDomain("vln::powm: negative exponent");
  if (m.len == 0 || m.neg) ThrowDomain("vln::powm: modulus not positive");
  const Limb one = 1;
  if (m.len == 1 && m.limb[0] == 1) return StoreLimbs(r, &one, 0, false);
  ModWork mod;
  Limb base[kMost];
  int bn = Reduce(mod, base, b.limb, b.len, m);
  if (b.neg && bn > 0) {  // m - (|b| mod m)
    nat::Sub(base, m.limb, m.len, base, bn);
    bn = nat::Normalized(base, m.len);
  }
  if (e.len == 0) return StoreLimbs(r, &one, 1, false);
  if (bn == 0) return StoreLimbs(r, base, 0, false);
  // From the exponent's top bit down: a square, and a product by the base for each one.
  Limb x[kMost];
  Limb product[2 * kMost];
  std::memcpy(x, base, sizeof(Limb) * static_cast<std::size_t>(bn));
  int xn = bn;
  for (int bit = BitLengthOf(e) - 2; bit >= 0; --bit) {
    int pn = Product(product, x, xn, x, xn, mod.arena);
    xn = Reduce(mod, x, product, pn, m);
    if ((e.limb[bit / kLimbBits] >> (bit % kLimbBits)) & 1) {
      pn = Product(product, x, xn, base, bn, mod.arena);
      xn = Reduce(mod, x, product, pn, m);
    }
  }
  StoreLimbs(r, x, xn, false);
}

void Invert(Out r, Num a, Num m) {
  if (m.len == 0 || m.neg) ThrowDomain("vln::invert: modulus not positive");
  // Euclid's divisions on m and a mod m, keeping the factor of a: s·a = rem (mod m).
  const Integer mod = Load(m);
  Integer rem0 = mod;
  Integer rem1 = Load(a) % mod;
  if (rem1 < 0) rem1 += mod;
  Integer s0 = 0;
  Integer s1 = 1;
  while (rem1 != 0) {
    const QuotRem<16000> qr = div_rem(rem0, rem1);
    rem0 = rem1;
    rem1 = qr.rem;
    const Integer s2 = s0 - qr.quot * s1;  // |s| stays at most m
    s0 = s1;
    s1 = s2;
  }
  if (rem0 != 1) ThrowDomain("vln::invert: no inverse");
  if (s0 < 0) s0 += mod;
  Copy(r, Access::num(s0));
}

void Gcd(Out r, Num a, Num b) {
  Limb limbs[kMost];
  const int n = GcdLimbs(limbs, a, b);
  StoreLimbs(r, limbs, n, false);
}

void Lcm(Out r, Num a, Num b) {
  if (a.len == 0 || b.len == 0) return StoreLimbs(r, a.limb, 0, false);
  const Integer x = Load(Magnitude(a));
  const Integer y = Load(Magnitude(b));
  Copy(r, Access::num(x / GcdOf(x, y) * y));
}

void SqrtRem(Out s, Out* r, Num a) {
  if (a.neg) ThrowDomain("vln::isqrt: negative number");
  Integer root, rem;
  SqrtRemOf(Load(a), root, rem);
  // Both are at most a: they fit.
  Copy(s, Access::num(root));
  if (r != nullptr) Copy(*r, Access::num(rem));
}

void RootRem(Out s, Out* r, Num a, unsigned n) {
  if (n == 0) ThrowDomain("vln::iroot: root of degree 0");
  if (a.neg && n % 2 == 0) ThrowDomain("vln::iroot: even root of a negative number");
  const Integer m = Load(Magnitude(a));
  Integer root, rem;
  if (n == 1 || a.len == 0) {
    root = m;
  } else if (n == 2) {
    SqrtRemOf(m, root, rem);
  } else {
    root = RootOf(m, n);
    Integer p;
    PowerAtMost(p, Access::num(root), n, m);
    rem = m - p;
  }
  // An odd root of a negative number, and its remainder, are negative.
  Copy(s, WithSign(Access::num(root), a.neg));
  if (r != nullptr) Copy(*r, WithSign(Access::num(rem), a.neg));
}

bool IsSquare(Num a) {
  if (a.neg) return false;
  if (a.len == 0) return true;
  // A square is 0, 1, 4 or 9 modulo 16.
  const unsigned low = static_cast<unsigned>(a.limb[0] & 15);
  if (low != 0 && low != 1 && low != 4 && low != 9) return false;
  Integer root, rem;
  SqrtRemOf(Load(a), root, rem);
  return rem == 0;
}

int CompareAbs(Num a, Num b) noexcept {
  return MagnitudeOrder(a.limb, a.len, b.limb, b.len);
}

int BitLengthOf(Num a) noexcept {
  return a.len == 0 ? 0 : (a.len - 1) * kLimbBits + std::bit_width(a.limb[a.len - 1]);
}

int PopCount(Num a) noexcept {
  int count = 0;
  for (int i = 0; i < a.len; ++i) count += std::popcount(a.limb[i]);
  return count;
}

int CountrZero(Num a) noexcept {
  for (int i = 0; i < a.len; ++i)
    if (a.limb[i] != 0) return i * kLimbBits + std::countr_zero(a.limb[i]);
  return -1;
}

bool TestBit(Num a, std::uint64_t i) noexcept {
  const std::uint64_t limb = i / kLimbBits;
  const bool bit =
      limb < static_cast<std::uint64_t>(a.len) && ((a.limb[limb] >> (i % kLimbBits)) & 1) != 0;
  if (!a.neg) return bit;
  // -m = ~(m - 1): below m's lowest one the zeros stay, that one stays, above it all flip.
  const std::uint64_t lowest = static_cast<std::uint64_t>(CountrZero(a));
  return i <= lowest ? bit : !bit;
}

void SetBit(Out r, Num a, std::uint64_t i, bool one) {
  if (TestBit(a, i) == one) return Copy(r, a);
  // Setting a zero bit adds 2^i, clearing a one subtracts it.
  if (i >= static_cast<std::uint64_t>(r.cap) * kLimbBits) ThrowOverflow();
  Limb power[kMost] = {};
  const int n = static_cast<int>(i / kLimbBits) + 1;
  power[n - 1] = Limb{1} << (i % kLimbBits);
  Add(r, a, Num{power, n, !one});
}

std::vector<std::uint8_t> ToBytes(Num a, bool big) {
  const int n = (BitLengthOf(a) + 7) / 8;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
  constexpr int kPerLimb = kLimbBits / 8;
  for (int j = 0; j < n; ++j) {
    const auto byte = static_cast<std::uint8_t>(a.limb[j / kPerLimb] >> (8 * (j % kPerLimb)));
    bytes[static_cast<std::size_t>(big ? n - 1 - j : j)] = byte;
  }
  return bytes;
}

void FromBytes(Out r, std::span<const std::uint8_t> bytes, bool big) {
  // Without the leading zeros, which come first in big-endian order.
  std::size_t n = bytes.size();
  std::size_t start = 0;
  if (big) {
    while (start < n && bytes[start] == 0) ++start;
  } else {
    while (n > 0 && bytes[n - 1] == 0) --n;
  }
  const std::size_t count = n - start;
  constexpr int kPerLimb = kLimbBits / 8;
  if (count > static_cast<std::size_t>(r.cap) * kPerLimb) ThrowOverflow();
  Limb limbs[kMost] = {};
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t byte = big ? bytes[n - 1 - j] : bytes[start + j];
    limbs[j / kPerLimb] |= static_cast<Limb>(byte) << (8 * (j % kPerLimb));
  }
  StoreLimbs(r, limbs, static_cast<int>((count + kPerLimb - 1) / kPerLimb), false);
}

void Factorial(Out r, unsigned n) {
  Limb f[kMost];
  f[0] = 1;
  int len = 1;
  // Factors gathered into a limb while their product fits, then one pass over f.
  for (std::uint64_t i = 2; i <= n;) {
    Limb m = 1;
    for (; i <= n && m <= ~Limb{0} / static_cast<Limb>(i); ++i) m *= static_cast<Limb>(i);
    const Limb carry = nat::Mul1(f, f, len, m);
    if (carry != 0) {
      if (len == r.cap) ThrowOverflow();
      f[len++] = carry;
    }
  }
  StoreLimbs(r, f, len, false);
}

void Fibonacci(Out r, unsigned n) {
  // F(k), F(k+1) from the top bit of n / 2 down: F(2k) = F(k)·(2F(k+1) - F(k)),
  // F(2k+1) = F(k)^2 + F(k+1)^2. Past Integer's range the arithmetic throws.
  Integer a = 0;
  Integer b = 1;
  const unsigned k = n / 2;
  for (int bit = std::bit_width(k) - 1; bit >= 0; --bit) {
    const Integer even = a * ((b << 1) - a);
    const Integer odd = a * a + b * b;
    if ((k >> bit) & 1) {
      a = odd;
      b = even + odd;
    } else {
      a = even;
      b = odd;
    }
  }
  const Integer f = n % 2 == 0 ? a * ((b << 1) - a) : a * a + b * b;
  Copy(r, Access::num(f));
}

}  // namespace vln::detail
