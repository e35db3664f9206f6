// The word-vector primitives in portable C++ (kernels.hpp), the twins of the x86-64 kernels of
// x86_64/kernels.cpp, which stand in for them where the processor has bmi2 and adx.
#include <cassert>

#include "vln/nat/kernels.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vln::nat {

namespace {

// a + b + carry with the carry (0 or 1) updated; on x86-64 an adc that the compiler can keep in
// the flags from one call to the next.
inline Limb AddStep(Limb a, Limb b, unsigned char& carry) {
#if defined(__x86_64__)
  unsigned long long sum;
  carry = _addcarry_u64(carry, a, b, &sum);
  return sum;
#else
  const Limb sum = a + b;
  const Limb total = sum + carry;
  carry = static_cast<unsigned char>((sum < a) | (total < sum));
  return total;
#endif
}

// a - b - borrow with the borrow (0 or 1) updated.
inline Limb SubStep(Limb a, Limb b, unsigned char& borrow) {
#if defined(__x86_64__)
  unsigned long long difference;
  borrow = _subborrow_u64(borrow, a, b, &difference);
  return difference;
#else
  const Limb difference = a - b;
  const Limb total = difference - borrow;
  borrow = static_cast<unsigned char>((a < b) | (difference < borrow));
  return total;
#endif
}

// The product rows below: each p_i = a_i·b + c_i (c_i = r_i, ~r_i or 0) is formed before the
// carry reaches it, so the chain from limb to limb is one add of the carry into p_i. Four limbs a
// step, the n mod 4 below them first. Returns the carry out.
template <typename Addend, typename Store>
inline Limb ProductRow(const Limb* a, int n, Limb b, Addend addend, Store store) {
  Limb carry = 0;
  int i = 0;
  for (; i < (n & 3); ++i) {
    const Wide p = static_cast<Wide>(a[i]) * b + addend(i) + carry;  // below B^2
    store(i, Low(p));
    carry = High(p);
  }
  for (; i < n; i += 4) {
    Wide p0 = static_cast<Wide>(a[i]) * b + addend(i);
    Wide p1 = static_cast<Wide>(a[i + 1]) * b + addend(i + 1);
    Wide p2 = static_cast<Wide>(a[i + 2]) * b + addend(i + 2);
    Wide p3 = static_cast<Wide>(a[i + 3]) * b + addend(i + 3);
    p0 += carry;
    p1 += High(p0);
    p2 += High(p1);
    p3 += High(p2);
    store(i, Low(p0));
    store(i + 1, Low(p1));
    store(i + 2, Low(p2));
    store(i + 3, Low(p3));
    carry = High(p3);
  }
  return carry;
}

}  // namespace

namespace portable {

Limb Add(Limb* r, const Limb* a, const Limb* b, int n) {
  unsigned char carry = 0;
  int i = 0;
  for (; i < (n & 3); ++i) r[i] = AddStep(a[i], b[i], carry);
  for (; i < n; i += 4) {
    r[i] = AddStep(a[i], b[i], carry);
    r[i + 1] = AddStep(a[i + 1], b[i + 1], carry);
    r[i + 2] = AddStep(a[i + 2], b[i + 2], carry);
    r[i + 3] = AddStep(a[i + 3], b[i + 3], carry);
  }
  return carry;
}

Limb Sub(Limb* r, const Limb* a, const Limb* b, int n) {
  unsigned char borrow = 0;
  int i = 0;
  for (; i < (n & 3); ++i) r[i] = SubStep(a[i], b[i], borrow);
  for (; i < n; i += 4) {
    r[i] = SubStep(a[i], b[i], borrow);
    r[i + 1] = SubStep(a[i + 1], b[i + 1], borrow);
    r[i + 2] = SubStep(a[i + 2], b[i + 2], borrow);
    r[i + 3] = SubStep(a[i + 3], b[i + 3], borrow);
  }
  return borrow;
}

Limb Mul1(Limb* r, const Limb* a, int n, Limb b) {
  return ProductRow(
      a, n, b, [](int) { return Limb{0}; }, [r](int i, Limb x) { r[i] = x; });
}

Limb AddMul1(Limb* r, const Limb* a, int n, Limb b) {
  return ProductRow(
      a, n, b, [r](int i) { return r[i]; }, [r](int i, Limb x) { r[i] = x; });
}

// r - a·b = ~(~r + a·b) over n limbs, and the carry out of ~r + a·b is the borrow: a row of
// AddMul1 on the complement.
Limb SubMul1(Limb* r, const Limb* a, int n, Limb b) {
  return ProductRow(
      a, n, b, [r](int i) { return ~r[i]; }, [r](int i, Limb x) { r[i] = ~x; });
}

// Limb i of a meets both multiplier limbs in one step: c0 and c1 are what the limbs below owe to
// limbs i and i+1. Both sums of a step stay below B^2, since a limb's product plus two limbs
// does.
Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b) {
  assert(n >= 0);
  const Limb b0 = b[0];
  const Limb b1 = b[1];
  Limb c0 = 0;
  Limb c1 = 0;
  for (int i = 0; i < n; ++i) {
    const Limb x = a[i];  // read before r[i] is written: r may be a
    const Wide low = static_cast<Wide>(x) * b0 + r[i] + c0;
    r[i] = Low(low);
    const Wide high = static_cast<Wide>(x) * b1 + High(low) + c1;
    c0 = Low(high);
    c1 = High(high);
  }
  r[n] = c0;
  return c1;
}

// Each limb of t is doubled on the fly, shifted left with the top bit of the limb below it, and
// the squares go in on one carry chain, a[i]^2 into limbs 2i and 2i+1.
Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n) {
  assert(n >= 0);
  Limb shifted = 0;  // the top bit of the limb below
  unsigned char carry = 0;
  for (int i = 0; i < n; ++i) {
    const Wide square = static_cast<Wide>(a[i]) * a[i];
    const Limb low = t[2 * i];
    const Limb high = t[2 * i + 1];
    r[2 * i] = AddStep(low << 1 | shifted, Low(square), carry);
    r[2 * i + 1] = AddStep(high << 1 | low >> (kLimbBits - 1), High(square), carry);
    shifted = high >> (kLimbBits - 1);
  }
  return shifted + carry;
}

}  // namespace portable

}  // namespace vln::nat
