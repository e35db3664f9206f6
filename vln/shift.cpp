// Shifts by words and bits, and powers of two.
#include <algorithm>
#include <cstring>

#include "vln/internal.hpp"
#include "vln/vln.hpp"
#include "vln/words.hpp"

namespace vln {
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
  const Word out = bits ? ShiftLeft(x.Words, x.Len, bits) : 0;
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
  if (ShiftLeft(x.Words, x.Len, 1) == 0) return;
  if (x.Len == x.MaxLen) Fatal("shl too big error");
  x.Words[x.Len] = 1;
  ++x.Len;
}

void Shr1(Vln& x) {
  if (x.Len > 0) ShiftRight(x.Words, x.Len, 1);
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
