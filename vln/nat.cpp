// The limb layer's form of a number and its word-vector loops; products and carries in the
// two-limb Wide.
#include "vln/nat.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vln::nat {

int Pack(Limb* a, const std::uint16_t* words, int n) {
  const int limbs = LimbsFor(n);
  if (limbs == 0) return 0;
  a[limbs - 1] = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(a, words, sizeof(std::uint16_t) * static_cast<std::size_t>(n));
  } else {
    for (int i = 0; i < limbs; ++i) a[i] = 0;
    for (int i = 0; i < n; ++i) a[i / 4] |= static_cast<Limb>(words[i]) << (16 * (i % 4));
  }
  return limbs;
}

void Unpack(std::uint16_t* words, const Limb* a, int n) {
  if (n <= 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(words, a, sizeof(std::uint16_t) * static_cast<std::size_t>(n));
  } else {
    for (int i = 0; i < n; ++i) words[i] = static_cast<std::uint16_t>(a[i / 4] >> (16 * (i % 4)));
  }
}

int Normalized(const Limb* a, int n) {
  assert(n >= 0);
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}

int Compare(const Limb* a, const Limb* b, int n) {
  assert(n >= 0);
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

Limb Add(Limb* r, const Limb* a, const Limb* b, int n) {
  assert(n >= 0 && SameOrApart(r, n, a, n) && SameOrApart(r, n, b, n));
  Limb carry = 0;
  for (int i = 0; i < n; ++i) {
    const Wide sum = static_cast<Wide>(a[i]) + b[i] + carry;
    r[i] = Low(sum);
    carry = High(sum);
  }
  return carry;
}

Limb Sub(Limb* r, const Limb* a, const Limb* b, int n) {
  assert(n >= 0 && SameOrApart(r, n, a, n) && SameOrApart(r, n, b, n));
  Limb borrow = 0;
  for (int i = 0; i < n; ++i) {
    const Wide difference = static_cast<Wide>(a[i]) - b[i] - borrow;
    r[i] = Low(difference);
    borrow = High(difference) & 1;
  }
  return borrow;
}

Limb Add1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  for (int i = 0; i < n; ++i) {
    const Limb sum = a[i] + b;
    b = sum < b;
    r[i] = sum;
  }
  return b;
}

Limb Sub1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  for (int i = 0; i < n; ++i) {
    const Limb difference = a[i] - b;
    b = a[i] < b;
    r[i] = difference;
  }
  return b;
}

Limb Mul1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  Limb carry = 0;
  for (int i = 0; i < n; ++i) {
    const Wide product = static_cast<Wide>(a[i]) * b + carry;
    r[i] = Low(product);
    carry = High(product);
  }
  return carry;
}

Limb AddMul1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  Limb carry = 0;
  for (int i = 0; i < n; ++i) {
    const Wide sum = static_cast<Wide>(a[i]) * b + r[i] + carry;  // below 2^128
    r[i] = Low(sum);
    carry = High(sum);
  }
  return carry;
}

Limb SubMul1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  Limb borrow = 0;
  for (int i = 0; i < n; ++i) {
    const Wide product = static_cast<Wide>(a[i]) * b + borrow;
    const Limb low = Low(product);
    borrow = High(product) + (r[i] < low);
    r[i] -= low;
  }
  return borrow;
}

Limb ShiftLeft(Limb* r, const Limb* a, int n, unsigned s) {
  assert(0 < s && s < kLimbBits && SameOrApart(r, n, a, n));
  if (n <= 0) return 0;
  const Limb out = a[n - 1] >> (kLimbBits - s);
  for (int i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (kLimbBits - s));
  r[0] = a[0] << s;
  return out;
}

Limb ShiftRight(Limb* r, const Limb* a, int n, unsigned s) {
  assert(0 < s && s < kLimbBits && SameOrApart(r, n, a, n));
  if (n <= 0) return 0;
  const Limb out = a[0] << (kLimbBits - s);
  for (int i = 0; i < n - 1; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (kLimbBits - s));
  r[n - 1] = a[n - 1] >> s;
  return out;
}

void Set(Nat& r, const Nat& a) {
  assert(r.cap >= a.len);
  if (&r != &a) std::copy_n(a.limb, a.len, r.limb);
  r.len = a.len;
}

void Load(Nat& r, const std::uint16_t* words, int n) {
  assert(n >= 0 && r.cap >= LimbsFor(n));
  r.len = Normalized(r.limb, Pack(r.limb, words, n));
}

void Store(std::uint16_t* words, int n, const Nat& a) {
  const int stored = std::min(n, a.len * kWordsPerLimb);
  Unpack(words, a.limb, stored);
  std::fill(words + stored, words + n, 0);
}

int Cmp(const Nat& a, const Nat& b) {
  if (a.len != b.len) return a.len > b.len ? 1 : -1;
  return Compare(a.limb, b.limb, a.len);
}

int WordLength(const Nat& a) {
  if (a.len == 0) return 0;
  const int top_bits = kLimbBits - std::countl_zero(a.limb[a.len - 1]);
  return kWordsPerLimb * (a.len - 1) + (top_bits + 15) / 16;
}

namespace {

// The arena holds what the deepest call of the unit borrows at once: a root of a radicand of
// kMaxLimbs limbs, whose exact correction keeps seven numbers of a double-length product and,
// below them, a long division or a Karatsuba square with their own scratch: some 6500 limbs in
// the worst case counted, and 4293 measured.
constexpr int kArenaLimbs = 16 * kMaxLimbs + 4096;
Limb arena[kArenaLimbs];
int lent = 0;
int high_water = 0;

}  // namespace

Scratch::Scratch() : mark_(lent) {}

Scratch::~Scratch() {
  lent = mark_;
}

Limb* Scratch::Take(int n) {
  assert(n >= 0 && lent + n <= kArenaLimbs);
  Limb* limbs = arena + lent;
  lent += n;
  high_water = std::max(high_water, lent);
  return limbs;
}

int ScratchHighWater() {
  return high_water;
}

}  // namespace vln::nat
