// The limb layer's form of a number and its word-vector loops; products and carries in the
// two-limb Wide.
#include "vln/nat/nat.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "vln/nat/kernels.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vln::nat {

int Compare(const Limb* a, const Limb* b, int n) {
  assert(n >= 0);
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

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

// Whether the primitives below run the amd64 kernels: set once at start-up. Until then (a
// primitive called from another start-up routine) it reads false and the portable kernels run.
#if VLN_HAVE_AMD64_KERNELS && !defined(VLN_PORTABLE_KERNELS)
const bool use_amd64 = amd64::Supported();
#else
constexpr bool use_amd64 = false;
#endif

}  // namespace

#if !VLN_HAVE_AMD64_KERNELS
// No x86-64 kernels here: their names lead to the portable ones, which use_amd64 keeps anyway.
namespace amd64 = portable;
#endif

namespace {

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

Limb Add(Limb* r, const Limb* a, const Limb* b, int n) {
  assert(n >= 0 && SameOrApart(r, n, a, n) && SameOrApart(r, n, b, n));
  return use_amd64 ? amd64::Add(r, a, b, n) : portable::Add(r, a, b, n);
}

Limb Sub(Limb* r, const Limb* a, const Limb* b, int n) {
  assert(n >= 0 && SameOrApart(r, n, a, n) && SameOrApart(r, n, b, n));
  return use_amd64 ? amd64::Sub(r, a, b, n) : portable::Sub(r, a, b, n);
}

// The carry dies out after a limb or two; the rest is a copy.
Limb Add1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  int i = 0;
  for (; i < n && b != 0; ++i) {
    const Limb sum = a[i] + b;
    b = sum < b;
    r[i] = sum;
  }
  if (r != a) std::copy(a + i, a + n, r + i);
  return b;
}

Limb Sub1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  int i = 0;
  for (; i < n && b != 0; ++i) {
    const Limb difference = a[i] - b;
    b = a[i] < b;
    r[i] = difference;
  }
  if (r != a) std::copy(a + i, a + n, r + i);
  return b;
}

Limb Add(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  assert(an >= bn && bn >= 0);
  return Add1(r + bn, a + bn, an - bn, Add(r, a, b, bn));
}

Limb Sub(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  assert(an >= bn && bn >= 0);
  return Sub1(r + bn, a + bn, an - bn, Sub(r, a, b, bn));
}

Limb Mul1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  return use_amd64 ? amd64::Mul1(r, a, n, b) : portable::Mul1(r, a, n, b);
}

Limb AddMul1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  return use_amd64 ? amd64::AddMul1(r, a, n, b) : portable::AddMul1(r, a, n, b);
}

Limb SubMul1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  return use_amd64 ? amd64::SubMul1(r, a, n, b) : portable::SubMul1(r, a, n, b);
}

Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b) {
  return use_amd64 ? amd64::AddMul2(r, a, n, b) : portable::AddMul2(r, a, n, b);
}

Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n) {
  return use_amd64 ? amd64::DoubleAddSquares(r, t, a, n) : portable::DoubleAddSquares(r, t, a, n);
}

bool UsingAmd64Kernels() {
  return use_amd64;
}

Limb ShiftLeft(Limb* r, const Limb* a, int n, unsigned s) {
  assert(0 < s && s < kLimbBits && SameOrApart(r, n, a, n));
  if (n <= 0) return 0;
  const Limb out = a[n - 1] >> (kLimbBits - s);
  for (int i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (kLimbBits - s));
  r[0] = a[0] << s;
  return out;
}

Limb ShiftRight(Limb* r, const Limb* a, int n, unsigned s) {
  assert(0 < s && s < kLimbBits && SameOrApart(r, n, a, n));
  if (n <= 0) return 0;
  const Limb out = a[0] << (kLimbBits - s);
  for (int i = 0; i < n - 1; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (kLimbBits - s));
  r[n - 1] = a[n - 1] >> s;
  return out;
}

void Set(Nat& r, const Nat& a) {
  assert(r.cap >= a.len);
  if (&r != &a) std::copy_n(a.limb, a.len, r.limb);
  r.len = a.len;
}

void Add(Nat& r, const Nat& a, const Nat& b) {
  const Nat& longer = a.len >= b.len ? a : b;
  const Nat& shorter = a.len >= b.len ? b : a;
  assert(r.cap > longer.len);
  const Limb carry = Add(r.limb, longer.limb, longer.len, shorter.limb, shorter.len);
  r.len = longer.len;
  if (carry != 0) r.limb[r.len++] = carry;
}

void Sub(Nat& r, const Nat& a, const Nat& b) {
  assert(Cmp(a, b) >= 0 && r.cap >= a.len);
  Sub(r.limb, a.limb, a.len, b.limb, b.len);
  r.len = a.len;
  Trim(r);
}

void Add1(Nat& r, const Nat& a, Limb b) {
  assert(r.cap > a.len);
  const Limb carry = Add1(r.limb, a.limb, a.len, b);
  r.len = a.len;
  if (carry != 0) r.limb[r.len++] = carry;
}

void Sub1(Nat& r, const Nat& a, Limb b) {
  assert(r.cap >= a.len);
  [[maybe_unused]] const Limb borrow = Sub1(r.limb, a.limb, a.len, b);
  assert(borrow == 0);
  r.len = a.len;
  Trim(r);
}

void Mul1(Nat& r, const Nat& a, Limb m) {
  assert(r.cap > a.len);
  const Limb top = Mul1(r.limb, a.limb, a.len, m);
  r.len = a.len;
  if (top != 0) r.limb[r.len++] = top;
  Trim(r);
}

void ShiftRight(Nat& r, const Nat& a, unsigned s) {
  assert(r.cap >= a.len);
  ShiftRight(r.limb, a.limb, a.len, s);
  r.len = a.len;
  Trim(r);
}

void SetPowerOfTwo(Nat& r, int e) {
  assert(e >= 0 && r.cap > e / kLimbBits);
  r.len = e / kLimbBits + 1;
  std::fill_n(r.limb, r.len, 0);
  r.limb[r.len - 1] = Limb{1} << (e % kLimbBits);
}

int Cmp(const Nat& a, const Nat& b) {
  if (a.len != b.len) return a.len > b.len ? 1 : -1;
  return Compare(a.limb, b.limb, a.len);
}

int BitLength(const Nat& a) {
  return a.len == 0 ? 0 : kLimbBits * a.len - std::countl_zero(a.limb[a.len - 1]);
}

namespace {

// The arena holds what the deepest call of the unit borrows at once: a root of a radicand of
// kMaxLimbs limbs, whose exact correction keeps seven numbers of a double-length product and,
// below them, a long division or a Karatsuba square with their own scratch: some 6500 limbs in
// the worst case counted, and 4293 measured.
constexpr int kArenaLimbs = 16 * kMaxLimbs + 4096;
Limb arena[kArenaLimbs];
int lent = 0;
int high_water = 0;

}  // namespace

Scratch::Scratch() : mark_(lent) {}

Scratch::~Scratch() {
  lent = mark_;
}

Limb* Scratch::Take(int n) {
  assert(n >= 0 && lent + n <= kArenaLimbs);
  Limb* limbs = arena + lent;
  lent += n;
  high_water = std::max(high_water, lent);
  return limbs;
}

int ScratchHighWater() {
  return high_water;
}

}  // namespace vln::nat
