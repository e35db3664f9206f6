// The methods between which each threshold of thresholds.hpp chooses, one level at the top only:
// the products and divisions below that level go by the thresholds as they stand. The tuner
// benchmark (bench/tuner.cpp) times them against each other at each length to find where one
// overtakes the other.
#pragma once

#include "vln/nat/nat.hpp"

namespace vln::nat::tuner_hooks {

enum class Method { kBasecase, kKaratsuba, kToom3 };

// r[0..2n) := a · b for n-limb operands, by method at the top; n >= 8. r apart from a and b.
void Mul(Method method, Limb* r, const Limb* a, const Limb* b, int n, Arena& arena);
// r[0..2n) := a · a, the same way. r apart from a.
void Sqr(Method method, Limb* r, const Limb* a, int n, Arena& arena);

// u[0..2n) by the normalized v[0..n), n >= 2, when u div B^n < v: q[0..n) := the quotient and
// u[0..n) := the remainder, by schoolbook, or by one split of the quotient into halves.
void DivSchoolbook(Limb* q, Limb* u, const Limb* v, int n);
void DivHalves(Limb* q, Limb* u, const Limb* v, int n, Arena& arena);

}  // namespace vln::nat::tuner_hooks
