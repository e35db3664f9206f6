// Multiplication and powers.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "vln/internal.hpp"
#include "vln/nat/convert.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/tuning.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

// Operands of at most this many limbs each are multiplied on the stack by the schoolbook loop of
// MulSmall, without the arena and the limb layer's dispatch.
constexpr int kSmallLimbs = nat::kShortLimbs / 2;
constexpr int kLimbWords = nat::kWordsPerLimb;

// Steps of the small product and the accumulator scan, inlined where they are used: at these
// sizes a call costs as much as the step.
#define VLN_INLINE inline __attribute__((always_inline))
VLN_INLINE void LoadSmall(nat::Limb* a, const Vln& x, int n);
void MulSmall(nat::Limb* r, const nat::Limb* a, int an, const nat::Limb* b, int bn);
VLN_INLINE int SmallWordLength(const nat::Limb* p, int n);
VLN_INLINE void StoreSmall(std::uint16_t* words, int capacity, const nat::Limb* p, int n);
void ClearAccumulators(int stored, int max_words);
void ZeroAccumulators(int max_words);
void StoreProduct(const nat::Nat& product, int m, std::int16_t sign, Vln& x);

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
    LoadSmall(a, x, xn);
    LoadSmall(b, y, yn);
    MulSmall(p, a, an, b, bn);
    if (m > 0) {
      // ProdAcc takes all the product's limbs when it has room, zeros above m included.
      if (max_words >= 2 * kSmallLimbs * kLimbWords) {
        const int n = an + bn;
        for (int i = 0; i < 2 * kSmallLimbs; ++i)
          nat::StoreLimb(acc.Words + kLimbWords * i, i < n ? p[i] : 0);
        stored = 2 * kSmallLimbs * kLimbWords;
      } else {
        StoreSmall(acc.Words, max_words, p, m);
      }
      StoreSmall(x.Words, x.MaxLen, p, m);
    }
    x.Len = static_cast<std::int16_t>(m > 0 ? SmallWordLength(p, an + bn) : m);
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
    StoreProduct(product, m, sign, x);
  }
  ClearAccumulators(stored, max_words);
}

void MulInt(std::int16_t n, Vln& x) {
  SetInt(n, Work(4));
  Multiply(Work(4), x);
}

