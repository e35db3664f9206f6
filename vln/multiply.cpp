// Multiplication and powers.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "vln/internal.hpp"
#include "vln/nat/convert.hpp"
#include "vln/nat/mul.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/tuning.hpp"
#include "vln/vln.hpp"
#include "vln/words.hpp"

namespace vln {
namespace {

// Operands of at most this many limbs each are multiplied on the stack by the limb layer's
// short product, without the arena and the kernels' dispatch.
constexpr int kSmallLimbs = nat::kShortLimbs / 2;
constexpr int kLimbWords = nat::kWordsPerLimb;

void ClearAccumulators(int stored, int max_words);
void ZeroAccumulators(int max_words);
void StoreProduct(Vln& x, const nat::Nat& product, int m, std::int16_t sign);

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
    nat::Limb a[kSmallLimbs], b[kSmallLimbs];
    nat::Limb p[2 * kSmallLimbs] = {};  // zero limbs above the product's an + bn
    // A partial top limb is loaded whole and masked, or stored whole and merged, where the
    // record's capacity covers its words.
    nat::FromWords<kSmallLimbs * kLimbWords>(a, x.Words, xn, x.MaxLen);
    nat::FromWords<kSmallLimbs * kLimbWords>(b, y.Words, yn, y.MaxLen);
    nat::MulShort(p, a, an, b, bn);
    if (m > 0) {
      // ProdAcc takes all the product's limbs when it has room, zeros above m included.
      if (max_words >= 2 * kSmallLimbs * kLimbWords) {
        nat::ToWords<2 * kSmallLimbs * kLimbWords>(acc.Words, p, 2 * kSmallLimbs * kLimbWords,
                                                   2 * kSmallLimbs * kLimbWords);
        stored = 2 * kSmallLimbs * kLimbWords;
      } else {
        nat::ToWords<2 * kSmallLimbs * kLimbWords>(acc.Words, p, m, max_words);
      }
      nat::ToWords<2 * kSmallLimbs * kLimbWords>(x.Words, p, m, x.MaxLen);
    }
    x.Len = static_cast<std::int16_t>(m > 0 ? nat::WordLength(p, an + bn) : m);
    x.Sign = sign;
  } else {
    nat::Scratch scratch;
    nat::Nat a = scratch.Make(an);
    nat::Nat product = scratch.Make(an + bn);
    nat::Load(a, x.Words, xn);
    if (&x == &y) {
      nat::Sqr(product, a);
    } else {
      nat::Nat b = scratch.Make(bn);
      nat::Load(b, y.Words, yn);
      nat::Mul(product, a, b);
    }
    StoreProduct(x, product, m, sign);
  }
  ClearAccumulators(stored, max_words);
}

void MulInt(std::int16_t n, Vln& x) {
  SetInt(n, Work(4));
  Multiply(Work(4), x);
}

