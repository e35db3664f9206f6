// The limb layer's entry points on numbers of 16-bit words, least significant first: products,
// the product by one word, powers, division, decimal groups, digits read into words and roots.
// Each loads its operands into limbs, chooses its method by their lengths and stores the results
// as words, so that a caller needs neither limbs nor thresholds. Short operands go on limbs on the
// stack, inline where the caller calls; longer ones on scratch limbs that the caller lends
// (ScratchLimbs), at least the bound each entry point states for operands of up to kMaxWords
// words, on which the entry point lays an Arena of its own. Nothing here keeps state: calls
// with different words and scratch may run at once.
//
// A number given as words is read from w[0..n); room is the number of words from w that belong
// to it (n or more): a short number's partial top limb may be loaded whole from them, and stored
// whole into them with the values they had. A result may share its words with an operand: the
// operands are read before any result is stored.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "vln/nat/convert.hpp"
#include "vln/nat/decimal.hpp"
#include "vln/nat/div.hpp"
#include "vln/nat/mul.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/root.hpp"
#include "vln/nat/thresholds.hpp"

namespace vln::nat {

// A number's words as an entry point reads them: w[0..n), of which w[n..room) may be read too.
struct WordsIn {
  const std::uint16_t* w;
  int n;
  int room;
};
// Where an entry point stores a result: w[0..room), of which it writes only what it says.
struct WordsOut {
  std::uint16_t* w;
  int room;
};

// The limbs that a caller lends an entry point for its scratch, on which the entry point lays
// its Arena: at least the bound that the entry point states.
struct ScratchLimbs {
  Limb* limbs;
  int size;
};

// ---- Products -------------------------------------------------------------------------------

// A number's words, read and then rewritten: w[0..n) now, w[0..room) its own.
struct Words {
  std::uint16_t* w;
  int n;
  int room;
};
// Where MulWords stores its product's m words besides its factor: acc.w[0..room).
struct ProductOut {
  std::uint16_t* w;
  int room;
  int m;
};
// What MulWords leaves: the product's words without its leading zero words (m when m <= 0), and
// the words of acc written, at least max(m, 0).
struct ProductWords {
  int length;
  int stored;
};

namespace detail {

// Operands of at most this many limbs each are multiplied on the stack by the short product,
// inline, without the kernels' dispatch.
inline constexpr int kMulInlineLimbs = kShortLimbs / 2;
// Operands of at most this many limbs each are loaded onto the stack straight from their words,
// and multiplied there on an arena of kMulStackScratchLimbs on the stack.
inline constexpr int kMulStackLimbs = kMovedWords / (2 * kWordsPerLimb);
inline constexpr int kMulStackScratchLimbs = 16 * kMulStackLimbs;

// MulWords for operands of at most kMulStackLimbs limbs each, and for longer ones. Six
// registers' worth of arguments, so that none goes through the stack.
ProductWords MulWordsOnStack(ProductOut acc, Words x, WordsIn b);
ProductWords MulWordsLong(ProductOut acc, Words x, WordsIn b, ScratchLimbs scratch);

}  // namespace detail

// The scratch that MulWords needs lent for a product of up to kMaxWords words (measured: 1334
// limbs with 64-bit limbs and IFMA, 846 without, 1770 with 32-bit limbs).
inline constexpr int kMulWordsScratchLimbs = 8 * kMaxLimbs;

// x := x · b, of acc.m <= x.n + b.n words (b.w == x.w for a square): acc and x receive its low
// acc.m words (none when acc.m <= 0), acc whole limbs where acc.room has them, the zero words
// above acc.m included; x's words above acc.m keep their values. Stack: under 4 KB (16 limbs
// inline, 128 and an arena of 512 on the stack path for operands of up to kMulStackLimbs limbs
// each).
[[gnu::always_inline]] inline ProductWords MulWords(ProductOut acc, Words x, WordsIn b,
                                                    ScratchLimbs scratch) {
  constexpr int kInline = detail::kMulInlineLimbs;
  constexpr int kStack = detail::kMulStackLimbs;
  constexpr int kInlineWords = kInline * kWordsPerLimb;
  const int m = acc.m;
  const int an = LimbsFor(x.n);
  const int bn = LimbsFor(b.n);
  if (an <= kInline && bn <= kInline) {
    int stored = std::max(m, 0);
    Limb pa[kInline], pb[kInline], p[2 * kInline];
    FromWords<kInlineWords>(pa, x.w, x.n, x.room);
    FromWords<kInlineWords>(pb, b.w, b.n, b.room);
    MulShort(p, pa, an, pb, bn);
    if (m > 0) {
      // acc takes the product's whole limbs when it has room, the zero words above m in the top
      // one included, so that fewer of its words are left to clear.
      const int limb_words = (an + bn) * kWordsPerLimb;
      if (acc.room >= limb_words) {
        ToWords<2 * kInlineWords>(acc.w, p, limb_words, limb_words);
        stored = limb_words;
      } else {
        ToWords<2 * kInlineWords>(acc.w, p, m, acc.room);
      }
      ToWords<2 * kInlineWords>(x.w, p, m, x.room);
    }
    return {m > 0 ? WordLength(p, an + bn) : m, stored};
  }
  if (an <= kStack && bn <= kStack) return detail::MulWordsOnStack(acc, x, b);
  return detail::MulWordsLong(acc, x, b, scratch);
}

// x[0..n] := x[0..n) · word and acc[0..n] the same, for n > 0, in one pass over x's limbs, each
// limb product stored into both at once; returns the product's words without leading zeros.
// Both have room for n + 1 words. Stack: none.
[[gnu::always_inline]] inline int MulWord(std::uint16_t* acc, std::uint16_t* x, int n,
                                          std::uint16_t word) {
  assert(n > 0);
  constexpr int w = kWordsPerLimb;
  const int whole = n / w;
  const int part = n % w;
  Limb carry = 0;
  Limb last = 0;  // the top whole limb's product
  for (int i = 0; i < whole; ++i) {
    const Wide p = static_cast<Wide>(LoadLimb(x + w * i)) * word + carry;
    StoreLimb(acc + w * i, Low(p));
    StoreLimb(x + w * i, Low(p));
    carry = High(p);
    last = Low(p);
  }
  // The top part words and the carry: less than a limb, as a word times x's part words has at
  // most part + 1 words.
  std::uint16_t* const x_top = x + w * whole;
  std::uint16_t* const acc_top = acc + w * whole;
  Limb top = 0;
  for (int k = part - 1; k >= 0; --k) top = top << kWordBits | x_top[k];
  top = top * word + carry;
  for (int k = 0; k <= part; ++k) {
    const auto v = static_cast<std::uint16_t>(top >> (kWordBits * k));
    acc_top[k] = v;
    x_top[k] = v;
  }
  // The length from the top two limbs in registers; the words only where both are zero.
  const auto words_in = [](Limb limb) {
    return (std::bit_width(limb) + kWordBits - 1) / kWordBits;
  };
  if (top != 0) return w * whole + words_in(top);
  if (last != 0) return w * (whole - 1) + words_in(last);
  int len = w * whole;
  while (len > 0 && x[len - 1] == 0) --len;
  return len;
}

// What PowerWords made: the products that fit, and the power's words without leading zeros.
struct WordPower {
  int made;
  int words;
};

// The scratch that PowerWords needs lent for a capacity of up to kMaxWords words (measured:
// 1838 limbs).
inline constexpr int kPowerWordsScratchLimbs = 10 * kMaxLimbs;

// Of up to calls >= 1 products x := x · base from x = base, the one with x = base^j is made only
// while base^j has at most capacity - base_words words (base_words counting the base's leading
// zero words, 2·base_words <= capacity): x := base^(made+1) for the count made of those that
// fit, at least 1, written over base_words + max(base_words, the words of base^made) words, at
// most capacity. x may be base. Stack: under 4 KB.
WordPower PowerWords(std::uint16_t* x, const std::uint16_t* base, int base_words, int calls,
                     int capacity, ScratchLimbs scratch);

// ---- Division -------------------------------------------------------------------------------

// A division of a dividend and a divisor of a few limbs, loaded from their words once: the
// divisor's copy, both normalized lengths and the comparison come from those limbs, and the
// results go out as whole limbs. Holds nothing to release, so its owner may end at any point.
class ShortDivision {
 public:
  // Whether the operands of these word lengths go by this division.
  static bool Holds(int dividend_words, int divisor_words) {
    return 0 < dividend_words && dividend_words <= kWords && 0 < divisor_words &&
           divisor_words <= kWords;
  }

