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

void Power(std::int16_t n, Vln& x) {
  Copy(x, Work(1));
  for (int i = 1; i < n; ++i) Multiply(Work(1), x);
}

}  // namespace vln
