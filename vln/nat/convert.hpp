// Words to limbs and back for numbers of a few limbs, where a call of memcpy costs more than the
// copy: whole limbs by one load or store each, the top limb word by word.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "vln/nat/nat.hpp"

namespace vln::nat {

// The kWordsPerLimb words of a limb, in one load or store where the limb's bytes are in word
// order.
inline Limb LoadLimb(const std::uint16_t* words) {
  Limb limb = 0;
  if constexpr (kLittleEndian) {
    std::memcpy(&limb, words, sizeof limb);
  } else {
    for (int k = kWordsPerLimb - 1; k >= 0; --k) limb = limb << 16 | words[k];
  }
  return limb;
}
inline void StoreLimb(std::uint16_t* words, Limb limb) {
  if constexpr (kLittleEndian) {
    std::memcpy(words, &limb, sizeof limb);
  } else {
    for (int k = 0; k < kWordsPerLimb; ++k) words[k] = static_cast<std::uint16_t>(limb >> (16 * k));
  }
}

// a[0..LimbsFor(n)) := the n words, the top limb padded with zero words; for a few words, where
// a call of memcpy would cost more than the copy.
inline void PackShort(Limb* a, const std::uint16_t* words, int n) {
  const int whole = n / kWordsPerLimb;
  for (int i = 0; i < whole; ++i) a[i] = LoadLimb(words + kWordsPerLimb * i);
  if (n % kWordsPerLimb == 0) return;
  Limb top = 0;
  for (int k = n - 1; k >= kWordsPerLimb * whole; --k) top = top << 16 | words[k];
  a[whole] = top;
}

// Drops a's leading zero limbs and returns its length in words, inline for a few limbs.
inline int TrimToWords(Nat& a) {
  while (a.len > 0 && a.limb[a.len - 1] == 0) --a.len;
  if (a.len == 0) return 0;
  const int top_bits = kLimbBits - std::countl_zero(a.limb[a.len - 1]);
  return kWordsPerLimb * (a.len - 1) + (top_bits + 15) / 16;
}

// words[0..n) := the low n words of a; the counterpart of PackShort.
inline void UnpackShort(std::uint16_t* words, const Limb* a, int n) {
  const int whole = n / kWordsPerLimb;
  for (int i = 0; i < whole; ++i) StoreLimb(words + kWordsPerLimb * i, a[i]);
  for (int k = kWordsPerLimb * whole; k < n; ++k)
    words[k] = static_cast<std::uint16_t>(a[whole] >> (16 * (k % kWordsPerLimb)));
}

}  // namespace vln::nat