  // Loads u and v, both held (Holds).
  [[gnu::always_inline]] ShortDivision(WordsIn u, WordsIn v) {
    const int u_given = Count(u.n);
    const int v_given = Count(v.n);
    assert(Holds(u_given, v_given) && u_given <= u.room && v_given <= v.room);
    un_ = FromWords<kWords>(u_, u.w, u_given, u.room);
    vn_ = FromWords<kWords>(v_, v.w, v_given, v.room);
    v_given_ = v_given;
    u_words_ = Count(WordLength(u_, un_));
    v_words_ = Count(WordLength(v_, vn_));
  }

  // to[0..v.n) := the divisor's words as given, leading zeros included; to.w[v.n..to.room)
  // keep their values.
  [[gnu::always_inline]] void CopyDivisor(WordsOut to) const {
    ToWords<kWords>(to.w, v_, v_given_, to.room);
  }
  // The operands' words without their leading zero words.
  int DividendWords() const { return u_words_; }
  int DivisorWords() const { return v_words_; }
  // Whether the dividend is at least the divisor.
  [[gnu::always_inline]] bool AtLeast() const {
    if (u_words_ != v_words_) return u_words_ > v_words_;
    int i = LimbsFor(u_words_) - 1;
    while (i >= 0 && u_[i] == v_[i]) --i;
    return i < 0 || u_[i] > v_[i];
  }

