// Products in 52-bit digits with AVX-512 IFMA.
//
// vpmadd52luq and vpmadd52huq multiply eight pairs of 52-bit numbers at once and add the low or
// the high 52 bits of each 104-bit product into a 64-bit lane. So the operands are cut into
// 52-bit digits, and digit k of the product is the sum of the low halves of a_i·b_j with
// i + j = k and the high halves with i + j = k - 1. No operand has more than 616 digits, so a
// lane adds at most 2·616 halves below 2^52 and stays below 2^63: the carries wait for the end,
// when one pass takes them up while it packs the digits back into 64-bit limbs.
//
// The product's digits are formed sixteen at a time, k0..k0+16, in two registers of low halves
// and two of high halves: every digit a_i that reaches them, broadcast, multiplies the sixteen
// digits b[k0-i .. k0-i+16). b is copied with sixteen zero digits on either side, so that each
// such load stays in bounds and the digits past b's ends add nothing. The high halves belong one
// digit up: their registers are shifted by one lane as they join the low ones, and the lane
// shifted out goes to the next sixteen. Even and odd i add into registers of their own, which
// makes eight independent sums to cover the multiplier's latency.
#include "vln/nat/x86_64/ifma.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

#include "vln/nat/thresholds.hpp"

#if VLN_HAVE_IFMA
#include <immintrin.h>
#endif

