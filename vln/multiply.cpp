// Multiplication and powers.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "vln/internal.hpp"
#include "vln/nat/basecase.hpp"
#include "vln/nat/convert.hpp"
#include "vln/nat/cpu.hpp"
#include "vln/nat/mul.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/power.hpp"
#include "vln/nat/tuning.hpp"
#include "vln/vln.hpp"
#include "vln/words.hpp"

namespace vln {
namespace {

// Operands of at most this many limbs each are multiplied on the stack by the limb layer's
// short product, without the arena and the kernels' dispatch.
constexpr int kSmallLimbs = nat::kShortLimbs / 2;
constexpr int kLimbWords = nat::kWordsPerLimb;
// Operands of at most this many limbs each are loaded onto the stack straight from their words,
// and the product stored from there, without the arena's copies.
constexpr int kStackLimbs = nat::kMovedWords / (2 * kLimbWords);

void ClearAccumulators(Vln& acc, int stored, int max_words);
void ZeroAccumulators(int max_words);
void StoreProduct(Vln& x, const nat::Nat& product, int m, std::int16_t sign);

#if VLN_HAVE_AMD64_BASECASE
// Where the assembler basecase forms the whole product, it writes the product's limbs straight
// into ProdAcc's words (acc), which then hold whole limbs as on the other paths: the routine is
// outside C++, so storing limbs into 16-bit words breaks no aliasing rule. Returns false, having
// done nothing, where it does not apply: another kernel, a length of 0, or ProdAcc too short.
// b is a for a square (bn = an).
bool MulIntoWords(Vln& acc, const nat::Limb* a, int an, const nat::Limb* b, int bn, bool square,
                  int max_words) {
  if (!nat::cpu::RunsMulx() || an == 0 || bn == 0 || max_words < (an + bn) * kLimbWords)
    return false;
  auto* r = reinterpret_cast<nat::Limb*>(acc.Words);
  if (square) {
    if (an >= nat::kKaratsubaSqrThreshold) return false;
    nat::amd64::SqrBasecase(r, a, an);
  } else {
    if (an < bn) {
      std::swap(a, b);
      std::swap(an, bn);
    }
    if (bn >= nat::kKaratsubaMulThreshold) return false;
    nat::amd64::MulBasecase(r, a, an, b, bn);
  }
  return true;
}

// The limb at words, loaded in one move of its 8 bytes; the empty asm keeps the compiler from
// merging two such loads into one of 16 bytes, which could not take its bytes from the two
// stores that wrote them and would wait for them to reach the cache.
[[gnu::always_inline]] inline nat::Limb LoadLimbAlone(const std::uint16_t* words) {
  nat::Limb limb = nat::LoadLimb(words);
  asm("" : "+r"(limb));
  return limb;
}

// x's words[0..m) := the product's words at words (whole limbs the routine wrote); x's words
// above m keep their values.
void CopyProductWords(Vln& x, const std::uint16_t* words, int m) {
  const int whole = m / kLimbWords;
  const int part = m % kLimbWords;
  for (int i = 0; i < whole; ++i)
    nat::StoreLimb(x.Words + kLimbWords * i, LoadLimbAlone(words + kLimbWords * i));
  if (part == 0) return;
  const nat::Limb top = LoadLimbAlone(words + kLimbWords * whole);
  std::uint16_t* const to = x.Words + kLimbWords * whole;
  if (kLimbWords * (whole + 1) <= x.MaxLen) {
    const nat::Limb mask = nat::LowWords(part);
    nat::StoreLimb(to, (nat::LoadLimb(to) & ~mask) | (top & mask));
  } else {
    for (int k = 0; k < part; ++k) to[k] = static_cast<std::uint16_t>(top >> (nat::kWordBits * k));
  }
}

// The words that hold the product's n limbs at words, its leading zeros left out.
int ProductWordLength(const std::uint16_t* words, int n) {
  while (n > 0) {
    const nat::Limb top = LoadLimbAlone(words + kLimbWords * (n - 1));
    if (top != 0) {
      const int top_bits = nat::kLimbBits - std::countl_zero(top);
      return kLimbWords * (n - 1) + (top_bits + nat::kWordBits - 1) / nat::kWordBits;
    }
    --n;
  }
  return 0;
}
#endif

// Multiply's product of operands of at most kStackLimbs limbs each, in arrays on the stack, into
// ProdAcc (acc) and x; returns how many of ProdAcc's words hold the product or zero. Apart from
// Multiply, whose short products need a smaller frame.
[[gnu::noinline]] int MulOnStack(const Vln& y, Vln& x, Vln& acc, int max_words, int m,
                                 std::int16_t sign) {
  const int xn = std::max<int>(x.Len, 0);
  const int yn = std::max<int>(y.Len, 0);
  const int an = nat::LimbsFor(xn);
  const int bn = nat::LimbsFor(yn);
  nat::Limb a[kStackLimbs], b[kStackLimbs], p[2 * kStackLimbs];
  nat::FromWords<kStackLimbs * kLimbWords>(a, x.Words, xn, x.MaxLen);
  if (&x != &y) nat::FromWords<kStackLimbs * kLimbWords>(b, y.Words, yn, y.MaxLen);
#if VLN_HAVE_AMD64_BASECASE
  if (m > 0 && MulIntoWords(acc, a, an, &x == &y ? a : b, bn, &x == &y, max_words)) {
    const int limb_words = (an + bn) * kLimbWords;
    CopyProductWords(x, acc.Words, m);
    x.Len = static_cast<std::int16_t>(ProductWordLength(acc.Words, an + bn));
    x.Sign = sign;
    return limb_words;
  }
#endif
  UnitArena arena;
  if (&x == &y) {
    nat::Sqr(p, a, an, arena);
  } else {
    nat::Mul(p, a, an, b, bn, arena);
  }
  int stored = std::max(m, 0);
  if (m > 0) {
    // As on Multiply's short path: ProdAcc takes the whole limbs where it has room.
    const int limb_words = (an + bn) * kLimbWords;
    if (max_words >= limb_words) {
      nat::ToWords<2 * kStackLimbs * kLimbWords>(acc.Words, p, limb_words, limb_words);
      stored = limb_words;
    } else {
      nat::ToWords<2 * kStackLimbs * kLimbWords>(acc.Words, p, m, max_words);
    }
    nat::ToWords<2 * kStackLimbs * kLimbWords>(x.Words, p, m, x.MaxLen);
  }
  x.Len = static_cast<std::int16_t>(m > 0 ? nat::WordLength(p, an + bn) : m);
  x.Sign = sign;
  return stored;
}

}  // namespace

// The product is formed in limbs and written into ProdAcc's words and x's, so y may be x. What
// the accumulators show afterwards: ProdAcc holds the product's m words and zeros up to MaxWords;
// CarryAcc is zero over MaxWords, as after a refused product, which leaves both accumulators
// zero.
void Multiply(const Vln& y, Vln& x) {
  const std::int16_t sign = static_cast<std::int16_t>(x.Sign * y.Sign);
  const int max_words = GetMaxWords();
  // The product must fit x by the lengths; it must also fit the accumulators and the limb
  // arrays below, which matters only for a target larger than the working size.
  const int m = x.Len + y.Len;
  if (m > x.MaxLen || m > max_words || m > kMaxCapacity) {
    ZeroAccumulators(max_words);
    Warn("multiply result - too big error");
    return;
  }

  const int xn = std::max<int>(x.Len, 0);  // a length below 0 holds no words
  const int yn = std::max<int>(y.Len, 0);
  const int an = nat::LimbsFor(xn);
  const int bn = nat::LimbsFor(yn);
  Vln& acc = OwnProdAcc();
  int stored = std::max(m, 0);  // ProdAcc's words known to hold the product or zero
  if (an <= kSmallLimbs && bn <= kSmallLimbs) {
    nat::Limb a[kSmallLimbs], b[kSmallLimbs], p[2 * kSmallLimbs];
    // A partial top limb is loaded whole and masked, or stored whole and merged, where the
    // record's capacity covers its words.
    nat::FromWords<kSmallLimbs * kLimbWords>(a, x.Words, xn, x.MaxLen);
    nat::FromWords<kSmallLimbs * kLimbWords>(b, y.Words, yn, y.MaxLen);
    nat::MulShort(p, a, an, b, bn);
    if (m > 0) {
      // ProdAcc takes the product's whole limbs when it has room, the zero words above m in
      // the top one included, so that fewer of its words are left to clear.
      const int limb_words = (an + bn) * kLimbWords;
      if (max_words >= limb_words) {
        nat::ToWords<2 * kSmallLimbs * kLimbWords>(acc.Words, p, limb_words, limb_words);
        stored = limb_words;
      } else {
        nat::ToWords<2 * kSmallLimbs * kLimbWords>(acc.Words, p, m, max_words);
      }
      nat::ToWords<2 * kSmallLimbs * kLimbWords>(x.Words, p, m, x.MaxLen);
    }
    x.Len = static_cast<std::int16_t>(m > 0 ? nat::WordLength(p, an + bn) : m);
    x.Sign = sign;
  } else if (an <= kStackLimbs && bn <= kStackLimbs) {
    stored = MulOnStack(y, x, acc, max_words, m, sign);
  } else {
    UnitArena arena;
    nat::Scratch scratch(arena);
    nat::Nat a = scratch.Make(an);
    nat::Nat product = scratch.Make(an + bn);
    nat::Load(a, x.Words, xn);
    if (&x == &y) {
      nat::Sqr(product, a, arena);
    } else {
      nat::Nat b = scratch.Make(bn);
      nat::Load(b, y.Words, yn);
      nat::Mul(product, a, b, arena);
    }
    StoreProduct(x, product, m, sign);
  }
  ClearAccumulators(acc, stored, max_words);
}

namespace {
// The words that hold a nonzero limb.
int WordsIn(nat::Limb limb) {
  return (std::bit_width(limb) + nat::kWordBits - 1) / nat::kWordBits;
}
}  // namespace

// Work(4) := n, then the product of x and that one word in one pass over x's limbs, each
// limb product stored into ProdAcc and x at once; the effects are those of Multiply(Work(4), x).
// Multiply itself takes the rest: a refused product, an x without words, and x = Work(4).
void MulInt(std::int16_t n, Vln& x) {
  Vln& factor = Work(4);
  SetInt(n, factor);
  const int max_words = GetMaxWords();
  const int xn = x.Len;
  const int m = xn + 1;
  if (&x == &factor || xn <= 0 || m > x.MaxLen || m > max_words || m > kMaxCapacity)
    return Multiply(factor, x);

  Vln& acc = OwnProdAcc();
  const nat::Limb word = factor.Words[0];
  const int whole = xn / kLimbWords;
  const int part = xn % kLimbWords;
  nat::Limb carry = 0;
  nat::Limb last = 0;  // the top whole limb's product
  for (int i = 0; i < whole; ++i) {
    const nat::Wide p =
        static_cast<nat::Wide>(nat::LoadLimb(x.Words + kLimbWords * i)) * word + carry;
    nat::StoreLimb(acc.Words + kLimbWords * i, nat::Low(p));
    nat::StoreLimb(x.Words + kLimbWords * i, nat::Low(p));
    carry = nat::High(p);
    last = nat::Low(p);
  }
  // The top part words and the carry: less than a limb, as a word times x's part words has at
  // most part + 1 words.
  std::uint16_t* const x_top = x.Words + kLimbWords * whole;
  std::uint16_t* const acc_top = acc.Words + kLimbWords * whole;
  nat::Limb top = 0;
  for (int k = part - 1; k >= 0; --k) top = top << nat::kWordBits | x_top[k];
  top = top * word + carry;
  for (int k = 0; k <= part; ++k) {
    const auto w = static_cast<std::uint16_t>(top >> (nat::kWordBits * k));
    acc_top[k] = w;
    x_top[k] = w;
  }
  // The length from the top two limbs in registers; the words only where both are zero.
  int len;
  if (top != 0) {
    len = kLimbWords * whole + WordsIn(top);
  } else if (last != 0) {
    len = kLimbWords * (whole - 1) + WordsIn(last);
  } else {
    len = kLimbWords * whole;
    while (len > 0 && x.Words[len - 1] == 0) --len;
  }
  x.Len = static_cast<std::int16_t>(len);
  x.Sign = static_cast<std::int16_t>(x.Sign * factor.Sign);
  ClearAccumulators(acc, m, max_words);
}

namespace {

// ProdAcc's words (prod_acc is ProdAcc) from stored up to max_words := 0, and CarryAcc's words
// below max_words. While
// the unit's record holds, only the words it wrote since are stored to. Otherwise the
// accumulators are mostly zero there already: reading the words is cheaper than storing to all
// of them, so they are stored only when one is not zero; and the record starts again.
void ClearAccumulators(Vln& prod_acc, int stored, int max_words) {
  std::uint16_t* acc = prod_acc.Words;
  AccumulatorRecord* known = KnownAccumulators();
  if (known != nullptr && known->max_words == max_words) {
    if (known->prod_end > stored) std::fill(acc + stored, acc + known->prod_end, 0);
    known->prod_end = stored;
    return;
  }
  std::uint16_t* carry = OwnCarryAcc().Words;
  const int acc_words = std::max(max_words - stored, 0);
  const int carry_words = std::max(max_words, 0);
  ClearBoth(acc + stored, acc_words, carry, carry_words);
  if (known != nullptr) *known = AccumulatorRecord{stored, max_words};
}

// Both accumulators := 0 over max_words words, as a refused product leaves them.
void ZeroAccumulators(int max_words) {
  std::fill_n(OwnProdAcc().Words, max_words, 0);
  std::fill_n(OwnCarryAcc().Words, max_words, 0);
  if (AccumulatorRecord* known = KnownAccumulators()) *known = AccumulatorRecord{0, max_words};
}

// ProdAcc and x := the product's m words (none when m <= 0), x normalized with the sign.
void StoreProduct(Vln& x, const nat::Nat& product, int m, std::int16_t sign) {
  if (m > 0) {
    nat::Store(OwnProdAcc().Words, m, product);
    std::copy_n(OwnProdAcc().Words, m, x.Words);
  }
  x.Len = static_cast<std::int16_t>(m > 0 ? nat::WordLength(product) : m);
  x.Sign = sign;
}

// s^e in 16-bit arithmetic, the sign that e - 1 products of a number of sign s with one of the
// same sign leave, each taking the product of the signs.
std::int16_t SignPower(std::int16_t s, int e) {
  std::uint32_t result = 1;
  std::uint32_t square = static_cast<std::uint16_t>(s);
  for (; e > 0; e /= 2) {
    if (e % 2 == 1) result = result * square & 0xFFFF;
    square = square * square & 0xFFFF;
  }
  return static_cast<std::int16_t>(result);
}

}  // namespace

// The result of n - 1 calls of Multiply(Work(1), x). The j-th call is made when the length of
// x^j (x's own length for j = 1) plus the base's length fits; as that length never shrinks and a
// refused call changes nothing, the calls made are the first k, for the largest x^k that fits,
// and every later one warns. x becomes x^k · x, with the effects of those calls on x, ProdAcc
// and CarryAcc. The limb layer finds k and the power (nat/power.cpp).
void Power(std::int16_t n, Vln& x) {
  Vln& base = Work(1);
  Copy(x, base);
  if (n < 2) return;
  const int calls = n - 1;
  if (&x == &base || x.Len < 0) {  // squares x again and again; or no words at all
    for (int i = 0; i < calls; ++i) Multiply(base, x);
    return;
  }

  const int max_words = GetMaxWords();
  const int capacity = std::min({static_cast<int>(x.MaxLen), max_words, kMaxCapacity});
  const int base_words = base.Len;  // leading zero words count in every length test
  int made = 0;
  if (2 * base_words <= capacity) {
    const int room = capacity - base_words;  // words that x^j may have for the next call
    UnitArena arena;
    nat::Scratch scratch(arena);
    nat::Nat b = scratch.Make(nat::LimbsFor(base_words));
    nat::Load(b, base.Words, base_words);
    nat::Nat product = scratch.Make(nat::PowerChainLimbs(capacity));
    const nat::PowerChain chain = nat::RaiseChain(product, b, base_words, calls, room, arena);
    made = chain.made;
    const int last_words = chain.last_words;
    const int words = nat::WordLength(product);
    nat::Store(x.Words, base_words + std::max(base_words, last_words), product);
    x.Len = static_cast<std::int16_t>(words);
    x.Sign = SignPower(base.Sign, made + 1);
    if (made == calls) {
      Vln& acc = OwnProdAcc();
      std::copy_n(x.Words, words, acc.Words);
      ClearAccumulators(acc, words, max_words);
    }
  }
  if (made < calls) ZeroAccumulators(max_words);
  for (int i = made; i < calls; ++i) Warn("multiply result - too big error");
}

}  // namespace vln