  // For a dividend at least the nonzero divisor: quotient and rem receive the quotient and the
  // remainder over length words (the dividend's as given, at least its own), zero words above
  // them, and x the quotient's own words. Returns the quotient's and the remainder's words.
  struct Result {
    int quotient_words;
    int remainder_words;
  };
  [[gnu::always_inline]] Result Divide(WordsOut quotient, WordsOut rem, WordsOut x,
                                       int length) const {
    length = Count(length);
    const int an = LimbsFor(u_words_);
    const int dn = LimbsFor(v_words_);
    assert(dn > 0 && an >= dn);
    // The results' limbs above their lengths stay zero, so that both go out over the dividend's
    // length as whole limbs, without a loop of zero words after them.
    Limb q[kShortLimbs] = {}, r[kShortLimbs] = {};
    DivRemFew(q, r, u_, an, v_, dn);
    const int quotient_words = Count(WordLength(q, an - dn + 1));
    const int remainder_words = Count(WordLength(r, dn));
    ToWords<kWords>(quotient.w, q, length, quotient.room);
    ToWords<kWords>(rem.w, r, length, rem.room);
    ToWords<kWords>(x.w, q, quotient_words, x.room);
    return {quotient_words, remainder_words};
  }

 private:
  static constexpr int kWords = kShortLimbs * kWordsPerLimb;

  // n, which is not negative: told to the compiler, so that the limb and word counts taken from
  // it divide by kWordsPerLimb without a correction for the sign.
  static int Count(int n) {
    assert(n >= 0);
    if (n < 0) __builtin_unreachable();
    return n;
  }

  Limb u_[kShortLimbs];
  Limb v_[kShortLimbs];
  int un_;
  int vn_;
  int v_given_;  // the divisor's words as given
  int u_words_;  // the operands' words without leading zeros
  int v_words_;
};

// The scratch that DivideWords needs lent for operands of up to kMaxWords words (measured: 1697
// limbs).
inline constexpr int kDivideWordsScratchLimbs = 10 * kMaxLimbs;

// For u >= v > 0, both normalized (their top words nonzero): quotient and rem receive the
// quotient and the remainder of u by v over length >= u.n words, zero words above them, and x
// the quotient's own words. Returns the quotient's and the remainder's words. x.w may be u.w.
// Stack: under 2 KB.
ShortDivision::Result DivideWords(WordsOut quotient, WordsOut rem, WordsOut x, int length,
                                  WordsIn u, WordsIn v, ScratchLimbs scratch);

// ---- Decimal conversion and roots ------------------------------------------------------------

// The scratch that DecimalGroups needs lent for up to kMaxWords words, its first call's table of
// powers included (measured: 1920 limbs).
inline constexpr int kDecimalGroupsScratchLimbs = 10 * kMaxLimbs;

// groups := the groups of nine decimal digits of words[0..n): DecimalGroups of decimal.hpp, on
// the scratch lent. Stack: under 2 KB.
inline int DecimalGroups(std::uint32_t* groups, const std::uint16_t* words, int n, int readable,
                         ScratchLimbs scratch) {
  Arena arena(scratch.limbs, scratch.size);
  return DecimalGroups(groups, words, n, readable, arena);
}

// The scratch that ParseDecimal needs lent for the digits of up to kMaxWords words, its first
// call's table of powers included (measured: 1942 limbs).
inline constexpr int kParseDecimalScratchLimbs = 10 * kMaxLimbs;

// x := the value of the n decimal digits at p, most significant first, 0 < n <= kMaxDigits,
// over its words without leading zeros, which it returns; -1, with x unchanged, when they are
// more than x.room. Stack: under 4 KB, 2 KB of them the value's limbs.
int ParseDecimal(WordsOut x, const char* p, std::size_t n, ScratchLimbs scratch);

// The scratch that RootWords needs lent for a radicand of up to kMaxWords words (measured: 4510
// limbs, 8709 with 32-bit limbs).
inline constexpr int kRootWordsScratchLimbs = kMaxArenaLimbs;

// x[0..n) := floor(x^(1/degree)) for x >= 1, 0 < n <= kMaxWords, degree >= 2, over
// min(n, the root's limbs' words) words, which it returns (the top ones may be zero); pass() is
// called at the start of each Newton pass. Stack: under 4 KB.
int RootWords(std::uint16_t* x, int n, int degree, PassStart pass, ScratchLimbs scratch);

}  // namespace vln::nat
