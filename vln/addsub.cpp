// Signed addition and subtraction on sign and magnitude.
//
// The target is always the minuend. When its magnitude is the smaller, the word-by-word
// difference is the two's complement of the true one; Complement turns it back and the target's
// sign flips. Nothing is swapped or copied aside.
#include <algorithm>
#include <cassert>

#include "vln/internal.hpp"
#include "vln/vln.hpp"
#include "vln/words.hpp"

namespace vln {
namespace {

// r[0..m) := r[0..nr) + a[0..na), m the longer length, r's words from nr up to m zeroed first.
// Returns the carry out of the top word; r[m] is left to the caller.
unsigned AddInto(Word* r, int nr, const Word* a, int na) {
  assert(nr >= 0 && na >= 0);
  const int m = std::max(nr, na);
  if (m > nr) std::fill(r + nr, r + m, 0);
  const unsigned carry = Add(r, r, a, na);
  return carry != 0 ? Add1(r + na, m - na, carry) : 0;
}

// Zeroes x's stored words from its Len up to length, no further than its capacity: words above
// Len count as zero in the sum, and the callers of Add and Sub rely on finding them so.
void ZeroAbove(Vln& x, int length) {
  const int end = std::min<int>(length, x.MaxLen);
  if (end > x.Len) std::fill(x.Words + x.Len, x.Words + end, 0);
}

// Magnitude of x := |x| - |y| when |x| >= |y|; otherwise the sign of x flips and its magnitude
// becomes |y| - |x|, found as the two's complement of the word-by-word difference.
void SubtractMagnitude(Vln& x, Vln& y) {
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
  const unsigned carry = AddInto(x.Words, x.Len, y.Words, y.Len);
  if (carry && m == x.MaxLen) Fatal("Add Abs too big error");
  if (carry) x.Words[m] = 1;
  x.Len = static_cast<std::int16_t>(m + carry);
}

void SubAbs(Vln& x, Vln& y) {
  const int m = MaxOf(y.Len, x.Len);
  if (m > x.MaxLen) Fatal("Sub Abs too big error");
  ZeroAbove(y, m);
  ZeroAbove(x, m);
  const unsigned borrow = Sub(x.Words, x.Words, y.Words, y.Len);
  Sub1(x.Words + y.Len, m - y.Len, borrow);  // a final borrow is dropped
  x.Len = static_cast<std::int16_t>(m);
  Normalize(x);
}

void AddWords(const std::uint16_t* a, std::uint16_t* b, std::int16_t na, std::int16_t& nb) {
  const int m = MaxOf(na, nb);
  const unsigned carry = AddInto(b, nb, a, na);
  if (carry) b[m] = 1;
  nb = static_cast<std::int16_t>(m + carry);
}

// With equal signs the magnitudes are added and the sum is left un-normalized; otherwise they
// are subtracted and the result normalized. A zero result keeps x's sign.
void Add(Vln& y, Vln& x) {
  if (x.Sign == y.Sign) {
    AddAbs(x, y);
  } else {
    SubtractMagnitude(x, y);
  }
}

// As Add, with the test on the signs reversed.
void Sub(Vln& y, Vln& x) {
  if (x.Sign != y.Sign) {
    AddAbs(x, y);
  } else {
    SubtractMagnitude(x, y);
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
