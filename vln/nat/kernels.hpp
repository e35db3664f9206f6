// The two builds of the limb primitives behind vln/nat/nat.hpp: portable C++ (portable.cpp) and
// x86-64 with mulx/adcx/adox (amd64.cpp). The primitives of nat.hpp pick one once, at
// start-up; tests call each build directly. Contracts are those of nat.hpp.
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
// Whether this CPU has the instructions the kernels below use (bmi2 and adx).
bool Supported();

Limb Add(Limb* r, const Limb* a, const Limb* b, int n);
Limb Sub(Limb* r, const Limb* a, const Limb* b, int n);
Limb Mul1(Limb* r, const Limb* a, int n, Limb b);
Limb AddMul1(Limb* r, const Limb* a, int n, Limb b);
Limb SubMul1(Limb* r, const Limb* a, int n, Limb b);
Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b);
Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n);
}  // namespace amd64
#endif

// Whether the primitives of nat.hpp run the amd64 kernels.
bool UsingAmd64Kernels();

}  // namespace vln::nat
