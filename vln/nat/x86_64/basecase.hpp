// Schoolbook products for x86-64 with bmi2 and adx, each one assembler routine for the whole
// product (vln/nat/x86_64/basecase.S). MulBasecase and SqrBasecase (mul.cpp) run them in place of
// their C++ rows where cpu::RunsMulx() says so; tests call them directly.
#pragma once

#include <cstddef>

#include "vln/nat/nat.hpp"

// The routines follow the System V calling convention, on Windows too, where sysv_abi has the
// compiler save what that convention leaves to the callee; counts are 64 bits wide. They are
// assembled only for 64-bit x86-64 and not in the build that pins the portable kernels.
#if defined(__x86_64__) && !defined(__ILP32__) && !defined(VLN_PORTABLE_KERNELS)
#define VLN_HAVE_AMD64_BASECASE 1
#else
#define VLN_HAVE_AMD64_BASECASE 0
#endif

#if VLN_HAVE_AMD64_BASECASE
extern "C" {
__attribute__((sysv_abi)) void vln_amd64_mul_basecase(vln::nat::Limb* r, const vln::nat::Limb* a,
                                                      std::ptrdiff_t an, const vln::nat::Limb* b,
                                                      std::ptrdiff_t bn);
__attribute__((sysv_abi)) void vln_amd64_sqr_basecase(vln::nat::Limb* r, const vln::nat::Limb* a,
                                                      std::ptrdiff_t n);
__attribute__((sysv_abi)) void vln_amd64_mul_rows(vln::nat::Limb* r, const vln::nat::Limb* c,
                                                  std::ptrdiff_t n, const vln::nat::Limb* a,
                                                  std::ptrdiff_t an, std::ptrdiff_t add);
}
#endif

namespace vln::nat {

#if VLN_HAVE_AMD64_BASECASE
namespace amd64 {

// Products whose shorter operand has at least this many limbs (and the longer more than 7) go in
// pieces of the shorter one, each with its running row in registers.
inline constexpr int kRowPieceMin = 5;

// r[0..an+bn) := a · b for an >= bn >= 1, b in pieces of at most 7 limbs and no fewer than 4
// where b has 8 or more, each times the whole of a by vln_amd64_mul_rows.
void MulInPieces(Limb* r, const Limb* a, int an, const Limb* b, int bn);

// r[0..an+bn) := a · b for an >= bn >= 1; r apart from a and b.
inline void MulSchoolbook(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  assert(an >= bn && bn >= 1);
  if (an <= 7 || bn < kRowPieceMin) return vln_amd64_mul_basecase(r, a, an, b, bn);
  MulInPieces(r, a, an, b, bn);
}

// r[0..2n) := a · a for n >= 1; r apart from a.
inline void SqrSchoolbook(Limb* r, const Limb* a, int n) {
  assert(n >= 1);
  vln_amd64_sqr_basecase(r, a, n);
}

}  // namespace amd64
#endif

}  // namespace vln::nat
