// Long division with remainder.
//
// The magnitudes are divided in limbs of four words: by short division when the divisor has one
// limb, by the limb layer's long division otherwise, which goes by schoolbook for short quotients
// and by recursive halves for long ones. The quotient is built in Work(5) and the divisor's
// magnitude is kept in DivWork, as the unit's other operations expect.
#include "vln/internal.hpp"
#include "vln/nat.hpp"
#include "vln/vln.hpp"

namespace vln {

std::int16_t AlignShift(const Vln& a, const Vln& b) {
  if (a.Len <= 0 || b.Len <= 0) return 0;  // no top words: outside the contract
  const std::uint32_t top = a.Words[a.Len - 1];
  std::uint32_t shifted = b.Words[b.Len - 1];
  if (top == 0 || shifted == 0) return 0;
  int f = 0;
  while (top > shifted) {
    shifted *= 2;
    ++f;
  }
  while (top <= shifted) {
    shifted /= 2;
    --f;
  }
  return static_cast<std::int16_t>(f + 1);
}

void Divide(const Vln& d, Vln& r, Vln& x) {
  Vln& divisor = DivWork();
  Vln& quotient = Work(5);
  Copy(d, divisor);
  const std::int16_t sign = static_cast<std::int16_t>(x.Sign * d.Sign);
  x.Sign = 1;
  divisor.Sign = 1;
  const std::int16_t length = x.Len;
  Clear(length, quotient);
  Clear(length, r);

  // |x| < |d|, a zero dividend included: the quotient is 0 and the remainder |x|, both +1.
  if (!AbsGE(x, divisor)) {
    Copy(x, r);
    x.Len = 0;
    return;
  }
  if (divisor.Len == 0) Fatal("divide by zero error");

  nat::Scratch scratch;
  nat::Nat u = scratch.Make(nat::LimbsFor(x.Len));
  nat::Nat v = scratch.Make(nat::LimbsFor(divisor.Len));
  nat::Nat q = scratch.Make(u.cap);
  nat::Nat rem = scratch.Make(v.cap);
  nat::Load(u, x.Words, x.Len);
  nat::Load(v, divisor.Words, divisor.Len);  // both normalized by AbsGE: no limb is dropped
  if (v.len == 1) {
    rem.limb[0] = nat::DivRem1(q.limb, u.limb, u.len, v.limb[0]);
    rem.len = 1;
  } else {
    nat::DivRem(q.limb, rem.limb, u.limb, u.len, v.limb, v.len);
    rem.len = v.len;
  }
  q.len = u.len - v.len + 1;
  nat::Trim(q);
  nat::Trim(rem);

  // The quotient has at most x.Len - d.Len + 1 words, the remainder at most d.Len.
  const int quotient_words = x.Len - divisor.Len + 1;
  nat::Store(quotient.Words, quotient_words, q);
  quotient.Len = static_cast<std::int16_t>(quotient_words);
  quotient.Sign = sign;
  Normalize(quotient);
  nat::Store(r.Words, divisor.Len, rem);
  r.Len = divisor.Len;
  r.Sign = sign;
  Normalize(r);
  Copy(quotient, x);
}

}  // namespace vln
