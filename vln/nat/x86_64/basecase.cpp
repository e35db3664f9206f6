// The C++ side of the schoolbook product and square for x86-64 (vln/nat/x86_64/basecase.S):
// whether the unit runs them, and long products in pieces of the short operand.
#include "vln/nat/x86_64/basecase.hpp"

namespace vln::nat {

#if VLN_HAVE_AMD64_BASECASE
void amd64::MulInPieces(Limb* r, const Limb* a, int an, const Limb* b, int bn) {
  assert(an >= bn && bn >= 1);
  // Pieces of 7 while 14 or more limbs are left, then the rest in one piece or two halves.
  for (int at = 0; at < bn;) {
    const int left = bn - at;
    const int n = left >= 14 ? 7 : left > 7 ? (left + 1) / 2 : left;
    vln_amd64_mul_rows(r + at, b + at, n, a, an, at > 0);
    at += n;
  }
}
#endif

}  // namespace vln::nat
