// Words to limbs and back for numbers of a few limbs, where a call of memcpy costs more than the
// copy: whole limbs by one load or store each, the top limb word by word.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "vln/nat/nat.hpp"
#include "vln/nat/tuning.hpp"

namespace vln::nat {

// The four words of a limb, in one load or store where the limb's bytes are in word order.
inline Limb LoadLimb(const std::uint16_t* words) {
  Limb limb = 0;
  if constexpr (kLittleEndian) {
    std::memcpy(&limb, words, sizeof limb);
  } else {
    for (int k = 3; k >= 0; --k) limb = limb << 16 | words[k];
  }
  return limb;
}
inline void StoreLimb(std::uint16_t* words, Limb limb) {
  if constexpr (kLittleEndian) {
    std::memcpy(words, &limb, sizeof limb);
  } else {
    for (int k = 0; k < 4; ++k) words[k] = static_cast<std::uint16_t>(limb >> (16 * k));
  }
}

// a[0..LimbsFor(n)) := the n words, the top limb padded with zero words; for a few words, where
// a call of memcpy would cost more than the copy.
inline void PackShort(Limb* a, const std::uint16_t* words, int n) {
  const int whole = n / 4;
  for (int i = 0; i < whole; ++i) a[i] = LoadLimb(words + 4 * i);
  if (n % 4 == 0) return;
  Limb top = 0;
  for (int k = n - 1; k >= 4 * whole; --k) top = top << 16 | words[k];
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
  const int whole = n / 4;
  for (int i = 0; i < whole; ++i) StoreLimb(words + 4 * i, a[i]);
  for (int k = 4 * whole; k < n; ++k)
    words[k] = static_cast<std::uint16_t>(a[whole] >> (16 * (k % 4)));
}

}  // namespace vln::nat

namespace vln::nat {

// floor((2^128 - 1) / d) - 2^64 for a limb d with its top bit set: the hardware division where
// there is one, as the compiler's 128-bit division goes through a library call.
inline Limb ShortReciprocal(Limb d) {
#if defined(__x86_64__)
  Limb low = ~static_cast<Limb>(0);
  Limb high = ~d;  // 2^128 - 1 - 2^64·d, whose high limb is below d
  asm("divq %[d]" : "+a"(low), "+d"(high) : [d] "rm"(d) : "cc");
  return low;
#else
  return Low(~static_cast<Wide>(0) / d);
#endif
}

// floor((2^192 - 1) / (d1·2^64 + d0)) - 2^64 for d1's top bit set: the reciprocal of
// ShortReciprocal corrected by the second limb, at most twice down (Möller and Granlund).
inline Limb Reciprocal3By2(Limb d1, Limb d0) {
  Limb v = ShortReciprocal(d1);
  Limb p = d1 * v + d0;
  if (p < d0) {
    --v;
    if (p >= d1) {
      --v;
      p -= d1;
    }
    p -= d1;
  }
  const Wide t = static_cast<Wide>(v) * d0;
  p += High(t);
  if (p < High(t)) {
    --v;
    if (Join(p, Low(t)) >= Join(d1, d0)) --v;
  }
  return v;
}

// Divides n2:n1:n0 by d = d1:d0 (normalized), n2:n1 < d, with v = Reciprocal3By2(d1, d0):
// returns the quotient limb and leaves the remainder, below d, in rem.
inline Limb Div3By2(Limb n2, Limb n1, Limb n0, Limb d1, Limb d0, Limb v, Wide& rem) {
  const Wide d = Join(d1, d0);
  const Wide estimate = static_cast<Wide>(v) * n2 + Join(n2, n1);
  Limb q = High(estimate);
  Wide r = Join(n1 - q * d1, n0) - static_cast<Wide>(d0) * q - d;
  ++q;
  if (High(r) >= Low(estimate)) {
    --q;
    r += d;
  }
  if (r >= d) [[unlikely]] {
    ++q;
    r -= d;
  }
  rem = r;
  return q;
}

// Long division of a[0..an) by d[0..dn), 2 <= dn <= an <= kShortLimbs, d's top limb nonzero:
// q[0..an-dn+1) := the quotient, rem[0..dn) := the remainder. Both are normalized on the stack and
// each quotient limb comes from the top three limbs of the remainder by a 3-by-2 division, so
// that only the divisor's other limbs go through a product row.
inline void DivRemShort(Limb* q, Limb* rem, const Limb* a, int an, const Limb* d, int dn) {
  Limb u[kShortLimbs + 1];
  Limb v[kShortLimbs];
  const unsigned s = static_cast<unsigned>(std::countl_zero(d[dn - 1]));
  // x >> 1 >> (63 - s) is x >> (64 - s), and 0 for s = 0, without a branch.
  for (int i = dn - 1; i > 0; --i) v[i] = d[i] << s | d[i - 1] >> 1 >> (63 - s);
  v[0] = d[0] << s;
  u[an] = a[an - 1] >> 1 >> (63 - s);
  for (int i = an - 1; i > 0; --i) u[i] = a[i] << s | a[i - 1] >> 1 >> (63 - s);
  u[0] = a[0] << s;

  const Limb d1 = v[dn - 1];
  const Limb d0 = v[dn - 2];
  const Limb reciprocal = Reciprocal3By2(d1, d0);
  // u[j..j+dn] is the running remainder; its top dn limbs are below v.
  for (int j = an - dn; j >= 0; --j) {
    Limb* w = u + j;
    Limb qhat;
    if (w[dn] == d1 && w[dn - 1] == d0) [[unlikely]] {
      // The top two limbs equal v's: the quotient limb is 2^64 - 1, which never overshoots.
      qhat = ~static_cast<Limb>(0);
      Limb borrow = 0;
      for (int i = 0; i < dn; ++i) {
        const Wide p = static_cast<Wide>(qhat) * v[i] + borrow;
        borrow = High(p) + (w[i] < Low(p));
        w[i] -= Low(p);
      }
    } else {
      Wide r;
      qhat = Div3By2(w[dn], w[dn - 1], w[dn - 2], d1, d0, reciprocal, r);
      // The remainder of the top three limbs less q̂ times v's low dn - 2 limbs.
      Limb borrow = 0;
      for (int i = 0; i < dn - 2; ++i) {
        const Wide p = static_cast<Wide>(qhat) * v[i] + borrow;
        borrow = High(p) + (w[i] < Low(p));
        w[i] -= Low(p);
      }
      if (r < borrow) [[unlikely]] {  // q̂ was one too big: v goes back once
        --qhat;
        Limb carry = 0;
        for (int i = 0; i < dn - 2; ++i) {
          const Wide sum = static_cast<Wide>(w[i]) + v[i] + carry;
          w[i] = Low(sum);
          carry = High(sum);
        }
        r += Join(d1, d0) + carry;
      }
      r -= borrow;
      w[dn - 2] = Low(r);
      w[dn - 1] = High(r);
    }
    q[j] = qhat;
  }

  for (int i = 0; i < dn - 1; ++i) rem[i] = u[i] >> s | u[i + 1] << 1 << (63 - s);
  rem[dn - 1] = u[dn - 1] >> s;
}

}  // namespace vln::nat
