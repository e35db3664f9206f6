// The limb layer's form of a number and its word-vector loops; products and carries in the
// two-limb Wide.
#include "vln/nat/nat.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vln/nat/cpu.hpp"
#include "vln/nat/kernels.hpp"

namespace vln::nat {

int Compare(const Limb* a, const Limb* b, int n) {
  assert(n >= 0);
  // Equal lengths let the highest differing limb decide, so leading zero limbs do no harm here; n
  // = 0 compares equal.
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

namespace {

// Whether the primitives below run the amd64 kernels (see cpu.hpp).
inline bool UseAmd64() {
  return cpu::RunsMulx();
}

}  // namespace

#if !VLN_HAVE_AMD64_KERNELS
// No x86-64 kernels here: their names lead to the portable ones, which UseAmd64 keeps anyway.
namespace amd64 = portable;
#endif

Limb Add(Limb* r, const Limb* a, const Limb* b, int n) {
  assert(n >= 0 && SameOrApart(r, n, a, n) && SameOrApart(r, n, b, n));
  return UseAmd64() ? amd64::Add(r, a, b, n) : portable::Add(r, a, b, n);
}

Limb Sub(Limb* r, const Limb* a, const Limb* b, int n) {
  assert(n >= 0 && SameOrApart(r, n, a, n) && SameOrApart(r, n, b, n));
  return UseAmd64() ? amd64::Sub(r, a, b, n) : portable::Sub(r, a, b, n);
}

// The carry dies out after a limb or two; the rest is a copy.
Limb Add1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  int i = 0;
  for (; i < n && b != 0; ++i) {
    const Limb sum = a[i] + b;
    // From here on b is the carry. A sum that wrapped is smaller than the addend: with a[i] all
    // ones and b = 1 the sum is 0, below 1, so 1 moves up. If n is 0, b itself comes back
    // unchanged.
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
    // The borrow is read from a[i] before r[i] is stored, because r may be a.
    b = a[i] < b;
    r[i] = difference;
  }
  if (r != a) std::copy(a + i, a + n, r + i);
  return b;
}

Limb Add(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  assert(an >= bn && bn >= 0);
  // The inner call does the low bn limbs first, and its carry is the single limb added to the
  // rest. With an == bn nothing is left and Add1 hands that carry straight back.
  return Add1(r + bn, a + bn, an - bn, Add(r, a, b, bn));
}

Limb Sub(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  assert(an >= bn && bn >= 0);
  return Sub1(r + bn, a + bn, an - bn, Sub(r, a, b, bn));
}

Limb Mul1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  return UseAmd64() ? amd64::Mul1(r, a, n, b) : portable::Mul1(r, a, n, b);
}

Limb AddMul1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  return UseAmd64() ? amd64::AddMul1(r, a, n, b) : portable::AddMul1(r, a, n, b);
}

Limb SubMul1(Limb* r, const Limb* a, int n, Limb b) {
  assert(n >= 0 && SameOrApart(r, n, a, n));
  return UseAmd64() ? amd64::SubMul1(r, a, n, b) : portable::SubMul1(r, a, n, b);
}

Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b) {
  return UseAmd64() ? amd64::AddMul2(r, a, n, b) : portable::AddMul2(r, a, n, b);
}

Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n) {
  return UseAmd64() ? amd64::DoubleAddSquares(r, t, a, n) : portable::DoubleAddSquares(r, t, a, n);
}

Limb ShiftLeft(Limb* r, const Limb* a, int n, unsigned s) {
  // A shift of 0 is ruled out because kLimbBits - s would then shift by a full limb width, which
  // is undefined.
  assert(0 < s && s < kLimbBits && SameOrApart(r, n, a, n));
  if (n <= 0) return 0;
  const Limb out = a[n - 1] >> (kLimbBits - s);
  // Runs from the top down so that in place a[i - 1] is still unshifted when its high bits are
  // needed; ShiftRight runs upward for the same reason.
  for (int i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (kLimbBits - s));
  r[0] = a[0] << s;
  return out;
}

Limb ShiftRight(Limb* r, const Limb* a, int n, unsigned s) {
  assert(0 < s && s < kLimbBits && SameOrApart(r, n, a, n));
  if (n <= 0) return 0;
  // Nonzero exactly when a 1 bit is dropped, which DivFloorInexact uses to detect a remainder.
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
  // r may be either operand, so r.len changes only after both lengths have been used.
  const Limb carry = Add(r.limb, longer.limb, longer.len, shorter.limb, shorter.len);
  r.len = longer.len;
  if (carry != 0) r.limb[r.len++] = carry;
}

void Sub(Nat& r, const Nat& a, const Nat& b) {
  // With both numbers trimmed, a >= b also gives a.len >= b.len, which the limb routine needs, and
  // a final borrow of 0, so its result is dropped.
  assert(Cmp(a, b) >= 0 && r.cap >= a.len);
  Sub(r.limb, a.limb, a.len, b.limb, b.len);
  r.len = a.len;
  Trim(r);
}

void Add1(Nat& r, const Nat& a, Limb b) {
  assert(r.cap > a.len);
  // A zero a has no limbs, so b returns whole as the carry and becomes the only limb: 0 + 5 gives
  // len 1 and limb 5.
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
  // Matters for m = 0, which leaves only zero limbs; a nonzero m keeps the top limb nonzero.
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
  // With 64-bit limbs, e = 130 gives len 3 and a top limb of 1 << 2.
  r.limb[r.len - 1] = Limb{1} << (e % kLimbBits);
}

int Cmp(const Nat& a, const Nat& b) {
  // Relies on nonzero top limbs: an untrimmed operand would count as larger by its length alone.
  if (a.len != b.len) return a.len > b.len ? 1 : -1;
  return Compare(a.limb, b.limb, a.len);
}

int BitLength(const Nat& a) {
  // Zero is split off because it has no top limb to read. Two 64-bit limbs with 5 on top give 128
  // - 61 = 67.
  return a.len == 0 ? 0 : kLimbBits * a.len - std::countl_zero(a.limb[a.len - 1]);
}

void ArenaExhausted(int wanted, int left) {
  std::fprintf(stderr, "vln: a limb routine wanted %d scratch limbs, its arena had %d left\n",
               wanted, left);
  // Must not return: Scratch::Take would go on to hand out limbs past the arena's end.
  std::abort();
}

}  // namespace vln::nat
