// Powers for a chain of products x := x · b from x = b, each made only while it fits.
#pragma once

#include "vln/nat/nat.hpp"

namespace vln::nat {

// What a chain of products made: their count, the first ones, and the words of b^made.
struct PowerChain {
  int made;
  int last_words;
};

// Limbs of room for the power of a chain whose products fit capacity words.
constexpr int PowerChainLimbs(int capacity) {
  return LimbsFor(capacity) + 2;
}

// Of up to calls >= 1 products x := x · b from x = b, the one with x = b^j is made only while
// b^j has at most room words (b itself counting as base_words words, its leading zero words
// included, base_words <= room): r := b^(made+1) for the count made of those that fit, at least
// 1, and the words of b^made. r has room for PowerChainLimbs(base_words + room) limbs.
PowerChain RaiseChain(Nat& r, const Nat& b, int base_words, int calls, int room, Arena& arena);

}  // namespace vln::nat
