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
#include "vln/nat/entry.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

bool IsZero(const Vln& d);
void RefuseBeforeChanges(const Vln& d, const Vln& r, const Vln& x, const Vln& divisor,
                         const Vln& quotient, bool zero_divisor);
[[gnu::always_inline]] inline void DivideShort(const Vln& d, Vln& r, Vln& x);
void QuotientZero(Vln& r, Vln& x, int length);
void SetResults(Vln& quotient, Vln& r, Vln& x, int quotient_words, int remainder_words,
                std::int16_t sign);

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
  if (nat::ShortDivision::Holds(x.Len, d.Len)) {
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

  const nat::ShortDivision::Result results = nat::DivideWords(
      {quotient.Words, quotient.MaxLen}, {r.Words, r.MaxLen}, {x.Words, x.MaxLen}, length,
      {x.Words, x.Len, x.MaxLen}, {divisor.Words, divisor.Len, divisor.MaxLen}, UnitScratch());
  SetResults(quotient, r, x, results.quotient_words, results.remainder_words, sign);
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

// Divide for a dividend and a divisor that the limb layer's short division holds, with the same
// steps and effects in the same order, on limbs loaded once from the records: the divisor's
// copy, both normalizations and the comparison come from those limbs. In line in Divide, as a call
// would cost a tenth of its time.
inline void DivideShort(const Vln& d, Vln& r, Vln& x) {
  Vln& divisor = DivWork();
  Vln& quotient = Work(5);
  const std::int16_t sign = static_cast<std::int16_t>(x.Sign * d.Sign);
  const int length = x.Len;
  // A partial top limb is loaded whole and masked, or stored whole and merged, where the
  // record's capacity covers its words.
  const nat::ShortDivision division({x.Words, length, std::max<int>(x.MaxLen, length)},
                                    {d.Words, d.Len, std::max<int>(d.MaxLen, d.Len)});
  RefuseBeforeChanges(d, r, x, divisor, quotient, division.DivisorWords() == 0);
  division.CopyDivisor({divisor.Words, divisor.MaxLen});
  divisor.Len = d.Len;
  x.Sign = 1;
  divisor.Sign = 1;
  // What AbsGE finds, from the limbs: the normalized lengths, then the limbs from the top.
  x.Len = static_cast<std::int16_t>(division.DividendWords());
  divisor.Len = static_cast<std::int16_t>(division.DivisorWords());
  if (!division.AtLeast()) {
    QuotientZero(r, x, length);
    return;
  }

  const nat::ShortDivision::Result results = division.Divide(
      {quotient.Words, quotient.MaxLen}, {r.Words, r.MaxLen}, {x.Words, x.MaxLen}, length);
  SetResults(quotient, r, x, results.quotient_words, results.remainder_words, sign);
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

}  // namespace
}  // namespace vln
