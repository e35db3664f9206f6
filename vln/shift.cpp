// Shifts by words and bits, and powers of two.
#include <algorithm>

#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

using Word = std::uint16_t;

// Shifts w[0..n) left by s bits (0 < s < 16, n > 0) in place and returns the bits that leave
// the top word. Runs top down, so every word is read before it is overwritten.
Word ShiftLeftBits(Word* w, int n, unsigned s) {
  const Word out = static_cast<Word>(w[n - 1] >> (16 - s));
  int i = n - 1;
  if constexpr (kChunks) {
    for (; i >= 4; i -= 4) Store4(w + i - 3, Load4(w + i - 3) << s | w[i - 4] >> (16 - s));
  }
  for (; i > 0; --i) w[i] = static_cast<Word>(w[i] << s | w[i - 1] >> (16 - s));
  w[0] = static_cast<Word>(w[0] << s);
  return out;
}

// Shifts w[0..n) right by s bits (0 < s < 16, n > 0) in place; the low bits of w[0] are lost.
void ShiftRightBits(Word* w, int n, unsigned s) {
  int i = 0;
  if constexpr (kChunks) {
    for (; i + 4 < n; i += 4)
      Store4(w + i, Load4(w + i) >> s | static_cast<std::uint64_t>(w[i + 4]) << (64 - s));
  }
  for (; i + 1 < n; ++i) w[i] = static_cast<Word>(w[i] >> s | w[i + 1] << (16 - s));
  w[n - 1] = static_cast<Word>(w[n - 1] >> s);
}

}  // namespace

void ShiftLeftWords(std::int16_t count, Vln& x) {
  if (x.Len + count > x.MaxLen) {
    Warn("Shift Left too far, beyond max word size.");
    return;
  }
  if (count <= 0) return;  // a negative count is not a shift; nothing is done
  std::memmove(x.Words + count, x.Words, sizeof(Word) * static_cast<std::size_t>(x.Len));
  std::fill_n(x.Words, count, 0);
  x.Len = static_cast<std::int16_t>(x.Len + count);
}

// The bits below a whole word are shifted first, with the top word's overflow stored above it
// when there is room; the number is then normalized and moved up by whole words.
void ShlBits(std::uint16_t count, Vln& x) {
  if (x.Len == 0 || count == 0) return;
  const unsigned words = count / 16;
  const unsigned bits = count % 16;
  const Word out = bits ? ShiftLeftBits(x.Words, x.Len, bits) : 0;
  if (x.Len < x.MaxLen) {
    x.Words[x.Len] = out;
    ++x.Len;
  } else if (out != 0) {
    Fatal("shl too big error");
  }
  Normalize(x);
  if (words > 0) ShiftLeftWords(static_cast<std::int16_t>(words), x);
}

void Shl1(Vln& x) {
  if (x.Len == 0) return;
  if (ShiftLeftBits(x.Words, x.Len, 1) == 0) return;
  if (x.Len == x.MaxLen) Fatal("shl too big error");
  x.Words[x.Len] = 1;
  ++x.Len;
}

void Shr1(Vln& x) {
  if (x.Len > 0) ShiftRightBits(x.Words, x.Len, 1);
}

void TwoNth(std::uint16_t n, Vln& x) {
  const int len = n / 16 + 1;
  if (len > x.MaxLen) {
    Warn("Two Big in TwoNth");
    return;
  }
  std::fill_n(x.Words, len - 1, 0);
  x.Words[len - 1] = static_cast<Word>(1u << (n % 16));
  x.Len = static_cast<std::int16_t>(len);
  x.Sign = 1;
}

}  // namespace vln
