// Decimal conversion: a number's groups of nine digits, least significant first, found on limbs
// all at once. A long number is split by a power kPairBase^(2^k) into a high and a low part, each
// converted the same way, and parts of a few limbs are divided by kPairBase again and again, each
// remainder giving a limb's worth of groups, "a pair": two groups below 10^18 with 64-bit limbs,
// one below 10^9 with 32-bit limbs.
#include "vln/nat/decimal.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

#include "vln/nat/convert.hpp"
#include "vln/nat/div.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/thresholds.hpp"

namespace vln::nat {
namespace {

// The groups in a limb, and their base: 10^18 with 64-bit limbs, 10^9 with 32-bit ones.
constexpr int kLimbGroups = kLimbBits / 32;
constexpr Limb kPairBase = kLimbGroups == 2 ? Limb{kGroupBase} * kGroupBase : Limb{kGroupBase};
// kPairBase made ready for division by multiplication, once, at compile time.
constexpr Inverse kPairInverse = Invert1(kPairBase);

// a := a div kPairBase over its limbs, trimmed; returns a mod kPairBase. A top limb below
// kPairBase is the first remainder, and the limbs below it are divided.
Limb DivRemPair(Nat& a) {
  int n = a.len;
  if (n == 0) return 0;
  constexpr unsigned s = kPairInverse.shift;
  static_assert(s > 0, "kPairBase has spare top bits");
  Limb rem = 0;
  if (a.limb[n - 1] < kPairBase) {
    rem = a.limb[--n] << s;
    if (n == 0) {
      a.len = 0;
      return rem >> s;
    }
  }
  rem |= a.limb[n - 1] >> (kLimbBits - s);
  for (int i = n - 1; i > 0; --i)
    a.limb[i] = Div2By1(rem, rem, a.limb[i] << s | a.limb[i - 1] >> (kLimbBits - s), kPairInverse);
  a.limb[0] = Div2By1(rem, rem, a.limb[0] << s, kPairInverse);
  a.len = n - (a.limb[n - 1] == 0);
  return rem >> s;
}

// The powers kPairBase^(2^k), as many as fit in kMaxLimbs: the last, 10^4608, is below the
// largest number. Each ends in 9·kLimbGroups·2^k zero bits; the power is kept as its limbs above
// the whole zero limbs, and a number is divided by it as its limbs above as many. Made once, on
// first use, on the first caller's arena; read only after that.
class PairPowers {
 public:
  static constexpr int kLevels = std::bit_width(512u / kLimbGroups);  // up to 10^(9·512)

  explicit PairPowers(Arena& arena) {
    Scratch scratch(arena);
    Nat power = scratch.Make(kMaxLimbs);
    Nat square = scratch.Make(2 * kMaxLimbs);
    SetLimb(power, kPairBase);
    for (int k = 0; k < kLevels; ++k) {
      if (k > 0) {
        Sqr(square, power, arena);
        Set(power, square);
      }
      length_[k] = power.len;
      zeros_[k] = 9 * kLimbGroups * (1 << k) / kLimbBits;
      std::copy_n(power.limb + zeros_[k], power.len - zeros_[k], limbs_[k]);
    }
  }

  // The power's limbs above its zero limbs, their count, and the count of zero limbs.
  const Limb* Limbs(int k) const { return limbs_[k]; }
  int Length(int k) const { return length_[k]; }
  int Zeros(int k) const { return zeros_[k]; }

  // The largest k with kPairBase^(2^k) <= a, for a >= kPairBase.
  int LargestBelow(const Nat& a) const {
    int k = kLevels - 1;
    while (k > 0 && Above(k, a)) --k;
    return k;
  }

 private:
  // Whether the power exceeds a; with equal limbs above its zero limbs it does not.
  bool Above(int k, const Nat& a) const {
    if (length_[k] != a.len) return length_[k] > a.len;
    const int z = zeros_[k];
    return Compare(limbs_[k], a.limb + z, a.len - z) > 0;
  }

