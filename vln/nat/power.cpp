// Powers for the chain of products x := x · b from x = b that Power stands for: how many of
// them fit, and the power they make, raised on the base's odd part by squares, with its factor
// of two put in by one shift at the end.
#include "vln/nat/power.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "vln/nat/nat.hpp"

namespace vln::nat {
namespace {

// A bound a little above log2(a) for a nonzero a, from its top 53 bits, gathered bit by bit so
// that it reads the same from limbs of any width.
double Log2Above(const Nat& a) {
  const int bits = BitLength(a);
  const int low = std::max(bits - 53, 0);
  std::uint64_t lead = 0;  // a's bits from bit low up
  for (int i = bits - 1; i >= low; --i)
    lead = lead << 1 | (a.limb[i / kLimbBits] >> (i % kLimbBits) & 1);
  // Below 2^53, lead is a itself: a bound of lead + 1 would overshoot a short base's logarithm
  // (log2 11 for 10), and Power would make the missing products one by one.
  const double above = std::log2(static_cast<double>(lead + (low > 0 ? 1 : 0))) + low;
  return std::max(above, 0.0) * (1 + 1e-12) + 1e-12;
}

// An odd number raised to powers, each power j standing for base^j = odd^j · 2^(shift·j).
struct OddPower {
  const Nat& odd;
  int shift;
  Arena& arena;

  // The words that base^j takes when odd^j is power.
  int Words(const Nat& power, int j) const { return (BitLength(power) + shift * j + 15) / 16; }

  // r := odd^j for j >= 1, left to right by squares; t is scratch of r's room.
  void Raise(Nat& r, Nat& t, int j) const {
    Set(r, odd);
    for (int bit = std::bit_width(static_cast<unsigned>(j)) - 2; bit >= 0; --bit) {
      Sqr(t, r, arena);
      if ((j >> bit) & 1) {
        Times(r, t);
      } else {
        Set(r, t);
      }
    }
  }

  // r := a · odd; r apart from a.
  void Times(Nat& r, const Nat& a) const {
    if (odd.len == 1) {
      const Limb top = Mul1(r.limb, a.limb, a.len, odd.limb[0]);
      r.limb[a.len] = top;
      r.len = a.len + (top != 0);
    } else {
      Mul(r, a, odd, arena);
    }
  }
};

}  // namespace

// A first count of products from the logarithm, which never counts one too many, and then one
// product more while the next power fits.
PowerChain RaiseChain(Nat& r, const Nat& b, int base_words, int calls, int room, Arena& arena) {
  assert(calls >= 1 && base_words <= room && r.cap >= PowerChainLimbs(base_words + room));
  const int capacity = base_words + room;
  Scratch scratch(arena);
  // Room for odd^made, which has at most room words, times odd, and for a square below it.
  const int power_limbs = LimbsFor(capacity) + 2;
  Nat power = scratch.Make(power_limbs);  // odd^made
  Nat next = scratch.Make(power_limbs);   // odd^(made+1)
  int made = 0;
  int shift = 0;
  int last_words = 0;  // the words of b^made
  if (b.len == 0) {
    made = calls;  // a zero stays a zero of no words, and every later product fits
  } else {
    // base = odd · 2^shift.
    int low = 0;
    while (b.limb[low] == 0) ++low;
    shift = kLimbBits * low + std::countr_zero(b.limb[low]);
    Nat odd = scratch.Make(b.len - low);
    std::copy(b.limb + low, b.limb + b.len, odd.limb);
    odd.len = b.len - low;
    if (shift % kLimbBits != 0) {
      ShiftRight(odd.limb, odd.limb, odd.len, shift % kLimbBits);
    }
    Trim(odd);
    const OddPower raise{odd, shift, arena};

    const double log2_base = Log2Above(b);
    made = calls;
    if (calls * log2_base + 1 > 16.0 * room) {
      made = std::max(1, static_cast<int>((16.0 * room - 1) / log2_base));
    }
    raise.Raise(power, next, made);
    assert(raise.Words(power, made) <= room);
    for (;;) {
      raise.Times(next, power);
      if (made == calls || raise.Words(next, made + 1) > room) break;
      Set(power, next);
      ++made;
    }
    last_words = made == 1 ? base_words : raise.Words(power, made);
  }

  // r := b^(made+1) = odd^(made+1) · 2^(shift·(made+1)).
  const int total_shift = shift * (made + 1);
  const int skip = total_shift / kLimbBits;
  Nat& product = r;
  assert(product.cap >= skip + next.len + 1);
  std::fill_n(product.limb, skip, 0);
  product.len = 0;
  if (b.len != 0) {
    product.len = skip + next.len;
    if (total_shift % kLimbBits == 0) {
      std::copy_n(next.limb, next.len, product.limb + skip);
    } else {
      product.limb[product.len] =
          ShiftLeft(product.limb + skip, next.limb, next.len, total_shift % kLimbBits);
      ++product.len;
    }
    Trim(product);
  }
  return {made, last_words};
}

}  // namespace vln::nat
