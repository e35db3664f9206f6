// The entry points on words that are not inline: the products past the short ones, powers, the
// long division, digits read into words and roots.
#include "vln/nat/entry.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

#include "vln/nat/convert.hpp"
#include "vln/nat/cpu.hpp"
#include "vln/nat/decimal.hpp"
#include "vln/nat/mul.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/power.hpp"
#include "vln/nat/root.hpp"
#include "vln/nat/x86_64/basecase.hpp"

namespace vln::nat {
namespace detail {
namespace {

constexpr int kLimbWords = kWordsPerLimb;

#if VLN_HAVE_AMD64_BASECASE
// Where the assembler basecase forms the whole product, it writes the product's limbs straight
// into acc's words, which then hold whole limbs as on the other paths: the routine is outside
// C++, so storing limbs into 16-bit words breaks no aliasing rule. Returns false, having done
// nothing, where it does not apply: another kernel or method, a length of 0, or acc too short.
// b is a for a square (bn = an).
bool MulIntoWords(WordsOut acc, const Limb* a, int an, const Limb* b, int bn, bool square) {
  if (!cpu::RunsMulx() || an == 0 || bn == 0 || acc.room < (an + bn) * kLimbWords) return false;
  auto* r = reinterpret_cast<Limb*>(acc.w);
  if (square) {
    if (!SqrBySchoolbook(an)) return false;
    amd64::SqrSchoolbook(r, a, an);
  } else {
    if (an < bn) {
      std::swap(a, b);
      std::swap(an, bn);
    }
    if (!MulBySchoolbook(bn)) return false;
    amd64::MulSchoolbook(r, a, an, b, bn);
  }
  return true;
}

// The limb at words, loaded in one move of its 8 bytes; the empty asm keeps the compiler from
// merging two such loads into one of 16 bytes, which could not take its bytes from the two
// stores that wrote them and would wait for them to reach the cache.
[[gnu::always_inline]] inline Limb LoadLimbAlone(const std::uint16_t* words) {
  Limb limb = LoadLimb(words);
  asm("" : "+r"(limb));
  return limb;
}

// x's words[0..m) := the product's words at words (whole limbs the routine wrote); x's words
// above m keep their values.
void CopyProductWords(WordsOut x, const std::uint16_t* words, int m) {
  const int whole = m / kLimbWords;
  const int part = m % kLimbWords;
  for (int i = 0; i < whole; ++i)
    StoreLimb(x.w + kLimbWords * i, LoadLimbAlone(words + kLimbWords * i));
  if (part == 0) return;
  const Limb top = LoadLimbAlone(words + kLimbWords * whole);
  std::uint16_t* const to = x.w + kLimbWords * whole;
  if (kLimbWords * (whole + 1) <= x.room) {
    const Limb mask = LowWords(part);
    StoreLimb(to, (LoadLimb(to) & ~mask) | (top & mask));
  } else {
    for (int k = 0; k < part; ++k) to[k] = static_cast<std::uint16_t>(top >> (kWordBits * k));
  }
}

// The words that hold the product's n limbs at words, its leading zeros left out.
int ProductWordLength(const std::uint16_t* words, int n) {
  while (n > 0) {
    const Limb top = LoadLimbAlone(words + kLimbWords * (n - 1));
    if (top != 0) {
      const int top_bits = kLimbBits - std::countl_zero(top);
      return kLimbWords * (n - 1) + (top_bits + kWordBits - 1) / kWordBits;
    }
    --n;
  }
  return 0;
}
#endif

}  // namespace

// Apart from MulWords, whose short products need a smaller frame.
ProductWords MulWordsOnStack(ProductOut acc, Words x, WordsIn b) {
  constexpr int kStack = kMulStackLimbs;
  const int m = acc.m;
  const bool square = x.w == b.w;
  const int an = LimbsFor(x.n);
  const int bn = LimbsFor(b.n);
  Limb pa[kStack], pb[kStack], p[2 * kStack];
  FromWords<kStack * kLimbWords>(pa, x.w, x.n, x.room);
  if (!square) FromWords<kStack * kLimbWords>(pb, b.w, b.n, b.room);
#if VLN_HAVE_AMD64_BASECASE
  if (m > 0 && MulIntoWords({acc.w, acc.room}, pa, an, square ? pa : pb, bn, square)) {
    CopyProductWords({x.w, x.room}, acc.w, m);
    return {ProductWordLength(acc.w, an + bn), (an + bn) * kLimbWords};
  }
#endif
  ArenaOf<kMulStackScratchLimbs> arena;
  if (square) {
    Sqr(p, pa, an, arena);
  } else {
    Mul(p, pa, an, pb, bn, arena);
  }
  int stored = std::max(m, 0);
  if (m > 0) {
    // As on MulWords's short path: acc takes the whole limbs where it has room.
    const int limb_words = (an + bn) * kLimbWords;
    if (acc.room >= limb_words) {
      ToWords<2 * kStack * kLimbWords>(acc.w, p, limb_words, limb_words);
      stored = limb_words;
    } else {
      ToWords<2 * kStack * kLimbWords>(acc.w, p, m, acc.room);
    }
    ToWords<2 * kStack * kLimbWords>(x.w, p, m, x.room);
  }
  return {m > 0 ? WordLength(p, an + bn) : m, stored};
}

// The product on the arena's limbs, stored into acc's m words and copied from there into x's.
ProductWords MulWordsLong(ProductOut acc, Words x, WordsIn b, ScratchLimbs lent) {
  const int m = acc.m;
  Arena arena(lent.limbs, lent.size);
  Scratch scratch(arena);
  Nat pa = scratch.Make(LimbsFor(x.n));
  Nat product = scratch.Make(LimbsFor(x.n) + LimbsFor(b.n));
  Load(pa, x.w, x.n);
  if (x.w == b.w) {
    Sqr(product, pa, arena);
  } else {
    Nat pb = scratch.Make(LimbsFor(b.n));
    Load(pb, b.w, b.n);
    Mul(product, pa, pb, arena);
  }
  if (m > 0) {
    Store(acc.w, m, product);
    std::copy_n(acc.w, m, x.w);
  }
  return {m > 0 ? WordLength(product) : m, std::max(m, 0)};
}

}  // namespace detail

WordPower PowerWords(std::uint16_t* x, const std::uint16_t* base, int base_words, int calls,
                     int capacity, ScratchLimbs lent) {
  assert(calls >= 1 && 2 * base_words <= capacity);
  Arena arena(lent.limbs, lent.size);
  Scratch scratch(arena);
  Nat b = scratch.Make(LimbsFor(base_words));
  Load(b, base, base_words);
  Nat product = scratch.Make(PowerChainLimbs(capacity));
  const PowerChain chain = RaiseChain(product, b, base_words, calls, capacity - base_words, arena);
  Store(x, base_words + std::max(base_words, chain.last_words), product);
  return {chain.made, WordLength(product)};
}

// Both are normalized by the caller: no limb is dropped.
ShortDivision::Result DivideWords(WordsOut quotient, WordsOut rem, WordsOut x, int length,
                                  WordsIn u, WordsIn v, ScratchLimbs lent) {
  Arena arena(lent.limbs, lent.size);
  Scratch scratch(arena);
  const int un = LimbsFor(u.n);
  const int vn = LimbsFor(v.n);
  Nat a = scratch.Make(un);
  Nat d = scratch.Make(vn);
  Nat q = scratch.Make(un);
  Nat r = scratch.Make(vn);
  Load(a, u.w, u.n);
  Load(d, v.w, v.n);
  DivRem(q, r, a, d, arena);
  const int quotient_words = WordLength(q);
  const int remainder_words = WordLength(r);
  Store(quotient.w, length, q);
  Store(rem.w, length, r);
  Store(x.w, quotient_words, q);
  return {quotient_words, remainder_words};
}

int ParseDecimal(WordsOut x, const char* p, std::size_t n, ScratchLimbs lent) {
  Arena arena(lent.limbs, lent.size);
  Limb limbs[kDecimalLimbs];
  Nat a(limbs, kDecimalLimbs);
  FromDecimal(a, p, n, arena);
  const int words = WordLength(a);
  if (words > x.room) return -1;
  Store(x.w, words, a);
  return words;
}

int RootWords(std::uint16_t* x, int n, int degree, PassStart pass, ScratchLimbs lent) {
  assert(0 < n && n <= kMaxWords && degree >= 2);
  Arena arena(lent.limbs, lent.size);
  Scratch scratch(arena);
  Nat radicand = scratch.Make(LimbsFor(n));
  Load(radicand, x, n);
  Nat root = scratch.Make(kRootLimbs);
  Root(root, radicand, degree, pass, arena);
  // The root is at most x, so it fits x's words.
  const int words = std::min(root.len * kWordsPerLimb, n);
  Store(x, words, root);
  return words;
}

}  // namespace vln::nat