  Limb limbs_[kLevels][kMaxLimbs];
  int length_[kLevels];
  int zeros_[kLevels];
};
static_assert(PairPowers::kLevels > kDecimalLeafLevel + 1);

const PairPowers& Powers(Arena& arena) {
  static const PairPowers powers(arena);
  return powers;
}

// q := a div kPairBase^(2^k), r := a mod kPairBase^(2^k), for a of at least as many limbs as the
// power, and q and r with room for as many as a. With z zero limbs in the power, the limbs of a
// above z are divided and the low z limbs end the remainder.
void DivRemPower(Nat& q, Nat& r, const Nat& a, int k, Arena& arena) {
  const PairPowers& powers = Powers(arena);
  const int z = powers.Zeros(k);
  const int dn = powers.Length(k) - z;
  assert(a.len >= z + dn && q.cap >= a.len && r.cap >= a.len);
  if (dn == 1) {
    r.limb[z] = DivRem1(q.limb, a.limb + z, a.len - z, powers.Limbs(k)[0]);
  } else {
    DivRem(q.limb, r.limb + z, a.limb + z, a.len - z, powers.Limbs(k), dn, arena);
  }
  std::copy_n(a.limb, z, r.limb);
  r.len = z + dn;
  Trim(r);
  q.len = a.len - z - dn + 1;
  Trim(q);
}

// groups[0..kLimbGroups) := the groups of pair < kPairBase, the low one first.
void StorePair(std::uint32_t* groups, Limb pair) {
  if constexpr (kLimbGroups == 2) {
    groups[0] = static_cast<std::uint32_t>(pair % kGroupBase);
    groups[1] = static_cast<std::uint32_t>(pair / kGroupBase);
  } else {
    groups[0] = static_cast<std::uint32_t>(pair);
  }
}

// groups[0..kLimbGroups·2^k) := the groups of a < kPairBase^(2^k), zero groups on top included.
// a is used up.
void PaddedGroups(std::uint32_t* groups, Nat& a, int k, Arena& arena) {
  const int count = kLimbGroups << k;
  if (k <= kDecimalLeafLevel) {
    for (int i = 0; i < count; i += kLimbGroups) StorePair(groups + i, DivRemPair(a));
    return;
  }
  const int half = count / 2;
  if (a.len <
      Powers(arena).Length(k - 1)) {  // below the power that splits it: the high half is zero
    PaddedGroups(groups, a, k - 1, arena);
    std::fill_n(groups + half, half, 0);
    return;
  }
  Scratch scratch(arena);
  Nat q = scratch.Make(a.len);
  Nat r = scratch.Make(a.len);
  DivRemPower(q, r, a, k - 1, arena);
  PaddedGroups(groups, r, k - 1, arena);
  PaddedGroups(groups + half, q, k - 1, arena);
}

// groups := the groups of a, least significant first, the most significant one nonzero unless a
// is zero; returns their count. a is used up.
int Groups(std::uint32_t* groups, Nat& a, Arena& arena) {
  // Below twice a leaf's length, short divisions all the way cost less than a split's long
  // division.
  if (a.len < Powers(arena).Length(kDecimalLeafLevel + 1)) {
    int n = 0;
    do {
      StorePair(groups + n, DivRemPair(a));
      n += kLimbGroups;
    } while (a.len > 0);
    return n > 1 && groups[n - 1] == 0 ? n - 1 : n;  // a zero keeps its one group
  }
  const int k = Powers(arena).LargestBelow(a);
  Scratch scratch(arena);
  Nat q = scratch.Make(a.len);
  Nat r = scratch.Make(a.len);
  DivRemPower(q, r, a, k, arena);
  PaddedGroups(groups, r, k, arena);
  const int low = kLimbGroups << k;
  return low + Groups(groups + low, q, arena);
}

// The most decimal digits that a limb always holds: 18, or 9 with 32-bit limbs; and 10^that.
constexpr int kChunkDigits = 9 * (kLimbBits / 32);
constexpr Limb kChunkBase = [] {
  Limb power = 1;
  for (int i = 0; i < kChunkDigits; ++i) power *= 10;
  return power;
}();

// The value of the eight decimal digits at p, in three multiplications: the bytes, first digit
// lowest, are turned into digit values, then neighbours are joined into values of two digits,
// then of four, and the two halves into one.
std::uint64_t EightDigits(const char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<unsigned char>(p[i])} << 8 * i;
  v -= 0x3030303030303030;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;    // two digits in each 16 bits
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;  // four digits in each 32 bits
  return ((v & 0xFFFFFFFF) * 10000 + (v >> 32));   // eight digits
}

// The value of the n <= kChunkDigits decimal digits at p: eight at a time, the rest one by one.
Limb ChunkValue(const char* p, std::size_t n) {
  Limb value = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) value = value * 100000000 + static_cast<Limb>(EightDigits(p + i));
  for (; i < n; ++i) value = value * 10 + static_cast<Limb>(p[i] - '0');
  return value;
}

