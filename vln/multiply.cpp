// Multiplication and powers.
#include <algorithm>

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

  const int xn = std::max<int>(x.Len, 0);  // a length below 0 holds no words
  const int yn = std::max<int>(y.Len, 0);
  nat::Scratch scratch;
  nat::Nat a = scratch.Make(nat::LimbsFor(xn));
  nat::Nat product = scratch.Make(nat::LimbsFor(xn) + nat::LimbsFor(yn));
  nat::Load(a, x.Words, xn);
  if (&x == &y) {
    nat::Sqr(product, a);
  } else {
    nat::Nat b = scratch.Make(nat::LimbsFor(yn));
    nat::Load(b, y.Words, yn);
    nat::Mul(product, a, b);
  }
  nat::Store(ProdAcc().Words, m, product);
  SetWords(static_cast<std::int16_t>(m), sign, ProdAcc().Words, x);
  Normalize(x);
}

void MulInt(std::int16_t n, Vln& x) {
  SetInt(n, Work(4));
  Multiply(Work(4), x);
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

// The search for the largest x^made that Power's calls reach: a call is made while the power so
// far has at most room words, and there are calls in all.
struct PowerSearch {
  int room;
  int calls;
  nat::Nat& power;  // x^made
  int made;
};

// 2^kLevels is above every count of calls, 32766 at most.
constexpr int kLevels = 15;

// With square = x^(2^i): the squares x^(2^(i+1)), x^(2^(i+2)), ... that fit the room are made on
// the way down, and on the way back each one, the highest first, multiplies the power if the
// product fits and calls remain: the bits of made from the top down.
void Extend(PowerSearch& search, const nat::Nat& square, int i) {
  const int square_words = nat::WordLength(square);
  // A square has at least 2·words - 1 words.
  if (i + 1 < kLevels && (2 << i) <= search.calls && 2 * square_words - 1 <= search.room) {
    nat::Scratch scratch;
    nat::Nat next = scratch.Make(2 * square.len);
    nat::Sqr(next, square);
    if (nat::WordLength(next) <= search.room) Extend(search, next, i + 1);
  }
  if (search.made + (1 << i) > search.calls) return;
  if (nat::WordLength(search.power) + square_words - 1 > search.room) return;
  nat::Scratch scratch;
  nat::Nat product = scratch.Make(search.power.len + square.len);
  nat::Mul(product, search.power, square);
  if (nat::WordLength(product) > search.room) return;
  nat::Set(search.power, product);
  search.made += 1 << i;
}

}  // namespace

// The result of n - 1 calls of Multiply(Work(1), x), found by squaring. The j-th call is made
// when the length of x^j (x's own length for j = 1) plus the base's length fits; as that length
// never shrinks and a refused call changes nothing, the calls made are the first k, for the
// largest x^k that fits, and every later one warns. x becomes x^k · x, with the effects of those
// calls on x, ProdAcc and CarryAcc.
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
    nat::Scratch scratch;
    nat::Nat b = scratch.Make(nat::LimbsFor(base_words));
    nat::Load(b, base.Words, base_words);
    nat::Nat power = scratch.Make(nat::LimbsFor(room));
    if (b.len == 0) {
      made = calls;  // a zero stays a zero of no words, and every later call fits
    } else {
      nat::SetLimb(power, 1);
      PowerSearch search{room, calls, power, 0};
      Extend(search, b, 0);
      made = search.made;
    }

    // x := x^made · x, over the words that the longest of the products wrote into x.
    const int last_words = made == 1 ? base_words : nat::WordLength(power);
    nat::Nat product = scratch.Make(power.len + b.len);
    nat::Mul(product, power, b);
    const int words = nat::WordLength(product);
    nat::Store(x.Words, words, product);
    std::fill(x.Words + words, x.Words + base_words + std::max(base_words, last_words), 0);
    x.Len = static_cast<std::int16_t>(words);
    x.Sign = SignPower(base.Sign, made + 1);
    if (made == calls) nat::Store(ProdAcc().Words, words, product);
  }
  for (int i = made; i < calls; ++i) Warn("multiply result - too big error");
}

}  // namespace vln
