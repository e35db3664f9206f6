// Integer and the record: the value of a record's words and sign, and back. Only the record's
// layout is used here, none of the unit's operations, so that an Integer program does not start
// the unit.
#include <algorithm>

#include "vln/integer.hpp"
#include "vln/nat/convert.hpp"
#include "vln/nat/nat.hpp"
#include "vln/vln.hpp"

namespace vln::detail {

void FromVln(Out r, const Vln& v) {
  const int words = std::clamp<int>(v.Len, 0, kMaxCapacity);
  Limb limbs[nat::kMaxLimbs];
  const int n = nat::Normalized(limbs, nat::FromWords(limbs, v.Words, words));
  Copy(r, {limbs, n, v.Sign < 0});
}

void ToVln(Num a, Vln& v) {
  const int words = nat::WordLength(a.limb, a.len);
  if (words > v.MaxLen) ThrowOverflow();
  nat::ToWords(v.Words, a.limb, words);
  v.Len = static_cast<std::int16_t>(words);
  v.Sign = static_cast<std::int16_t>(a.neg ? -1 : 1);
}

}  // namespace vln::detail
