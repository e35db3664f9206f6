// The number record and its elementary operations.
#include <algorithm>

#include "vln/internal.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/tuning.hpp"
#include "vln/vln.hpp"
#include "vln/words.hpp"

namespace vln {

// The limb layer keeps its own copies of the record's sizes and of the byte order.
static_assert(nat::kMaxWords == kMaxCapacity, "the limb layer holds the longest record");
static_assert(nat::kLittleEndian == kLittleEndian, "words and limbs agree on the byte order");
static_assert(nat::kWordBits == 16, "a limb packs the record's 16-bit words");
// A threshold beyond the longest record would leave its method unused.
static_assert(nat::kShortLimbs <= nat::kMaxLimbs && nat::kKaratsubaMulThreshold <= nat::kMaxLimbs &&
              nat::kKaratsubaSqrThreshold <= nat::kMaxLimbs &&
              nat::kToom3MulThreshold <= nat::kMaxLimbs &&
              nat::kToom3SqrThreshold <= nat::kMaxLimbs &&
              nat::kDivRecursiveThreshold <= nat::kMaxLimbs);

std::uint16_t MaxOf(std::uint16_t a, std::uint16_t b) {
  return a > b ? a : b;
}

void Normalize(Vln& x) {
  while (x.Len > 0 && x.Words[x.Len - 1] == 0) --x.Len;
}

std::int16_t BitLength(Vln& x) {
  Normalize(x);
  if (x.Len <= 0) return 0;
  int bits = 0;
  for (unsigned w = x.Words[x.Len - 1]; w != 0; w >>= 1) ++bits;
  return static_cast<std::int16_t>(16 * (x.Len - 1) + bits);
}

void Copy(const Vln& y, Vln& x) {
  if (y.Len > x.MaxLen) Fatal("copy too big error");
  if (&x == &y) return;
  x.Len = y.Len;
  x.Sign = y.Sign;
  if (y.Len > 0) std::copy_n(y.Words, y.Len, x.Words);
}

void SetWords(std::int16_t n, std::int16_t sign, const std::uint16_t* words, Vln& x) {
  if (n > 0) std::copy_n(words, n, x.Words);
  x.Len = n;
  x.Sign = sign;
}

void Clear(std::int16_t n, Vln& x) {
  if (n > x.MaxLen) Fatal("Clear too big error");
  x.Len = 0;
  x.Sign = 1;
  if (n > 0) std::fill_n(x.Words, n, 0);
}

void Init(std::int16_t n, std::int16_t capacity, std::int16_t sign, const std::uint16_t* words,
          Vln& x) {
  x.MaxLen = capacity;
  SetWords(n, sign, words, x);
}

bool AbsGE(Vln& a, Vln& b) {
  Normalize(a);
  Normalize(b);
  if (a.Len != b.Len) return a.Len > b.Len;
  for (int i = a.Len - 1; i >= 0; --i) {
    if (a.Words[i] != b.Words[i]) return a.Words[i] > b.Words[i];
  }
  return true;
}

void SetInt(std::int16_t n, Vln& x) {
  x.Len = 1;
  x.Sign = 1;
  std::uint16_t magnitude = static_cast<std::uint16_t>(n);
  if (n < 0) {
    x.Sign = -1;
    magnitude = static_cast<std::uint16_t>(-magnitude);
  }
  x.Words[0] = magnitude;
}

}  // namespace vln
