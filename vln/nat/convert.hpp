// Words to limbs and back: a number's 16-bit words, least significant first, packed
// kWordsPerLimb to a limb. A number of a few limbs goes limb by limb, unrolled, since a call of
// memcpy would cost more than the copy; a longer one by memcpy where a limb's bytes are in word
// order.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>

#include "vln/nat/nat.hpp"
#include "vln/nat/thresholds.hpp"

namespace vln::nat {

// The kWordsPerLimb words of a limb, in one load or store where the limb's bytes are in word
// order.
inline Limb LoadLimb(const std::uint16_t* words) {
  Limb limb = 0;
  if constexpr (kLittleEndian) {
    std::memcpy(&limb, words, sizeof limb);
  } else {
    for (int k = kWordsPerLimb - 1; k >= 0; --k) limb = limb << kWordBits | words[k];
  }
  return limb;
}
inline void StoreLimb(std::uint16_t* words, Limb limb) {
  if constexpr (kLittleEndian) {
    std::memcpy(words, &limb, sizeof limb);
  } else {
    for (int k = 0; k < kWordsPerLimb; ++k)
      words[k] = static_cast<std::uint16_t>(limb >> (kWordBits * k));
  }
}

// The mask of a limb's low n words, 0 < n < kWordsPerLimb.
constexpr Limb LowWords(int n) {
  return ~Limb{0} >> (kWordBits * (kWordsPerLimb - n));
}

namespace detail {

static_assert(kShortLimbs == 8, "the unrolled moves below take up to eight limbs");

// One case a line.
// clang-format off

// a[0..n) := the n whole limbs at words, n <= kShortLimbs, one move per limb: a loop of them
// would become a call of memcpy or a string move, dearer at these sizes.
[[gnu::always_inline]] inline void LoadLimbs(Limb* a, const std::uint16_t* words, int n) {
  constexpr int w = kWordsPerLimb;
  switch (n) {
    case 8: a[7] = LoadLimb(words + 7 * w); [[fallthrough]];
    case 7: a[6] = LoadLimb(words + 6 * w); [[fallthrough]];
    case 6: a[5] = LoadLimb(words + 5 * w); [[fallthrough]];
    case 5: a[4] = LoadLimb(words + 4 * w); [[fallthrough]];
    case 4: a[3] = LoadLimb(words + 3 * w); [[fallthrough]];
    case 3: a[2] = LoadLimb(words + 2 * w); [[fallthrough]];
    case 2: a[1] = LoadLimb(words + 1 * w); [[fallthrough]];
    case 1: a[0] = LoadLimb(words); [[fallthrough]];
    default: break;
  }
}
[[gnu::always_inline]] inline void StoreLimbs(std::uint16_t* words, const Limb* a, int n) {
  constexpr int w = kWordsPerLimb;
  switch (n) {
    case 8: StoreLimb(words + 7 * w, a[7]); [[fallthrough]];
    case 7: StoreLimb(words + 6 * w, a[6]); [[fallthrough]];
    case 6: StoreLimb(words + 5 * w, a[5]); [[fallthrough]];
    case 5: StoreLimb(words + 4 * w, a[4]); [[fallthrough]];
    case 4: StoreLimb(words + 3 * w, a[3]); [[fallthrough]];
    case 3: StoreLimb(words + 2 * w, a[2]); [[fallthrough]];
    case 2: StoreLimb(words + 1 * w, a[1]); [[fallthrough]];
    case 1: StoreLimb(words, a[0]); [[fallthrough]];
    default: break;
  }
}

// clang-format on

// The same for any n: eight moves at a time, then the rest.
[[gnu::always_inline]] inline void LoadManyLimbs(Limb* a, const std::uint16_t* words, int n) {
  for (; n >= 8; n -= 8, a += 8, words += 8 * kWordsPerLimb) LoadLimbs(a, words, 8);
  LoadLimbs(a, words, n);
}
[[gnu::always_inline]] inline void StoreManyLimbs(std::uint16_t* words, const Limb* a, int n) {
  for (; n >= 8; n -= 8, a += 8, words += 8 * kWordsPerLimb) StoreLimbs(words, a, 8);
  StoreLimbs(words, a, n);
}

}  // namespace detail

// Numbers known to be at most this many words long move limb by limb, unrolled, rather than by a
// call of memcpy, which costs more than the moves at these lengths.
inline constexpr int kMovedWords = 256;

// a[0..LimbsFor(n)) := the n words, the top limb padded with zero words; returns LimbsFor(n).
// The words from n up to readable may be read too: a short number's partial top limb is then
// loaded whole and masked. A caller that knows a bound on n passes it as kMost: a bound of a
// short number leaves the long path out, one of at most kMovedWords the call of memcpy.
template <int kMost = std::numeric_limits<int>::max()>
[[gnu::always_inline]] inline int FromWords(Limb* a, const std::uint16_t* words, int n,
                                            int readable) {
  assert(0 <= n && n <= readable && n <= kMost);
  const int limbs = LimbsFor(n);
  const int whole = n / kWordsPerLimb;
  const int part = n % kWordsPerLimb;
  if (kMost > kShortLimbs * kWordsPerLimb && n > kShortLimbs * kWordsPerLimb) {
    if constexpr (kMost <= kMovedWords) {
      detail::LoadManyLimbs(a, words, whole);
    } else if constexpr (kLittleEndian) {
      a[limbs - 1] = 0;
      std::memcpy(a, words, sizeof(std::uint16_t) * static_cast<std::size_t>(n));
      return limbs;
    } else {
      for (int i = 0; i < whole; ++i) a[i] = LoadLimb(words + kWordsPerLimb * i);
    }
  } else {
    detail::LoadLimbs(a, words, whole);
  }
  if (part == 0) return limbs;
  const std::uint16_t* const top = words + kWordsPerLimb * whole;
  if (kWordsPerLimb * (whole + 1) <= readable) {
    a[whole] = LoadLimb(top) & LowWords(part);
  } else {
    Limb limb = 0;
    for (int k = part - 1; k >= 0; --k) limb = limb << kWordBits | top[k];
    a[whole] = limb;
  }
  return limbs;
}
inline int FromWords(Limb* a, const std::uint16_t* words, int n) {
  return FromWords(a, words, n, n);
}

// words[0..n) := the low n words of a, which has at least LimbsFor(n) limbs; the words above n
// keep their values. Those from n up to writable may be rewritten with them: a short number's
// partial top limb is then merged with them and stored whole. kMost as for FromWords.
template <int kMost = std::numeric_limits<int>::max()>
[[gnu::always_inline]] inline void ToWords(std::uint16_t* words, const Limb* a, int n,
                                           int writable) {
  assert(0 <= n && n <= writable && n <= kMost);
  const int whole = n / kWordsPerLimb;
  const int part = n % kWordsPerLimb;
  if (kMost > kShortLimbs * kWordsPerLimb && n > kShortLimbs * kWordsPerLimb) {
    if constexpr (kMost <= kMovedWords) {
      detail::StoreManyLimbs(words, a, whole);
    } else if constexpr (kLittleEndian) {
      std::memcpy(words, a, sizeof(std::uint16_t) * static_cast<std::size_t>(n));
      return;
    } else {
      for (int i = 0; i < whole; ++i) StoreLimb(words + kWordsPerLimb * i, a[i]);
    }
  } else {
    detail::StoreLimbs(words, a, whole);
  }
  if (part == 0) return;
  std::uint16_t* const top = words + kWordsPerLimb * whole;
  if (kWordsPerLimb * (whole + 1) <= writable) {
    const Limb mask = LowWords(part);
    StoreLimb(top, (LoadLimb(top) & ~mask) | (a[whole] & mask));
  } else {
    for (int k = 0; k < part; ++k) top[k] = static_cast<std::uint16_t>(a[whole] >> (kWordBits * k));
  }
}
inline void ToWords(std::uint16_t* words, const Limb* a, int n) {
  ToWords(words, a, n, n);
}

// r := the n words, normalized; r needs room for LimbsFor(n) limbs.
inline void Load(Nat& r, const std::uint16_t* words, int n) {
  assert(n >= 0 && r.cap >= LimbsFor(n));
  r.len = Normalized(r.limb, FromWords(r.limb, words, n));
}

// words[0..n) := the low n words of a, zero words above a.
inline void Store(std::uint16_t* words, int n, const Nat& a) {
  const int stored = std::min(n, a.len * kWordsPerLimb);
  ToWords(words, a.limb, stored);
  std::fill(words + stored, words + n, 0);
}

}  // namespace vln::nat
