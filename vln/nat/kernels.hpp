// The two builds of the limb primitives behind vln/nat/nat.hpp: portable C++ (portable.cpp) and
// x86-64 with mulx/adcx/adox (x86_64/kernels.cpp). The primitives of nat.hpp run the second where
// cpu::RunsMulx() says so; tests call each build directly. Contracts are those of nat.hpp.
#pragma once

#include "vln/nat/nat.hpp"

#if defined(__x86_64__)
#define VLN_HAVE_AMD64_KERNELS 1
#else
#define VLN_HAVE_AMD64_KERNELS 0
#endif

namespace vln::nat {

namespace portable {
Limb Add(Limb* r, const Limb* a, const Limb* b, int n);
Limb Sub(Limb* r, const Limb* a, const Limb* b, int n);
Limb Mul1(Limb* r, const Limb* a, int n, Limb b);
Limb AddMul1(Limb* r, const Limb* a, int n, Limb b);
Limb SubMul1(Limb* r, const Limb* a, int n, Limb b);
Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b);
Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n);
}  // namespace portable

#if VLN_HAVE_AMD64_KERNELS
namespace amd64 {
Limb Add(Limb* r, const Limb* a, const Limb* b, int n);
Limb Sub(Limb* r, const Limb* a, const Limb* b, int n);
Limb Mul1(Limb* r, const Limb* a, int n, Limb b);
Limb AddMul1(Limb* r, const Limb* a, int n, Limb b);
Limb SubMul1(Limb* r, const Limb* a, int n, Limb b);
Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b);
Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n);
}  // namespace amd64
#endif

}  // namespace vln::nat
