// Signed addition and subtraction on sign and magnitude.
//
// The target is always the minuend. When its magnitude is the smaller, the word-by-word
// difference is the two's complement of the true one; Complement turns it back and the target's
// sign flips. Nothing is swapped or copied aside.
#include <algorithm>

#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

using Word = std::uint16_t;

// out[0..n) := a[0..n) + b[0..n) + carry; returns the carry out. out may be a or b.
unsigned AddN(const Word* a, const Word* b, Word* out, int n, unsigned carry = 0) {
  int i = 0;
  if constexpr (kChunks) {
    for (; i + 4 <= n; i += 4) {
      // The incoming carry passes through only a sum of all ones, which keeps the work that
      // waits for it to an AND and an OR.
      const std::uint64_t u = Load4(a + i);
      const std::uint64_t s = u + Load4(b + i);
      const unsigned generated = s < u;
      const unsigned propagates = s == ~std::uint64_t{0};
      Store4(out + i, s + carry);
      carry = generated | (propagates & carry);
    }
  }
  for (; i < n; ++i) {
    const unsigned s = a[i] + b[i] + carry;
    out[i] = static_cast<Word>(s);
    carry = s >> 16;
  }
  return carry;
}

// out[0..n) := a[0..n) - b[0..n) - borrow; returns the borrow out. out may be a or b.
unsigned SubN(const Word* a, const Word* b, Word* out, int n, unsigned borrow = 0) {
  int i = 0;
  if constexpr (kChunks) {
    for (; i + 4 <= n; i += 4) {
      // The incoming borrow passes through only a difference of zero.
      const std::uint64_t u = Load4(a + i);
      const std::uint64_t v = Load4(b + i);
      const std::uint64_t d = u - v;
      const unsigned generated = u < v;
      const unsigned propagates = d == 0;
      Store4(out + i, d - borrow);
      borrow = generated | (propagates & borrow);
    }
  }
  for (; i < n; ++i) {
    const unsigned d = a[i] - b[i] - borrow;
    out[i] = static_cast<Word>(d);
    borrow = (d >> 16) & 1;
  }
  return borrow;
}

// w[0..n) := w[0..n) + carry; returns the carry out of the top word.
unsigned AddCarry(Word* w, int n, unsigned carry) {
  for (int i = 0; carry && i < n; ++i) carry = ++w[i] == 0;
  return carry;
}

// w[0..n) := w[0..n) - borrow; returns the borrow out of the top word.
unsigned SubBorrow(Word* w, int n, unsigned borrow) {
  for (int i = 0; borrow && i < n; ++i) borrow = w[i]-- == 0;
  return borrow;
}

// Zeroes x's stored words from its Len up to length, no further than its capacity: words above
// Len count as zero in the sum, and the callers of Add and Sub rely on finding them so.
void ZeroAbove(Vln& x, int length) {
  const int end = std::min<int>(length, x.MaxLen);
  if (end > x.Len) std::fill(x.Words + x.Len, x.Words + end, 0);
}

// Magnitude of x := |x| - |y| when |x| >= |y|; otherwise the sign of x flips and its magnitude
// becomes |y| - |x|, found as the two's complement of the word-by-word difference.
void SubtractMagnitude(Vln& y, Vln& x) {
  if (AbsGE(x, y)) {
    SubAbs(x, y);
    Normalize(x);
    return;
  }
  SubAbs(x, y);
  Complement(y.Len, x);
  x.Len = y.Len;
  x.Sign = static_cast<std::int16_t>(-x.Sign);
  Normalize(x);
}

}  // namespace

void AddAbs(Vln& x, Vln& y) {
  const int m = MaxOf(y.Len, x.Len);
  if (m > x.MaxLen) Fatal("Add Abs too big error");
  ZeroAbove(y, m);
  ZeroAbove(x, m);
  unsigned carry = 0;
  if (y.Len > 0) {
    carry = AddN(x.Words, y.Words, x.Words, y.Len);
    carry = AddCarry(x.Words + y.Len, m - y.Len, carry);
  }
  x.Len = static_cast<std::int16_t>(m);
  if (carry) {
    if (m == x.MaxLen) Fatal("Add Abs too big error");
    x.Words[m] = 1;
    x.Len = static_cast<std::int16_t>(m + 1);
  }
}

void SubAbs(Vln& x, Vln& y) {
  const int m = MaxOf(y.Len, x.Len);
  if (m > x.MaxLen) Fatal("Sub Abs too big error");
  ZeroAbove(y, m);
  ZeroAbove(x, m);
  if (y.Len > 0) {
    const unsigned borrow = SubN(x.Words, y.Words, x.Words, y.Len);
    SubBorrow(x.Words + y.Len, m - y.Len, borrow);  // a final borrow is dropped
  }
  x.Len = static_cast<std::int16_t>(m);
  Normalize(x);
}

void AddWords(const std::uint16_t* a, std::uint16_t* b, std::int16_t na, std::int16_t& nb) {
  const int m = MaxOf(na, nb);
  if (m > nb) std::fill(b + nb, b + m, 0);
  unsigned carry = 0;
  if (na > 0) {
    carry = AddN(b, a, b, na);
    carry = AddCarry(b + na, m - na, carry);
  }
  nb = static_cast<std::int16_t>(m);
  if (carry) {
    b[m] = 1;
    nb = static_cast<std::int16_t>(m + 1);
  }
}

// With equal signs the magnitudes are added and the sum is left un-normalized; otherwise they
// are subtracted and the result normalized. A zero result keeps x's sign.
void Add(Vln& y, Vln& x) {
  if (x.Sign + y.Sign != 0) {
    AddAbs(x, y);
  } else {
    SubtractMagnitude(y, x);
  }
}

// As Add, with the test on the signs reversed.
void Sub(Vln& y, Vln& x) {
  if (x.Sign + y.Sign == 0) {
    AddAbs(x, y);
  } else {
    SubtractMagnitude(y, x);
  }
}

void SubInt(std::int16_t n, Vln& x) {
  Vln& subtrahend = Work(4);
  SetInt(n, subtrahend);
  Sub(subtrahend, x);
}

// Zero words stay zero up to the first nonzero word w, which becomes 65536 - w; every later word
// has all its bits inverted. A count above the capacity is cut to the capacity.
void Complement(std::int16_t count, Vln& x) {
  const int n = std::min<int>(count, x.MaxLen);
  int i = 0;
  while (i < n && x.Words[i] == 0) ++i;
  if (i >= n) return;
  x.Words[i] = static_cast<Word>(-x.Words[i]);
  for (++i; i < n; ++i) x.Words[i] = static_cast<Word>(~x.Words[i]);
}

}  // namespace vln
