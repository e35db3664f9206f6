// Natural numbers as arrays of 64-bit limbs, least significant limb first: the word-level loops
// behind multiplication, division and roots.
//
// A number's 16-bit words pack four to a limb (Pack, Unpack). The routines below never allocate;
// callers keep their limbs in arrays of kMaxLimbs (or twice that for a product) on the stack.
// Lengths are limb counts; a length of 0 is the empty number, zero. Unless a routine says
// otherwise, its result may share storage with an operand only when both start at the same limb.
#pragma once

#include <cstdint>

#include "vln/vln.hpp"

namespace vln::nat {

using Limb = std::uint64_t;

inline constexpr int kLimbBits = 64;
inline constexpr int kWordsPerLimb = 4;
// Limbs of the longest number, kMaxCapacity words.
inline constexpr int kMaxLimbs = (kMaxCapacity + kWordsPerLimb - 1) / kWordsPerLimb;

// The number of limbs that hold n words.
constexpr int LimbsFor(int words) {
  return (words + kWordsPerLimb - 1) / kWordsPerLimb;
}

// a[0..LimbsFor(n)) := the n words, the top limb padded with zero words. Returns LimbsFor(n).
int Pack(const std::uint16_t* words, int n, Limb* a);
// words[0..n) := the low n words of a, which must have at least LimbsFor(n) limbs.
void Unpack(const Limb* a, int n, std::uint16_t* words);

// The length of a[0..n) without its leading zero limbs.
int Normalized(const Limb* a, int n);
// -1, 0 or +1 as a[0..n) is less than, equal to or greater than b[0..n).
int Compare(const Limb* a, const Limb* b, int n);

// r := a + b over n limbs; returns the carry (0 or 1).
Limb Add(Limb* r, const Limb* a, const Limb* b, int n);
// r := a - b over n limbs; returns the borrow (0 or 1).
Limb Sub(Limb* r, const Limb* a, const Limb* b, int n);
// r := a + b for a single limb b; returns the carry.
Limb Add1(Limb* r, const Limb* a, int n, Limb b);
// r := a - b for a single limb b; returns the borrow.
Limb Sub1(Limb* r, const Limb* a, int n, Limb b);

// r := a · b over n limbs; returns the limb that goes above them.
Limb Mul1(Limb* r, const Limb* a, int n, Limb b);
// r := r + a · b over n limbs; returns the limb to add above them.
Limb AddMul1(Limb* r, const Limb* a, int n, Limb b);
// r := r - a · b over n limbs; returns the limb to subtract above them.
Limb SubMul1(Limb* r, const Limb* a, int n, Limb b);
// r[0..n] := r[0..n) + a · (b[0] + b[1]·2^64), two product rows in one pass; returns the limb
// above them, r[n+1]. r[n] is written, not read. r may be a; b must not overlap r.
Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b);
// r[0..2n) := 2·t[0..2n) + the sum of a[i]^2·2^(128i): the doubled off-diagonal products of a
// square plus its diagonal. Returns the limb above them (0, 1 or 2). r may be t.
Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n);

// r := a · 2^s over n limbs for 0 < s < 64; returns the bits that leave the top. r may be a.
Limb ShiftLeft(Limb* r, const Limb* a, int n, unsigned s);
// r := a div 2^s over n limbs for 0 < s < 64; returns the bits that leave the bottom, in the
// top of the limb. r may be a.
Limb ShiftRight(Limb* r, const Limb* a, int n, unsigned s);

// r[0..an+bn) := a · b. r must not overlap a or b; either length may be 0. a == b with an == bn
// squares, in fewer steps.
void Mul(Limb* r, const Limb* a, int an, const Limb* b, int bn);

// q[0..n) := a div d and returns a mod d, for d != 0. q may be a.
Limb DivRem1(Limb* q, const Limb* a, int n, Limb d);
// q[0..an-dn+1) := a div d and rem[0..dn) := a mod d, for 2·kMaxLimbs >= an >= dn >= 2 and a
// nonzero top limb of d. q and rem must not overlap each other or the operands.
void DivRem(Limb* q, Limb* rem, const Limb* a, int an, const Limb* d, int dn);

}  // namespace vln::nat