// a := the value of the n digits at p, chunk by chunk, most significant first: one
// multiplication by 10^kChunkDigits and one addition each.
void ReadChunks(Nat& a, const char* p, std::size_t n) {
  std::size_t head = n % kChunkDigits;
  if (head == 0) head = kChunkDigits;
  SetLimb(a, ChunkValue(p, head));
  for (std::size_t pos = head; pos < n; pos += kChunkDigits) {
    const Limb chunk = ChunkValue(p + pos, kChunkDigits);
    if (a.len == 0) {
      SetLimb(a, chunk);
      continue;
    }
    Limb carry = Mul1(a.limb, a.limb, a.len, kChunkBase);
    carry += Add1(a.limb, a.limb, a.len, chunk);
    if (carry != 0) a.limb[a.len++] = carry;
  }
}

// The powers 10^(kChunkDigits·2^k) that split a long text, made once, on first use, on the first
// caller's arena; read only after that.
class SplitPowers {
 public:
  // Enough for the split of the longest text: kChunkDigits·2^(kLevels - 1) digits or more.
  static constexpr int kLevels = [] {
    int k = 0;
    while ((std::size_t{kChunkDigits} << k) < std::size_t{kMaxDigits}) ++k;
    return k;
  }();

  explicit SplitPowers(Arena& arena) {
    Scratch scratch(arena);
    Nat power = scratch.Make(kMaxLimbs + 1);
    SetLimb(power, kChunkBase);
    for (int k = 0; k < kLevels; ++k) {
      if (k > 0) {
        Nat square = scratch.Make(2 * power.len);
        Sqr(square, power, arena);
        Set(power, square);
      }
      length_[k] = power.len;
      std::copy_n(power.limb, power.len, limbs_[k]);
    }
  }

  const Limb* Limbs(int k) const { return limbs_[k]; }
  int Length(int k) const { return length_[k]; }

 private:
  Limb limbs_[kLevels][kMaxLimbs];
  int length_[kLevels];
};

// Texts of up to this many digits go chunk by chunk; longer ones are split in two.
constexpr std::size_t kSplitDigits = std::size_t{kChunkDigits} << 6;

// a := the value of the n digits at p. A long text is split before its last L = kChunkDigits·2^k
// digits, the largest such L below n, and a is high · 10^L + low.
void ReadDigits(Nat& a, const char* p, std::size_t n, Arena& arena) {
  if (n <= kSplitDigits) return ReadChunks(a, p, n);
  static const SplitPowers powers(arena);
  int k = 0;
  while ((std::size_t{kChunkDigits} << (k + 1)) < n) ++k;
  assert(k < SplitPowers::kLevels);
  const std::size_t low_digits = std::size_t{kChunkDigits} << k;
  Scratch scratch(arena);
  Nat high = scratch.Make(a.cap);
  Nat low = scratch.Make(a.cap);
  ReadDigits(high, p, n - low_digits, arena);
  ReadDigits(low, p + n - low_digits, low_digits, arena);
  if (high.len == 0) return Set(a, low);
  assert(a.cap >= high.len + powers.Length(k));
  Mul(a.limb, high.limb, high.len, powers.Limbs(k), powers.Length(k), arena);
  a.len = high.len + powers.Length(k);
  Trim(a);
  const Limb carry = Add(a.limb, a.limb, a.len, low.limb, low.len);
  if (carry != 0) a.limb[a.len++] = carry;  // in the room for a product's extra limb
}

