// The CPU's features, read with cpuid and xgetbv, and the choice of paths made from them and the
// environment.
#include "vln/nat/cpu.hpp"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace vln::nat::cpu {

namespace detail {
constinit std::atomic<unsigned char> paths{0};
}  // namespace detail

namespace {

#if defined(__x86_64__)
// cpuid leaf 7's ebx: bmi2 is bit 8, adx bit 19, AVX2 bit 5, AVX-512F bit 16, IFMA bit 21.
unsigned Leaf7Ebx() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return 0;
  return ebx;
}

// The register state the system saves (xgetbv's XCR0), where cpuid leaf 1 says it offers xgetbv
// (ecx bit 27); 0 otherwise.
unsigned SavedState() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx >> 27 & 1) == 0) return 0;
  unsigned low = 0;
  unsigned high = 0;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return low;
}

bool Bit(unsigned word, int bit) {
  return (word >> bit & 1) != 0;
}
#endif

}  // namespace

const char* Name(Kernels set) {
  switch (set) {
    case Kernels::kPortable:
      return "portable";
    case Kernels::kMulx:
      return "mulx";
    case Kernels::kIfma:
      return "ifma";
  }
  return "?";
}

// clang 14's __builtin_cpu_supports does not know adx, hence cpuid here.
bool HasMulx() {
#if defined(__x86_64__)
  const unsigned ebx = Leaf7Ebx();
  return Bit(ebx, 8) && Bit(ebx, 19);
#else
  return false;
#endif
}

// AVX2 needs the SSE and AVX state saved (XCR0 bits 1 and 2).
bool HasAvx2() {
#if defined(__x86_64__)
  return (SavedState() & 0x6) == 0x6 && Bit(Leaf7Ebx(), 5);
#else
  return false;
#endif
}

// AVX-512 needs the SSE, AVX, mask and all 32 zmm registers' state saved (XCR0 bits 1, 2, 5, 6
// and 7).
bool HasIfma() {
#if defined(__x86_64__)
  const unsigned ebx = Leaf7Ebx();
  return (SavedState() & 0xe6) == 0xe6 && Bit(ebx, 16) && Bit(ebx, 21);
#else
  return false;
#endif
}

Kernels Best() {
#if defined(__x86_64__) && !defined(VLN_PORTABLE_KERNELS)
  if (!HasMulx()) return Kernels::kPortable;
  return HasIfma() ? Kernels::kIfma : Kernels::kMulx;
#else
  return Kernels::kPortable;
#endif
}

Kernels Allowed(const char* kernels, const char* no_ifma) {
  Kernels allowed = Kernels::kIfma;
  if (kernels != nullptr && std::strcmp(kernels, "portable") == 0) allowed = Kernels::kPortable;
  if (kernels != nullptr && std::strcmp(kernels, "mulx") == 0) allowed = Kernels::kMulx;
  if (no_ifma != nullptr && allowed == Kernels::kIfma) allowed = Kernels::kMulx;
  return allowed;
}

// Read off the paths that run, so that it names the choice that holds.
Kernels Chosen() {
  const unsigned char p = detail::Paths();
  if ((p & detail::kMulx) == 0) return Kernels::kPortable;
  return (p & detail::kIfma) != 0 ? Kernels::kIfma : Kernels::kMulx;
}

// Two calls at once both compute the same bits, so whichever store lands last is right too.
unsigned char detail::Decide() {
  unsigned char p = kDecided;
#if defined(__x86_64__) && !defined(VLN_PORTABLE_KERNELS)
  const Kernels allowed = Allowed(std::getenv("VLN_KERNELS"), std::getenv("VLN_NO_IFMA"));
  if (allowed >= Kernels::kMulx) {
    p |= kX86;
    if (HasAvx2()) p |= kAvx2;
    if (HasMulx()) p |= kMulx;
  }
  if (allowed == Kernels::kIfma && HasIfma()) p |= kIfma;
#endif
  paths.store(p, std::memory_order_relaxed);
  return p;
}

}  // namespace vln::nat::cpu
