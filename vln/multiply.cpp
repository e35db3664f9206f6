// Multiplication and powers.
#include <algorithm>
#include <bit>

#include "vln/internal.hpp"
#include "vln/nat.hpp"
#include "vln/vln.hpp"

namespace vln {

// The product is formed in limbs and lands in ProdAcc's words before it is copied into x, so y
// may be x. Both accumulators are cleared over MaxWords words at every call, refused or not.
void Multiply(const Vln& y, Vln& x) {
  const std::int16_t sign = static_cast<std::int16_t>(x.Sign * y.Sign);
  const int max_words = GetMaxWords();
  std::fill_n(ProdAcc().Words, max_words, 0);
  std::fill_n(CarryAcc().Words, max_words, 0);
  // The product must fit x by the lengths; it must also fit the accumulators and the limb
  // arrays below, which matters only for a target larger than the working size.
  const int m = x.Len + y.Len;
  if (m > x.MaxLen || m > max_words || m > kMaxCapacity) {
    Warn("multiply result - too big error");
    return;
  }

  nat::Limb a[nat::kMaxLimbs];
  nat::Limb b[nat::kMaxLimbs];
  nat::Limb product[2 * nat::kMaxLimbs];
  const int na = nat::Pack(x.Words, x.Len, a);
  if (&x == &y) {
    nat::Mul(product, a, na, a, na);  // a square: about half the work
  } else {
    nat::Mul(product, a, na, b, nat::Pack(y.Words, y.Len, b));
  }
  nat::Unpack(product, m, ProdAcc().Words);
  SetWords(static_cast<std::int16_t>(m), sign, ProdAcc().Words, x);
  Normalize(x);
}

void MulInt(std::int16_t n, Vln& x) {
  SetInt(n, Work(4));
  Multiply(Work(4), x);
}

namespace {

// The words of a[0..n) without its leading zero words, for a normalized.
int WordLength(const nat::Limb* a, int n) {
  if (n == 0) return 0;
  return nat::kWordsPerLimb * (n - 1) + (nat::kLimbBits - std::countl_zero(a[n - 1]) + 15) / 16;
}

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

// The result of n - 1 calls of Multiply(Work(1), x), found by squaring. The j-th call is made
// when the length of x^j (x's own length for j = 1) plus the base's length fits; as that length
// never shrinks and a refused call changes nothing, the calls made are the first k, for the
// largest x^k that fits, and every later one warns. k is found from the top bit down over the
// squares x^(2^i), and x becomes x^k · x, with the effects of those calls on x, ProdAcc and
// CarryAcc.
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
  std::fill_n(ProdAcc().Words, max_words, 0);
  std::fill_n(CarryAcc().Words, max_words, 0);
  const int capacity = std::min({static_cast<int>(x.MaxLen), max_words, kMaxCapacity});
  const int base_words = base.Len;  // leading zero words count in every length test
  int made = 0;
  if (2 * base_words <= capacity) {
    const int room = capacity - base_words;  // words that x^j may have for the next call
    nat::Limb b[nat::kMaxLimbs];
    const int bn = nat::Normalized(b, nat::Pack(base.Words, base_words, b));
    nat::Limb power[nat::kMaxLimbs] = {1};  // x^made
    int pn = 1;
    nat::Limb product[2 * nat::kMaxLimbs];
    if (bn == 0) {
      made = calls;  // a zero stays a zero of no words, and every later call fits
      pn = 0;
    } else {
      // squares[i] = x^(2^i), while it fits the room and 2^i calls remain.
      constexpr int kLevels = 15;  // 2^15 > 32766 calls
      nat::Limb squares[2 * nat::kMaxLimbs + kLevels];
      int start[kLevels + 1] = {0, bn};
      std::copy_n(b, bn, squares);
      int levels = 1;
      while (levels < kLevels && (1 << levels) <= calls) {
        const nat::Limb* last = squares + start[levels - 1];
        const int ln = start[levels] - start[levels - 1];
        if (2 * WordLength(last, ln) - 1 > room) break;  // a square has at least that many words
        nat::Mul(product, last, ln, last, ln);
        const int sn = nat::Normalized(product, 2 * ln);
        if (WordLength(product, sn) > room) break;
        std::copy_n(product, sn, squares + start[levels]);
        start[levels + 1] = start[levels] + sn;
        ++levels;
      }
      for (int i = levels - 1; i >= 0; --i) {
        if (made + (1 << i) > calls) continue;
        const nat::Limb* square = squares + start[i];
        const int sn = start[i + 1] - start[i];
        if (WordLength(power, pn) + WordLength(square, sn) - 1 > room) continue;
        nat::Mul(product, power, pn, square, sn);
        const int mn = nat::Normalized(product, pn + sn);
        if (WordLength(product, mn) > room) continue;
        std::copy_n(product, mn, power);
        pn = mn;
        made += 1 << i;
      }
    }

    // x := x^made · x, over the words that the longest of the products wrote into x.
    const int last_words = made == 1 ? base_words : WordLength(power, pn);
    nat::Mul(product, power, pn, b, bn);
    const int words = WordLength(product, nat::Normalized(product, pn + bn));
    nat::Unpack(product, words, x.Words);
    std::fill(x.Words + words, x.Words + base_words + std::max(base_words, last_words), 0);
    x.Len = static_cast<std::int16_t>(words);
    x.Sign = SignPower(base.Sign, made + 1);
    if (made == calls) nat::Unpack(product, words, ProdAcc().Words);
  }
  for (int i = made; i < calls; ++i) Warn("multiply result - too big error");
}

}  // namespace vln
