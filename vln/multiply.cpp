// Multiplication and powers.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "vln/internal.hpp"
#include "vln/nat/entry.hpp"
#include "vln/vln.hpp"
#include "vln/words.hpp"

namespace vln {

// The product is formed by the limb layer and written into ProdAcc's words and x's, so y may be
// x. What the accumulators show afterwards: ProdAcc holds the product's m words and zeros up to
// MaxWords; CarryAcc is zero over MaxWords, as after a refused product, which leaves both
// accumulators zero.
void Multiply(const Vln& y, Vln& x) {
  // First, as a refused product clears the accumulators too: both end through Fatal without
  // work numbers before anything changes.
  Vln& acc = OwnProdAcc();
  const std::int16_t sign = static_cast<std::int16_t>(x.Sign * y.Sign);
  const int max_words = GetMaxWords();
  // The product must fit x by the lengths; it must also fit the accumulators and the limb
  // layer's numbers, which matters only for a target larger than the working size.
  const int m = x.Len + y.Len;
  if (m > x.MaxLen || m > max_words || m > kMaxCapacity) {
    ZeroAccumulators(max_words);
    Warn("multiply result - too big error");
    return;
  }

  // Their own words: none for a Len below 0.
  const nat::Words factor = {x.Words, std::max<int>(x.Len, 0), x.MaxLen};
  const nat::WordsIn other = {y.Words, std::max<int>(y.Len, 0), y.MaxLen};
  const nat::ProductWords product =
      nat::MulWords({acc.Words, max_words, m}, factor, other, UnitScratch());
  x.Len = static_cast<std::int16_t>(product.length);
  x.Sign = sign;
  ClearAccumulators(acc, product.stored, max_words);
}

// Work(4) := n, then the product of x and that one word in one pass over x's limbs, each
// limb product stored into ProdAcc and x at once; the effects are those of Multiply(Work(4), x).
// Multiply itself takes the rest: a refused product, an x without words, and x = Work(4).
void MulInt(std::int16_t n, Vln& x) {
  Vln& factor = Work(4);
  SetInt(n, factor);
  const int max_words = GetMaxWords();
  const int xn = x.Len;
  const int m = xn + 1;
  if (&x == &factor || xn <= 0 || m > x.MaxLen || m > max_words || m > kMaxCapacity)
    return Multiply(factor, x);

  Vln& acc = OwnProdAcc();
  x.Len = static_cast<std::int16_t>(nat::MulWord(acc.Words, x.Words, xn, factor.Words[0]));
  x.Sign = static_cast<std::int16_t>(x.Sign * factor.Sign);
  ClearAccumulators(acc, m, max_words);
}

namespace {

// s^e in 16-bit arithmetic, the sign that e - 1 products of a number of sign s with one of the
// same sign leave, each taking the product of the signs.
std::int16_t SignPower(std::int16_t s, int e) {
  std::uint32_t result = 1;
  std::uint32_t square = static_cast<std::uint16_t>(s);
  for (; e > 0; e /= 2) {
    if (e % 2 == 1) result = result * square & 0xFFFF;
    square = square * square & 0xFFFF;
  }
  return static_cast<std::int16_t>(result);
}

}  // namespace

// The result of n - 1 calls of Multiply(Work(1), x). The j-th call is made when the length of
// x^j (x's own length for j = 1) plus the base's length fits; as that length never shrinks and a
// refused call changes nothing, the calls made are the first k, for the largest x^k that fits,
// and every later one warns. x becomes x^k · x, with the effects of those calls on x, ProdAcc
// and CarryAcc. The limb layer finds k and the power (nat/power.cpp).
void Power(std::int16_t n, Vln& x) {
  Vln& base = Work(1);
  Copy(x, base);
  if (n < 2) return;
  const int calls = n - 1;
  if (&x == &base || x.Len < 0) {  // squares x again and again; or no words at all
    for (int i = 0; i < calls; ++i) Multiply(base, x);
    return;
  }

  const int max_words = GetMaxWords();
  const int capacity = std::min({static_cast<int>(x.MaxLen), max_words, kMaxCapacity});
  const int base_words = base.Len;  // leading zero words count in every length test
  int made = 0;
  if (2 * base_words <= capacity) {
    const nat::WordPower power =
        nat::PowerWords(x.Words, base.Words, base_words, calls, capacity, UnitScratch());
    made = power.made;
    const int words = power.words;
    x.Len = static_cast<std::int16_t>(words);
    x.Sign = SignPower(base.Sign, made + 1);
    if (made == calls) {
      Vln& acc = OwnProdAcc();
      std::copy_n(x.Words, words, acc.Words);
      ClearAccumulators(acc, words, max_words);
    }
  }
  if (made < calls) ZeroAccumulators(max_words);
  for (int i = made; i < calls; ++i) Warn("multiply result - too big error");
}

}  // namespace vln