namespace {

// ProdAcc's words from stored up to max_words := 0, and CarryAcc's words below max_words. While
// the unit's record holds, only the words it wrote since are stored to. Otherwise the
// accumulators are mostly zero there already: reading the words is cheaper than storing to all
// of them, so they are stored only when one is not zero; and the record starts again.
void ClearAccumulators(int stored, int max_words) {
  std::uint16_t* acc = OwnProdAcc().Words;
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

// A bound a little above log2(a) for a nonzero a, from its top 53 bits, gathered bit by bit so
// that it reads the same from limbs of any width.
double Log2Above(const nat::Nat& a) {
  const int bits = nat::BitLength(a);
  const int low = std::max(bits - 53, 0);
  std::uint64_t lead = 0;  // a's bits from bit low up
  for (int i = bits - 1; i >= low; --i)
    lead = lead << 1 | (a.limb[i / nat::kLimbBits] >> (i % nat::kLimbBits) & 1);
  const double above = std::log2(static_cast<double>(lead + 1)) + low;
  return std::max(above, 0.0) * (1 + 1e-12) + 1e-12;
}

// An odd number raised to powers, each power j standing for base^j = odd^j · 2^(shift·j).
struct OddPower {
  const nat::Nat& odd;
  int shift;

  // The words that base^j takes when odd^j is power.
  int Words(const nat::Nat& power, int j) const {
    return (nat::BitLength(power) + shift * j + 15) / 16;
  }

  // r := odd^j for j >= 1, left to right by squares; t is scratch of r's room.
  void Raise(nat::Nat& r, nat::Nat& t, int j) const {
    nat::Set(r, odd);
    for (int bit = std::bit_width(static_cast<unsigned>(j)) - 2; bit >= 0; --bit) {
      nat::Sqr(t, r);
      if ((j >> bit) & 1) {
        Times(r, t);
      } else {
        nat::Set(r, t);
      }
    }
  }

  // r := a · odd; r apart from a.
  void Times(nat::Nat& r, const nat::Nat& a) const {
    if (odd.len == 1) {
      const nat::Limb top = nat::Mul1(r.limb, a.limb, a.len, odd.limb[0]);
      r.limb[a.len] = top;
      r.len = a.len + (top != 0);
    } else {
      nat::Mul(r, a, odd);
    }
  }
};

}  // namespace

// The result of n - 1 calls of Multiply(Work(1), x). The j-th call is made when the length of
// x^j (x's own length for j = 1) plus the base's length fits; as that length never shrinks and a
// refused call changes nothing, the calls made are the first k, for the largest x^k that fits,
// and every later one warns. x becomes x^k · x, with the effects of those calls on x, ProdAcc
// and CarryAcc. The power is raised on the base's odd part, and its factor of two is put in by
// one shift at the end.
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
    nat::Scratch scratch;
    nat::Nat b = scratch.Make(nat::LimbsFor(base_words));
    nat::Load(b, base.Words, base_words);
    // Room for odd^made, which has at most room words, times odd, and for a square below it.
    const int power_limbs = nat::LimbsFor(capacity) + 2;
    nat::Nat power = scratch.Make(power_limbs);  // odd^made
    nat::Nat next = scratch.Make(power_limbs);   // odd^(made+1)
    int shift = 0;
    int last_words = 0;  // the words of x^made
    if (b.len == 0) {
      made = calls;  // a zero stays a zero of no words, and every later call fits
    } else {
      // base = odd · 2^shift.
      int low = 0;
      while (b.limb[low] == 0) ++low;
      shift = nat::kLimbBits * low + std::countr_zero(b.limb[low]);
      nat::Nat odd = scratch.Make(b.len - low);
      std::copy(b.limb + low, b.limb + b.len, odd.limb);
      odd.len = b.len - low;
      if (shift % nat::kLimbBits != 0) {
        nat::ShiftRight(odd.limb, odd.limb, odd.len, shift % nat::kLimbBits);
      }
      nat::Trim(odd);
      const OddPower raise{odd, shift};

      // A first count of calls from the logarithm, which never counts one too many, and then
      // one call more while the next power fits.
      const double log2_base = Log2Above(b);
      made = calls;
      if (calls * log2_base + 1 > 16.0 * room) {
        made = std::max(1, static_cast<int>((16.0 * room - 1) / log2_base));
      }
      raise.Raise(power, next, made);
      assert(raise.Words(power, made) <= room);
      for (;;) {
        raise.Times(next, power);
        if (made == calls || raise.Words(next, made + 1) > room) break;
        nat::Set(power, next);
        ++made;
      }
      last_words = made == 1 ? base_words : raise.Words(power, made);
    }

    // x := x^made · x = odd^(made+1) · 2^(shift·(made+1)), over the words that the longest of
    // the products wrote into x.
    const int total_shift = shift * (made + 1);
    const int skip = total_shift / nat::kLimbBits;
    nat::Nat product = scratch.Make(skip + next.len + 1);
    std::fill_n(product.limb, skip, 0);
    product.len = 0;
    if (b.len != 0) {
      product.len = skip + next.len;
      if (total_shift % nat::kLimbBits == 0) {
        std::copy_n(next.limb, next.len, product.limb + skip);
      } else {
        product.limb[product.len] =
            nat::ShiftLeft(product.limb + skip, next.limb, next.len, total_shift % nat::kLimbBits);
        ++product.len;
      }
      nat::Trim(product);
    }
    const int words = nat::WordLength(product);
    nat::Store(x.Words, base_words + std::max(base_words, last_words), product);
    x.Len = static_cast<std::int16_t>(words);
    x.Sign = SignPower(base.Sign, made + 1);
    if (made == calls) {
      std::copy_n(x.Words, words, OwnProdAcc().Words);
      ClearAccumulators(words, max_words);
    }
  }
  if (made < calls) ZeroAccumulators(max_words);
  for (int i = made; i < calls; ++i) Warn("multiply result - too big error");
}

}  // namespace vln