namespace vln::nat {

#if VLN_HAVE_IFMA
namespace ifma {

namespace {

static_assert(kLimbBits == 64, "the digits are cut from 64-bit limbs");

constexpr int kDigitBits = 52;
constexpr Limb kDigitMask = (Limb{1} << kDigitBits) - 1;
constexpr int kStep = 16;  // product digits formed at once
constexpr int kPad = 16;   // zero digits on either side of b's copy

constexpr int DigitsFor(int limbs) {
  return (kLimbBits * limbs + kDigitBits - 1) / kDigitBits;
}
static_assert(2 * DigitsFor(kMaxLength) * kDigitMask < Limb{1} << 63);

// 13 limbs hold exactly 16 digits: the conversions go a group at a time, where every shift is
// a constant.
constexpr int kGroupLimbs = 13;
constexpr int kGroupDigits = 16;
static_assert(kGroupLimbs * kLimbBits == kGroupDigits * kDigitBits);

// Digit k of the 13 limbs at a: it starts at bit 52k of limb w and takes the bits above it from
// limb w + 1 unless it ends in limb w. One function per k, so that every shift is a constant.
template <int k>
inline Limb DigitOfGroup(const Limb* a) {
  constexpr int w = kDigitBits * k / kLimbBits;
  constexpr int shift = kDigitBits * k % kLimbBits;
  Limb v = a[w] >> shift;
  if constexpr (shift > kLimbBits - kDigitBits) v |= a[w + 1] << (kLimbBits - shift);
  return v & kDigitMask;
}

// Limb i of the 16 digits at d: the two or three digits under it.
template <int i>
inline Limb LimbOfGroup(const Limb* d) {
  constexpr int j = kLimbBits * i / kDigitBits;
  constexpr int shift = kLimbBits * i % kDigitBits;
  Limb limb = d[j] >> shift | d[j + 1] << (kDigitBits - shift);
  if constexpr (shift > 2 * kDigitBits - kLimbBits) limb |= d[j + 2] << (2 * kDigitBits - shift);
  return limb;
}

// d[0..16) := the digits of the 13 limbs at a.
template <std::size_t... k>
inline void GroupToDigits(Limb* d, const Limb* a, std::index_sequence<k...>) {
  ((d[k] = DigitOfGroup<static_cast<int>(k)>(a)), ...);
}
inline void GroupToDigits(Limb* d, const Limb* a) {
  GroupToDigits(d, a, std::make_index_sequence<kGroupDigits>());
}

// r[0..13) := the 13 limbs of the 16 digits at d.
template <std::size_t... i>
inline void GroupFromDigits(Limb* r, const Limb* d, std::index_sequence<i...>) {
  ((r[i] = LimbOfGroup<static_cast<int>(i)>(d)), ...);
}
inline void GroupFromDigits(Limb* r, const Limb* d) {
  GroupFromDigits(r, d, std::make_index_sequence<kGroupLimbs>());
}

// d[0..DigitsFor(n)) := the 52-bit digits of a[0..n), group by group; the last group from a copy
// with zero limbs above a.
void ToDigits(Limb* d, const Limb* a, int n) {
  int i = 0;
  for (; i + kGroupLimbs <= n; i += kGroupLimbs) {
    GroupToDigits(d + i / kGroupLimbs * kGroupDigits, a + i);
  }
  if (i == n) return;
  Limb rest[kGroupLimbs] = {};
  std::copy(a + i, a + n, rest);
  Limb digits[kGroupDigits];
  GroupToDigits(digits, rest);
  std::copy_n(digits, DigitsFor(n) - i / kGroupLimbs * kGroupDigits,
              d + i / kGroupLimbs * kGroupDigits);
}

// r[0..rn) := the sum of t[k]·2^(52k) over k < count, a number below 2^(64·rn). The carries go
// first, leaving 52-bit digits in t; then the limbs are gathered a group at a time, the last
// one through a copy with zero digits above t's.
void FromSums(Limb* r, int rn, Limb* t, int count) {
  Limb carry = 0;
  for (int k = 0; k < count; ++k) {
    const Limb v = t[k] + carry;
    carry = v >> kDigitBits;
    t[k] = v & kDigitMask;
  }
  assert(carry == 0);
  int i = 0;
  int k = 0;
  for (; i + kGroupLimbs <= rn && k + kGroupDigits <= count; i += kGroupLimbs, k += kGroupDigits) {
    GroupFromDigits(r + i, t + k);
  }
  while (i < rn) {
    Limb digits[kGroupDigits] = {};
    std::copy(t + k, t + std::min(count, k + kGroupDigits), digits);
    Limb limbs[kGroupLimbs];
    GroupFromDigits(limbs, digits);
    const int take = std::min(kGroupLimbs, rn - i);
    std::copy_n(limbs, take, r + i);
    i += take;
    k += kGroupDigits;
  }
}

// The 8 digits at p; aligned says p is 64-byte aligned.
template <bool aligned>
__attribute__((target("avx512f"))) inline __m512i LoadDigits(const Limb* p) {
  if constexpr (aligned) {
    return _mm512_load_si512(__builtin_assume_aligned(p, 64));
  } else {
    return _mm512_loadu_si512(p);
  }
}

// lo and hi += the low and high halves of x times the 16 digits at b, lanes 0..7 and 8..15;
// with masks, in the lanes of m0 and m1 only.
#define VLN_IFMA_STEP(x, b, lo0, lo1, hi0, hi1)          \
  do {                                                   \
    const __m512i b0 = LoadDigits<stride == 8>((b));     \
    const __m512i b1 = LoadDigits<stride == 8>((b) + 8); \
    lo0 = _mm512_madd52lo_epu64(lo0, x, b0);             \
    hi0 = _mm512_madd52hi_epu64(hi0, x, b0);             \
    lo1 = _mm512_madd52lo_epu64(lo1, x, b1);             \
    hi1 = _mm512_madd52hi_epu64(hi1, x, b1);             \
  } while (false)
#define VLN_IFMA_MASKED_STEP(x, b, m0, m1, lo0, lo1, hi0, hi1) \
  do {                                                         \
    const __m512i b0 = LoadDigits<stride == 8>((b));           \
    const __m512i b1 = LoadDigits<stride == 8>((b) + 8);       \
    lo0 = _mm512_mask_madd52lo_epu64(lo0, m0, x, b0);          \
    hi0 = _mm512_mask_madd52hi_epu64(hi0, m0, x, b0);          \
    lo1 = _mm512_mask_madd52lo_epu64(lo1, m1, x, b1);          \
    hi1 = _mm512_mask_madd52hi_epu64(hi1, m1, x, b1);          \
  } while (false)

// Lanes 0..7 := lane 7 of below, then lanes 0..6 of high: high's digits one lane up. (The
// masked form, with every lane kept: GCC 12's header gives the plain one an undefined source
// that -Wmaybe-uninitialized reports.)
__attribute__((target("avx512f"))) inline __m512i Below(__m512i high, __m512i below) {
  return _mm512_maskz_alignr_epi64(0xff, high, below, 7);
}

// t[0..count) += the digit sums of a_i · b[0..nb) over the digits a_i with i = c mod stride,
// read from base[j] = b[j], base[-kPad..0) and base[nb..nb+kPad) zero; count a multiple of kStep
// above every digit of the product. With a stride of 8, base is 64-byte aligned and the sixteen
// digits k0.. formed at once start at a k0 = c mod 8, from c on (the digits below c have no
// product a_i·b_j with i = c mod 8): every window b[k0-i..] of these i is aligned, and its loads
// never cross a cache line. t[count..count+16) is there for the last sixteen, which take
// nothing above count. With triangle, a is b and only the products a_i·a_j with i < j count:
// for 2i < k0 every lane of a window has j > i, and the few i above them take their lanes by
// mask.
template <bool triangle, int stride>
__attribute__((target("avx512f,avx512ifma"))) void AddSums(Limb* t, const Limb* a, int na,
                                                           const Limb* base, int nb, int count,
                                                           int c) {
  static_assert(stride == 1 || stride == 8);
  __m512i below = _mm512_setzero_si512();  // high halves whose lane 7 belongs to digit k0
  for (int k0 = c; k0 < count; k0 += kStep) {
    __m512i lo0 = _mm512_setzero_si512();
    __m512i lo1 = lo0;
    __m512i hi0 = lo0;
    __m512i hi1 = lo0;
    __m512i odd_lo0 = lo0;
    __m512i odd_lo1 = lo0;
    __m512i odd_hi0 = lo0;
    __m512i odd_hi1 = lo0;
    const int last = std::min(na - 1, k0 + kStep - 1);
    // The i below end take whole windows: for a square those with 2i < k0.
    const int end = triangle ? std::min(last + 1, (k0 + 1) / 2) : last + 1;
    const int first = std::max(0, k0 - nb + 1);
    int i = first + ((c - first) & (stride - 1));
    for (; i + stride < end; i += 2 * stride) {
      const __m512i x = _mm512_set1_epi64(static_cast<long long>(a[i]));
      const __m512i y = _mm512_set1_epi64(static_cast<long long>(a[i + stride]));
      const Limb* window = base + k0 - i;
      VLN_IFMA_STEP(x, window, lo0, lo1, hi0, hi1);
      VLN_IFMA_STEP(y, window - stride, odd_lo0, odd_lo1, odd_hi0, odd_hi1);
    }
    if (i < end) {
      const __m512i x = _mm512_set1_epi64(static_cast<long long>(a[i]));
      VLN_IFMA_STEP(x, base + k0 - i, lo0, lo1, hi0, hi1);
      i += stride;
    }
    if constexpr (triangle) {
      for (; i <= std::min(last, (k0 + 14) / 2); i += stride) {
        const unsigned lanes = 0xffffu << (2 * i - k0 + 1);  // those with j = k0 + lane - i > i
        const __m512i x = _mm512_set1_epi64(static_cast<long long>(a[i]));
        VLN_IFMA_MASKED_STEP(x, base + k0 - i, static_cast<__mmask8>(lanes),
                             static_cast<__mmask8>(lanes >> 8), lo0, lo1, hi0, hi1);
      }
    }
    lo0 = _mm512_add_epi64(lo0, odd_lo0);
    lo1 = _mm512_add_epi64(lo1, odd_lo1);
    hi0 = _mm512_add_epi64(hi0, odd_hi0);
    hi1 = _mm512_add_epi64(hi1, odd_hi1);
    // Lane j of hi0 is digit k0+j+1: lane 7 of the registers below comes in at lane 0.
    const __m512i sum0 = _mm512_add_epi64(lo0, Below(hi0, below));
    const __m512i sum1 = _mm512_add_epi64(lo1, Below(hi1, hi0));
    _mm512_storeu_si512(t + k0, _mm512_add_epi64(_mm512_loadu_si512(t + k0), sum0));
    _mm512_storeu_si512(t + k0 + 8, _mm512_add_epi64(_mm512_loadu_si512(t + k0 + 8), sum1));
    below = hi1;
  }
}

#undef VLN_IFMA_STEP
#undef VLN_IFMA_MASKED_STEP

// t[0..count) := the digit sums of a[0..na) · b[0..nb), or with triangle (a is b) those of the
// products a_i·a_j with i < j; t[count..count+16) is room for AddSums. b is
// copied between zero digits, at a 64-byte boundary. A short b's every i runs in one pass, its
// windows across cache lines most of the time; from kIfmaPassesThreshold digits each residue of
// i mod 8 has a pass of aligned windows of its own: the loads that cross a line cost more there
// than the passes.
template <bool triangle>
void Sums(Limb* t, int count, const Limb* a, int na, const Limb* b, int nb, Arena& arena) {
  std::fill_n(t, count + kStep, 0);
  Scratch scratch(arena);
  // Room for kPad + 7 + nb + kPad digits from a 64-byte boundary.
  Limb* room = scratch.Take(kPad + 7 + nb + kPad + 7);
  if (nb < kIfmaPassesThreshold) {
    std::fill_n(room, kPad, 0);
    std::copy_n(b, nb, room + kPad);
    std::fill_n(room + kPad + nb, kPad, 0);
    AddSums<triangle, 1>(t, a, na, room + kPad, nb, count, 0);
    return;
  }
  Limb* copy = room + (-reinterpret_cast<std::uintptr_t>(room) / sizeof(Limb) & 7);
  std::fill_n(copy, kPad, 0);
  std::copy_n(b, nb, copy + kPad);
  std::fill_n(copy + kPad + nb, kPad, 0);
  for (int c = 0; c < 8 && c < na; ++c) AddSums<triangle, 8>(t, a, na, copy + kPad, nb, count, c);
}

// The number of digit sums a product of na and nb digits is formed in.
int SumCount(int na, int nb) {
  return (na + nb + kStep - 1) / kStep * kStep;
}

}  // namespace

void Mul(Limb* r, const Limb* a, int an, const Limb* b, int bn, Arena& arena) {
  assert(kMaxLength >= an && an >= bn && bn >= 1);
  assert(Apart(r, an + bn, a, an) && Apart(r, an + bn, b, bn));
  const int na = DigitsFor(an);
  const int nb = DigitsFor(bn);
  const int count = SumCount(na, nb);
  Scratch scratch(arena);
  Limb* a_digits = scratch.Take(na);
  Limb* b_digits = scratch.Take(nb);
  Limb* t = scratch.Take(count + kStep);  // room for Sums above the sums
  ToDigits(a_digits, a, an);
  ToDigits(b_digits, b, bn);
  Sums<false>(t, count, a_digits, na, b_digits, nb, arena);
  FromSums(r, an + bn, t, count);
}

// The products a_i·a_j with i < j, doubled, and the squares a_i^2 on the diagonal: their low
// halves at digit 2i, their high halves at 2i+1. A lane then holds at most 616 halves, doubled,
// and one more. Below kIfmaTriangleThreshold limbs every product a_i·a_j is formed instead: the
// triangle's passes there are too short to pay for their masks and their own start.
void Sqr(Limb* r, const Limb* a, int n, Arena& arena) {
  assert(kMaxLength >= n && n >= 1);
  assert(Apart(r, 2 * n, a, n));
  const int digits = DigitsFor(n);
  const int count = SumCount(digits, digits);
  Scratch scratch(arena);
  Limb* d = scratch.Take(digits);
  Limb* t = scratch.Take(count + kStep);  // room for Sums above the sums
  ToDigits(d, a, n);
  if (n < kIfmaTriangleThreshold) {
    Sums<false>(t, count, d, digits, d, digits, arena);
    FromSums(r, 2 * n, t, count);
    return;
  }
  Sums<true>(t, count, d, digits, d, digits, arena);
  for (int k = 0; k < count; ++k) t[k] <<= 1;
  for (int i = 0; i < digits; ++i) {
    const Wide square = static_cast<Wide>(d[i]) * d[i];
    t[2 * i] += static_cast<Limb>(square) & kDigitMask;
    t[2 * i + 1] += static_cast<Limb>(square >> kDigitBits);
  }
  FromSums(r, 2 * n, t, count);
}

}  // namespace ifma
#endif

}  // namespace vln::nat
