// Toom-3 multiplication and squaring of balanced operands: five products of a third of the length
// (and a limb) where schoolbook takes nine and Karatsuba, over two levels, nine of a quarter.
//
// Toom-3 only splits and recombines; the five products of the pieces are handed back to the
// multiplication below it through a callback, which decides by length how to form them (Karatsuba,
// schoolbook, or Toom-3 again), and gets the scratch that follows Toom-3's own.
#pragma once

#include "vln/nat/nat.hpp"

namespace vln::nat {

// r[0..2n) := a · b for n-limb operands, a square when a == b, with scratch for n limbs. r does
// not overlap a, b or scratch.
using BalancedMul = void (*)(Limb* r, const Limb* a, const Limb* b, int n, Limb* scratch);
// r[0..2n) := a² for an n-limb operand, with scratch for n limbs. r does not overlap a or scratch.
using BalancedSqr = void (*)(Limb* r, const Limb* a, int n, Limb* scratch);

// The shortest operands Toom3Mul and Toom3Sqr take.
inline constexpr int kToom3MinLength = 8;

// The length of a third: the low and middle pieces of an n-limb operand.
constexpr int Toom3Piece(int n) {
  return (n + 2) / 3;
}

// The limbs Toom-3 itself needs for n-limb operands: the three products at 1, -1 and 2, each of
// two pieces and two limbs. The callbacks get what follows them, and are called with at most
// Toom3Piece(n) + 1 limbs; a caller adds the scratch its callback needs for that length.
constexpr int Toom3Scratch(int n) {
  return 3 * (2 * Toom3Piece(n) + 2);
}

// r[0..2n) := a · b for n-limb operands, n >= kToom3MinLength, the five products formed by mul.
// r overlaps neither the operands nor scratch.
void Toom3Mul(Limb* r, const Limb* a, const Limb* b, int n, Limb* scratch, BalancedMul mul);

// r[0..2n) := a² for an n-limb operand, n >= kToom3MinLength, the five squares formed by sqr.
// r overlaps neither a nor scratch.
void Toom3Sqr(Limb* r, const Limb* a, int n, Limb* scratch, BalancedSqr sqr);

}  // namespace vln::nat
