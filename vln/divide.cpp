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
#include "vln/nat/div.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/tuning.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

using nat::kShortLimbs;
constexpr int kShortWords = kShortLimbs * nat::kWordsPerLimb;

bool IsZero(const Vln& d);
void RefuseBeforeChanges(const Vln& d, const Vln& r, const Vln& x, const Vln& divisor,
                         const Vln& quotient, bool zero_divisor);
void DivideShort(const Vln& d, Vln& r, Vln& x);
void QuotientZero(Vln& r, Vln& x, int length);
void SetResults(Vln& quotient, Vln& r, Vln& x, int quotient_words, int remainder_words,
                std::int16_t sign);
void DivideLimbs(Vln& x, Vln& r, nat::Nat&& u, nat::Nat&& v, nat::Nat&& q, nat::Nat&& rem,
                 std::int16_t sign, int length, nat::Arena& arena);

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
  if (0 < x.Len && x.Len <= kShortWords && 0 < d.Len && d.Len <= kShortWords) {
    DivideShort(d, r, x);
    return;
  }
  Vln& divisor = DivWork();
  Vln& quotient = Work(5);
  // Work(5) and r are cleared over the dividend's length: at once for a zero quotient, and
  // otherwise as the results are stored.
  const std::int16_t length = x.Len;
  RefuseBeforeChanges(d, r, x, divisor, quotient, IsZero(d));
  Copy(d, divisor);
  const std::int16_t sign = static_cast<std::int16_t>(x.Sign * d.Sign);
  x.Sign = 1;
  divisor.Sign = 1;

  // |x| < |d|, a zero dividend included: the quotient is 0 and the remainder |x|, both +1.
  if (!AbsGE(x, divisor)) {
    QuotientZero(r, x, length);
    return;
  }

  UnitArena arena;
  nat::Scratch scratch(arena);
  const int un = nat::LimbsFor(x.Len);
  const int vn = nat::LimbsFor(divisor.Len);
  DivideLimbs(x, r, scratch.Make(un), scratch.Make(vn), scratch.Make(un), scratch.Make(vn), sign,
              length, arena);
}