// Numbers of up to this many limbs are divided in registers, with no loop over their limbs.
constexpr int kFewLimbs = 3;

// a := (high·B^n + a) div kPairBase over the n limbs, high < kPairBase; returns the remainder.
// The dividend is shifted by the inverse's shift on the fly, the loop unrolled.
template <int n>
Limb DivRemPairFew(std::array<Limb, n>& a, Limb high) {
  constexpr unsigned s = kPairInverse.shift;
  static_assert(s > 0, "kPairBase has spare top bits");
  assert(high < kPairBase);
  Limb rem = high << s | a[n - 1] >> (kLimbBits - s);
  for (int i = n - 1; i >= 0; --i) {
    const Limb low = i == 0 ? a[0] << s : (a[i] << s) | (a[i - 1] >> (kLimbBits - s));
    a[i] = Div2By1(rem, rem, low, kPairInverse);
  }
  return rem >> s;
}

// groups[count..) := the groups of a[0..n), whose top limb is nonzero unless n is 1; returns
// the count of groups then. A top limb below kPairBase is the first remainder of a division, so
// the quotient comes from the limbs below it, one limb shorter; its top limb is then nonzero,
// as it is at least B^(n - 1) / kPairBase.
template <int n>
int FewGroups(std::uint32_t* groups, std::array<Limb, n> a, int count) {
  for (;;) {
    const Limb top = a[n - 1];
    if (top < kPairBase) {
      if constexpr (n == 1) {
        StorePair(groups + count, top);
        return count + kLimbGroups;
      } else {
        std::array<Limb, n - 1> low;
        std::copy_n(a.begin(), n - 1, low.begin());
        StorePair(groups + count, DivRemPairFew<n - 1>(low, top));
        return FewGroups<n - 1>(groups, low, count + kLimbGroups);
      }
    }
    StorePair(groups + count, DivRemPairFew<n>(a, 0));  // the top limb stays nonzero
    count += kLimbGroups;
  }
}

}  // namespace

// A short number goes on limbs on the stack, a longer one on the arena's.
int DecimalGroups(std::uint32_t* groups, const std::uint16_t* words, int n, int readable,
                  Arena& arena) {
  assert(0 < n && n <= kMaxWords && n <= readable);
  const int limbs = LimbsFor(n);
  if (limbs <= kFewLimbs) {
    std::array<Limb, kFewLimbs> a{};
    const int len = std::max(
        Normalized(a.data(), FromWords<kFewLimbs * kWordsPerLimb>(a.data(), words, n, readable)),
        1);
    int count;
    if (len == 1) {
      count = FewGroups<1>(groups, {a[0]}, 0);
    } else if (len == 2) {
      count = FewGroups<2>(groups, {a[0], a[1]}, 0);
    } else {
      count = FewGroups<3>(groups, {a[0], a[1], a[2]}, 0);
    }
    return count > 1 && groups[count - 1] == 0 ? count - 1 : count;  // a zero keeps its one group
  }
  if (limbs <= kShortLimbs) {
    Limb storage[kShortLimbs];
    Nat a(storage, kShortLimbs);
    Load(a, words, n);
    return Groups(groups, a, arena);
  }
  Scratch scratch(arena);
  Nat a = scratch.Make(limbs);
  Load(a, words, n);
  return Groups(groups, a, arena);
}

void FromDecimal(Nat& a, const char* p, std::size_t n, Arena& arena) {
  assert(0 < n && n <= std::size_t{kMaxDigits} && a.cap >= kDecimalLimbs);
  ReadDigits(a, p, n, arena);
}

}  // namespace vln::nat
