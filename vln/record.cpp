// The number record and its elementary operations.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "vln/internal.hpp"
#include "vln/nat/entry.hpp"
#include "vln/vln.hpp"
#include "vln/words.hpp"

namespace vln {
namespace {

// to[0..n) := from[0..n), n > 0. Up to 16 words go as two fixed-size copies that overlap, each
// loaded before either is stored, without a call: most numbers copied are that short.
void CopyWords(Word* to, const Word* from, int n) {
  assert(n > 0);
  const auto pair = [to, from, n](auto size) {
    constexpr int k = decltype(size)::value;
    Word head[k], tail[k];
    std::memcpy(head, from, sizeof head);
    std::memcpy(tail, from + n - k, sizeof tail);
    std::memcpy(to, head, sizeof head);
    std::memcpy(to + n - k, tail, sizeof tail);
  };
  if (n > 16) {
    std::memmove(to, from, static_cast<std::size_t>(n) * sizeof(Word));
  } else if (n >= 8) {
    pair(std::integral_constant<int, 8>());
  } else if (n >= 4) {
    pair(std::integral_constant<int, 4>());
  } else {
    const Word first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// The length of x without its leading zero words; 0 for a zero and for a Len below 0.
int SignificantWords(const Vln& x) {
  int n = x.Len;
  while (n > 0 && x.Words[n - 1] == 0) --n;
  return n;
}

// The words that hold n, none for 0.
int WordsFor(std::uint64_t n) {
  int len = 0;
  for (; n != 0; n >>= 16) ++len;
  return len;
}

// x := the magnitude n, normalized, with the given sign.
void Store64(std::uint64_t n, std::int16_t sign, Vln& x) {
  const int len = WordsFor(n);
  for (int i = 0; i < len; ++i) x.Words[i] = static_cast<std::uint16_t>(n >> 16 * i);
  x.Len = static_cast<std::int16_t>(len);
  x.Sign = sign;
}

}  // namespace

// The limb layer keeps its own copies of the record's sizes and of the byte order.
static_assert(nat::kMaxWords == kMaxCapacity, "the limb layer holds the longest record");
static_assert(nat::kLittleEndian == kLittleEndian, "words and limbs agree on the byte order");
static_assert(nat::kWordBits == 16, "a limb packs the record's 16-bit words");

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
  if (y.Len > 0) CopyWords(x.Words, y.Words, y.Len);
}

void SetWords(std::int16_t n, std::int16_t sign, const std::uint16_t* words, Vln& x) {
  if (n < 0) Fatal("SetWords word count out of range error");
  if (n > x.MaxLen) Fatal("SetWords too big error");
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
  if (capacity < 0 || capacity > kMaxCapacity) Fatal("Init capacity out of range error");
  if (n < 0 || n > capacity) Fatal("Init word count out of range error");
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
  if (x.MaxLen < 1) Fatal("SetInt too big error");
  x.Len = 1;
  x.Sign = 1;
  std::uint16_t magnitude = static_cast<std::uint16_t>(n);
  if (n < 0) {
    x.Sign = -1;
    magnitude = static_cast<std::uint16_t>(-magnitude);
  }
  x.Words[0] = magnitude;
}

// The words of x up to its top nonzero one are compared, so that a zero of any length and either
// sign equals every other zero, and leading zero words do not count.
std::int16_t Compare(const Vln& a, const Vln& b) {
  const int an = SignificantWords(a);
  const int bn = SignificantWords(b);
  const int as = an == 0 ? 0 : a.Sign;
  const int bs = bn == 0 ? 0 : b.Sign;
  if (as != bs) return as < bs ? -1 : 1;
  if (as == 0) return 0;
  int magnitude = 0;  // the sign of |a| - |b|
  if (an != bn) {
    magnitude = an > bn ? 1 : -1;
  } else {
    int i = an - 1;
    while (i >= 0 && a.Words[i] == b.Words[i]) --i;
    if (i >= 0) magnitude = a.Words[i] > b.Words[i] ? 1 : -1;
  }
  return static_cast<std::int16_t>(as * magnitude);
}

void SetUint64(std::uint64_t n, Vln& x) {
  if (WordsFor(n) > x.MaxLen) Fatal("SetUint64 too big error");
  Store64(n, 1, x);
}

void SetInt64(std::int64_t n, Vln& x) {
  // The magnitude in unsigned arithmetic, right for the most negative value too.
  const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : n;
  if (WordsFor(magnitude) > x.MaxLen) Fatal("SetInt64 too big error");
  Store64(magnitude, n < 0 ? -1 : 1, x);
}

}  // namespace vln