namespace {

// a[0..n) := the limbs at words and words[0..kLimbWords·n) := a[0..n), n <= 2·kSmallLimbs, one
// move per limb: a loop of them would become a call of memcpy or a string move, dearer at these
// sizes.
VLN_INLINE void LoadLimbs(nat::Limb* a, const std::uint16_t* words, int n) {
  static_assert(kSmallLimbs == 4);
  switch (n) {
    case 4:
      a[3] = nat::LoadLimb(words + 3 * kLimbWords);
      [[fallthrough]];
    case 3:
      a[2] = nat::LoadLimb(words + 2 * kLimbWords);
      [[fallthrough]];
    case 2:
      a[1] = nat::LoadLimb(words + kLimbWords);
      [[fallthrough]];
    case 1:
      a[0] = nat::LoadLimb(words);
      [[fallthrough]];
    default:
      break;
  }
}
VLN_INLINE void StoreLimbs(std::uint16_t* words, const nat::Limb* a, int n) {
  static_assert(kSmallLimbs == 4);
  switch (n) {
    case 8:
      nat::StoreLimb(words + 7 * kLimbWords, a[7]);
      [[fallthrough]];
    case 7:
      nat::StoreLimb(words + 6 * kLimbWords, a[6]);
      [[fallthrough]];
    case 6:
      nat::StoreLimb(words + 5 * kLimbWords, a[5]);
      [[fallthrough]];
    case 5:
      nat::StoreLimb(words + 4 * kLimbWords, a[4]);
      [[fallthrough]];
    case 4:
      nat::StoreLimb(words + 3 * kLimbWords, a[3]);
      [[fallthrough]];
    case 3:
      nat::StoreLimb(words + 2 * kLimbWords, a[2]);
      [[fallthrough]];
    case 2:
      nat::StoreLimb(words + kLimbWords, a[1]);
      [[fallthrough]];
    case 1:
      nat::StoreLimb(words, a[0]);
      [[fallthrough]];
    default:
      break;
  }
}

// The mask of a limb's low n words, 0 < n < kLimbWords.
VLN_INLINE nat::Limb LowWords(int n) {
  return ~nat::Limb{0} >> (16 * (kLimbWords - n));
}

// a[0..LimbsFor(n)) := x's low n words, n <= x.Len. A partial top limb is loaded whole and masked
// when the record's capacity covers all its words.
VLN_INLINE void LoadSmall(nat::Limb* a, const Vln& x, int n) {
  const int whole = n / kLimbWords, part = n % kLimbWords;
  LoadLimbs(a, x.Words, whole);
  if (part == 0) return;
  if (kLimbWords * (whole + 1) <= x.MaxLen) {
    a[whole] = nat::LoadLimb(x.Words + kLimbWords * whole) & LowWords(part);
  } else {
    nat::PackShort(a + whole, x.Words + kLimbWords * whole, part);
  }
}

// The words of p[0..n) without its leading zeros.
VLN_INLINE int SmallWordLength(const nat::Limb* p, int n) {
  while (n > 0 && p[n - 1] == 0) --n;
  if (n == 0) return 0;
  return kLimbWords * (n - 1) + (nat::kLimbBits + 15 - std::countl_zero(p[n - 1])) / 16;
}

// words[0..n) := the low n words of p, words above n unchanged, in a record of the given
// capacity. A partial top limb is merged with the words above it when the capacity covers them.
VLN_INLINE void StoreSmall(std::uint16_t* words, int capacity, const nat::Limb* p, int n) {
  const int whole = n / kLimbWords, part = n % kLimbWords;
  StoreLimbs(words, p, whole);
  if (part == 0) return;
  std::uint16_t* const top = words + kLimbWords * whole;
  if (kLimbWords * (whole + 1) <= capacity) {
    const nat::Limb mask = LowWords(part);
    nat::StoreLimb(top, (nat::LoadLimb(top) & ~mask) | (p[whole] & mask));
  } else {
    nat::UnpackShort(top, p + whole, part);
  }
}

// r[0..n+bn) := a · b for an a of n limbs, row by row with the row unrolled.
template <int n>
void MulRows(nat::Limb* r, const nat::Limb* a, const nat::Limb* b, int bn) {
  std::fill_n(r, n, 0);
  for (int i = 0; i < bn; ++i) {
    nat::Limb carry = 0;
    for (int j = 0; j < n; ++j) {
      const nat::Wide t = static_cast<nat::Wide>(a[j]) * b[i] + r[i + j] + carry;
      r[i + j] = nat::Low(t);
      carry = nat::High(t);
    }
    r[i + n] = carry;
  }
}

// r[0..an+bn) := a · b for an, bn <= kSmallLimbs.
void MulSmall(nat::Limb* r, const nat::Limb* a, int an, const nat::Limb* b, int bn) {
  static_assert(kSmallLimbs == 4);
  switch (an) {
    case 0:
      std::fill_n(r, bn, 0);
      return;
    case 1:
      return MulRows<1>(r, a, b, bn);
    case 2:
      return MulRows<2>(r, a, b, bn);
    case 3:
      return MulRows<3>(r, a, b, bn);
    default:
      return MulRows<4>(r, a, b, bn);
  }
}

using Chunk = std::uint64_t __attribute__((vector_size(32)));
constexpr int kChunkWords = sizeof(Chunk) / sizeof(std::uint16_t);

// Whether words[0..n) are all zero, n >= kChunkWords: a chunk at each end and the aligned
// chunks between them, so that no load crosses a cache line there.
VLN_INLINE bool ZeroChunks(const std::uint16_t* words, int n) {
  Chunk c0, c1, c2{}, c3{};
  std::memcpy(&c0, words, sizeof c0);
  std::memcpy(&c1, words + n - kChunkWords, sizeof c1);
  const auto start = reinterpret_cast<std::uintptr_t>(words);
  int i = static_cast<int>((0 - start) % sizeof(Chunk) / 2);
  const int last =
      n - static_cast<int>((start + 2 * static_cast<std::uintptr_t>(n)) % sizeof(Chunk) / 2);
  // c |= the aligned chunk at word k.
  const auto put = [words](Chunk& c, int k) {
    Chunk t;
    std::memcpy(&t, __builtin_assume_aligned(words + k, sizeof(Chunk)), sizeof t);
    c |= t;
  };
  for (; i + 4 * kChunkWords <= last; i += 4 * kChunkWords) {
    put(c0, i);
    put(c1, i + kChunkWords);
    put(c2, i + 2 * kChunkWords);
    put(c3, i + 3 * kChunkWords);
  }
  for (; i + kChunkWords <= last; i += kChunkWords) put(c0, i);
  const Chunk c = (c0 | c1) | (c2 | c3);
  return (c[0] | c[1] | c[2] | c[3]) == 0;
}

// Whether words[0..n) are all zero.
VLN_INLINE bool Zero(const std::uint16_t* words, int n) {
  if (n >= kChunkWords) return ZeroChunks(words, n);
  unsigned any = 0;
  for (int i = 0; i < n; ++i) any |= words[i];
  return any == 0;
}

// Bit 0 set when acc[0..acc_words) holds a nonzero word, bit 1 when carry[0..carry_words) does.
// An AVX2 build is chosen at run time where the processor has it; the portable build pins the
// baseline one, so that it is tested too.
#if defined(__x86_64__) && !defined(VLN_PORTABLE_KERNELS)
__attribute__((target_clones("avx2", "default")))
#endif
unsigned
NonzeroAccumulators(const std::uint16_t* acc, int acc_words, const std::uint16_t* carry,
                    int carry_words) {
  return (Zero(acc, acc_words) ? 0u : 1u) | (Zero(carry, carry_words) ? 0u : 2u);
}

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
  const unsigned nonzero = NonzeroAccumulators(acc + stored, acc_words, carry, carry_words);
  if (nonzero & 1) [[unlikely]]
    std::fill_n(acc + stored, acc_words, 0);
  if (nonzero & 2) [[unlikely]]
    std::fill_n(carry, carry_words, 0);
  if (known != nullptr) *known = AccumulatorRecord{stored, max_words};
}

// Both accumulators := 0 over max_words words, as a refused product leaves them.
void ZeroAccumulators(int max_words) {
  std::fill_n(OwnProdAcc().Words, max_words, 0);
  std::fill_n(OwnCarryAcc().Words, max_words, 0);
  if (AccumulatorRecord* known = KnownAccumulators()) *known = AccumulatorRecord{0, max_words};
}

// ProdAcc and x := the product's m words (none when m <= 0), x normalized with the sign.
void StoreProduct(const nat::Nat& product, int m, std::int16_t sign, Vln& x) {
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

#undef VLN_INLINE