namespace {

// Whether d is a zero: no words, or zero words only (a Len below 0 is not taken for one).
bool IsZero(const Vln& d) {
  int n = d.Len;
  while (n > 0 && d.Words[n - 1] == 0) --n;
  return n == 0;
}

// Divide's refusals, in their order, made before it changes anything: a divisor longer than
// DivWork, a dividend longer than Work(5) or r (both are cleared over its length), and a zero
// divisor, which no dividend of Len 0 or more is below.
void RefuseBeforeChanges(const Vln& d, const Vln& r, const Vln& x, const Vln& divisor,
                         const Vln& quotient, bool zero_divisor) {
  if (d.Len > divisor.MaxLen) Fatal("copy too big error");
  if (x.Len > quotient.MaxLen || x.Len > r.MaxLen) Fatal("Clear too big error");
  if (zero_divisor && x.Len >= 0) Fatal("divide by zero error");
}

// n, which is not negative: told to the compiler, so that the limb and word counts taken from it
// divide by kWordsPerLimb without a correction for the sign.
int Count(int n) {
  assert(n >= 0);
  if (n < 0) __builtin_unreachable();
  return n;
}

// Divide for a dividend and a divisor of kShortWords words or fewer as given, with the same
// steps and effects in the same order, on limbs loaded once from the records: the divisor's
// copy, both normalizations and the comparison come from those limbs, and the results go out
// as whole limbs.
void DivideShort(const Vln& d, Vln& r, Vln& x) {
  Vln& divisor = DivWork();
  Vln& quotient = Work(5);
  const std::int16_t sign = static_cast<std::int16_t>(x.Sign * d.Sign);
  const int length = Count(x.Len);
  const int d_length = Count(d.Len);
  assert(0 < length && length <= kShortWords && 0 < d_length && d_length <= kShortWords);
  // A partial top limb is loaded whole and masked, or stored whole and merged, where the
  // record's capacity covers its words.
  nat::Limb u[kShortLimbs], v[kShortLimbs];
  const int un = nat::FromWords<kShortWords>(u, x.Words, length, std::max<int>(x.MaxLen, length));
  const int vn =
      nat::FromWords<kShortWords>(v, d.Words, d_length, std::max<int>(d.MaxLen, d_length));
  // What AbsGE finds, from the limbs: the normalized lengths, then the limbs from the top.
  const int x_words = Count(nat::WordLength(u, un));
  const int d_words = Count(nat::WordLength(v, vn));
  RefuseBeforeChanges(d, r, x, divisor, quotient, d_words == 0);
  nat::ToWords<kShortWords>(divisor.Words, v, d_length, divisor.MaxLen);
  divisor.Len = static_cast<std::int16_t>(d_length);
  x.Sign = 1;
  divisor.Sign = 1;
  x.Len = static_cast<std::int16_t>(x_words);
  divisor.Len = static_cast<std::int16_t>(d_words);
  bool at_least = x_words > d_words;
  if (x_words == d_words) {
    int i = nat::LimbsFor(x_words) - 1;
    while (i >= 0 && u[i] == v[i]) --i;
    at_least = i < 0 || u[i] > v[i];
  }
  if (!at_least) {
    QuotientZero(r, x, length);
    return;
  }

  // The results' limbs above their lengths stay zero, so that both go out over the dividend's
  // length as whole limbs, without a loop of zero words after them.
  const int an = nat::LimbsFor(x_words);
  const int dn = nat::LimbsFor(d_words);
  nat::Limb q[kShortLimbs] = {}, rem[kShortLimbs] = {};
  if (dn == 1) {
    rem[0] = nat::DivRem1(q, u, an, nat::Invert1(v[0]));
  } else {
    nat::DivRemShort(q, rem, u, an, v, dn);
  }
  const int quotient_words = Count(nat::WordLength(q, an - dn + 1));
  const int remainder_words = Count(nat::WordLength(rem, dn));
  nat::ToWords<kShortWords>(quotient.Words, q, length, quotient.MaxLen);
  nat::ToWords<kShortWords>(r.Words, rem, length, r.MaxLen);
  nat::ToWords<kShortWords>(x.Words, q, quotient_words, x.MaxLen);
  SetResults(quotient, r, x, quotient_words, remainder_words, sign);
}

// |x| < |d|, a zero dividend included: the quotient is 0 and the remainder |x|, both +1, Work(5)
// and r cleared over the dividend's length first.
void QuotientZero(Vln& r, Vln& x, int length) {
  Clear(static_cast<std::int16_t>(length), Work(5));
  Clear(static_cast<std::int16_t>(length), r);
  Copy(x, r);
  x.Len = 0;
}

// The lengths and the sign of the results whose words are stored: the quotient's in Work(5) and
// x, the remainder's in r.
void SetResults(Vln& quotient, Vln& r, Vln& x, int quotient_words, int remainder_words,
                std::int16_t sign) {
  quotient.Len = static_cast<std::int16_t>(quotient_words);
  quotient.Sign = sign;
  r.Len = static_cast<std::int16_t>(remainder_words);
  r.Sign = sign;
  x.Len = quotient.Len;
  x.Sign = sign;
}

// Divides the normalized magnitudes, |x| >= |d| > 0, on limbs of room enough: u and v for the
// dividend and divisor, q and rem for the results. Work(5) and then x receive the quotient, r the
// remainder, both with the given sign and stored over length words.
void DivideLimbs(Vln& x, Vln& r, nat::Nat&& u, nat::Nat&& v, nat::Nat&& q, nat::Nat&& rem,
                 std::int16_t sign, int length, nat::Arena& arena) {
  Vln& divisor = DivWork();
  Vln& quotient = Work(5);
  // Both are normalized by AbsGE: no limb is dropped.
  nat::Load(u, x.Words, x.Len);
  nat::Load(v, divisor.Words, divisor.Len);
  nat::DivRem(q, rem, u, v, arena);
  const int quotient_words = nat::WordLength(q);
  const int remainder_words = nat::WordLength(rem);

  // Both results are stored over the dividend's length, zero words above them.
  nat::Store(quotient.Words, length, q);
  nat::Store(r.Words, length, rem);
  nat::Store(x.Words, quotient_words, q);
  SetResults(quotient, r, x, quotient_words, remainder_words, sign);
}

}  // namespace
}  // namespace vln
