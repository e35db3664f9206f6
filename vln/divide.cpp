// Long division with remainder.
//
// The magnitudes are divided in limbs: by short division when the divisor has one limb, by the
// limb layer's long division otherwise, which goes by schoolbook for short quotients and by
// recursive halves for long ones. Short numbers go on limbs on the stack. Divide also leaves the
// divisor's magnitude in DivWork and the quotient in Work(5): that is part of its contract
// (vln.hpp), which callers may read and WriteVln reproduces for its last division by 10^9.
#include <algorithm>
#include <cassert>

#include "vln/internal.hpp"
#include "vln/nat/convert.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/tuning.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

using nat::kShortLimbs;

void DivideLimbs(Vln& x, Vln& r, nat::Nat&& u, nat::Nat&& v, nat::Nat&& q, nat::Nat&& rem,
                 std::int16_t sign, int length, bool whole_limbs);

}  // namespace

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
  // Work(5) and r are cleared over the dividend's length: at once for a zero quotient, and
  // otherwise as the results are stored.
  const std::int16_t length = x.Len;
  if (length > quotient.MaxLen || length > r.MaxLen) Fatal("Clear too big error");

  // |x| < |d|, a zero dividend included: the quotient is 0 and the remainder |x|, both +1.
  if (!AbsGE(x, divisor)) {
    Clear(length, quotient);
    Clear(length, r);
    Copy(x, r);
    x.Len = 0;
    return;
  }
  if (divisor.Len == 0) Fatal("divide by zero error");

  const int un = nat::LimbsFor(x.Len);
  const int vn = nat::LimbsFor(divisor.Len);
  if (nat::LimbsFor(length) <= kShortLimbs) {
    // The results' limbs above their lengths stay zero, so that both go out over the dividend's
    // length as whole limbs, without a loop of zero words after them.
    nat::Limb u[kShortLimbs], v[kShortLimbs], q[kShortLimbs] = {}, rem[kShortLimbs] = {};
    DivideLimbs(x, r, nat::Nat(u, un), nat::Nat(v, vn), nat::Nat(q, kShortLimbs),
                nat::Nat(rem, kShortLimbs), sign, length, true);
  } else {
    nat::Scratch scratch;
    DivideLimbs(x, r, scratch.Make(un), scratch.Make(vn), scratch.Make(un), scratch.Make(vn), sign,
                length, false);
  }
}

namespace {

// Divides the normalized magnitudes, |x| >= |d| > 0, on limbs of room enough: u and v for the
// dividend and divisor, q and rem for the results. Work(5) and then x receive the quotient, r the
// remainder, both with the given sign and stored over length words. With whole_limbs, q and rem
// hold LimbsFor(length) limbs or more, zero ones from the start, so that the limbs above their
// results are zero too and the results go out as whole limbs.
void DivideLimbs(Vln& x, Vln& r, nat::Nat&& u, nat::Nat&& v, nat::Nat&& q, nat::Nat&& rem,
                 std::int16_t sign, int length, bool whole_limbs) {
  Vln& divisor = DivWork();
  Vln& quotient = Work(5);
  // Both are normalized by AbsGE: no limb is dropped.
  nat::Load(u, x.Words, x.Len);
  nat::Load(v, divisor.Words, divisor.Len);
  nat::DivRem(q, rem, u, v);
  const int quotient_words = nat::WordLength(q);
  const int remainder_words = nat::WordLength(rem);

  // Both results are stored over the dividend's length, zero words above them.
  if (whole_limbs) {
    constexpr int kMost = kShortLimbs * nat::kWordsPerLimb;
    assert(nat::LimbsFor(length) <= std::min(q.cap, rem.cap));
    assert(std::all_of(q.limb + q.len, q.limb + nat::LimbsFor(length),
                       [](nat::Limb l) { return l == 0; }));
    assert(std::all_of(rem.limb + rem.len, rem.limb + nat::LimbsFor(length),
                       [](nat::Limb l) { return l == 0; }));
    nat::ToWords<kMost>(quotient.Words, q.limb, length, quotient.MaxLen);
    nat::ToWords<kMost>(r.Words, rem.limb, length, r.MaxLen);
    nat::ToWords<kMost>(x.Words, q.limb, quotient_words, x.MaxLen);
  } else {
    nat::Store(quotient.Words, length, q);
    nat::Store(r.Words, length, rem);
    nat::Store(x.Words, quotient_words, q);
  }
  quotient.Len = static_cast<std::int16_t>(quotient_words);
  quotient.Sign = sign;
  r.Len = static_cast<std::int16_t>(remainder_words);
  r.Sign = sign;
  x.Len = quotient.Len;
  x.Sign = sign;
}

}  // namespace
}  // namespace vln
