// What the CPU has and which of the unit's CPU-specific paths run: the one place that reads the
// CPU's features and the environment variables VLN_KERNELS and VLN_NO_IFMA. Every switch between
// a CPU-specific path and its portable twin asks here.
//
// The kernel sets, each taking in the one before it:
//   portable  the C++ twins alone, no x86-64 assembler or vector path;
//   mulx      the x86-64 paths but IFMA: the word additions' assembler carry chains (two chains
//             side by side with adx), the AVX2 scan of the accumulators, the limb primitives with
//             mulx/adcx/adox and the assembler schoolbook product and square;
//   ifma      those and the long products in 52-bit digits with AVX-512 IFMA.
// A path of a set runs only where the CPU has its instructions. VLN_KERNELS names the highest set
// allowed to run; unset, empty or any other value, it allows every set. VLN_NO_IFMA, set to
// anything, allows mulx at most. The choice is made on the first call that asks, not by a
// start-up routine, and holds for the rest of the program.
#pragma once

#include <atomic>
#include <bit>

namespace vln::nat {

// Whether the processor lays the bytes of a wider integer in memory least significant first, so
// that words or limbs read from memory as one wider integer give its value.
inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;

}  // namespace vln::nat

namespace vln::nat::cpu {

enum class Kernels : unsigned char { kPortable, kMulx, kIfma };

// "portable", "mulx" or "ifma".
const char* Name(Kernels set);

// Whether this CPU (and for IFMA its operating system, which must save the vector registers)
// runs bmi2 and adx, AVX2, and AVX-512F with IFMA. False off x86-64.
bool HasMulx();
bool HasAvx2();
bool HasIfma();

// The highest set this build runs on this CPU: portable off x86-64 and in a build that pins the
// portable kernels, ifma where the CPU has IFMA and mulx, mulx where it has bmi2 and adx.
Kernels Best();

// The highest set that the two variables' values allow (nullptr for an unset one).
Kernels Allowed(const char* kernels, const char* no_ifma);

// The set the unit runs: the lower of the allowed one and Best().
Kernels Chosen();

namespace detail {
// The paths that run, as bits, with kDecided set once the choice is made; 0 before.
inline constexpr unsigned char kDecided = 1;
inline constexpr unsigned char kX86 = 2;   // baseline x86-64 assembler
inline constexpr unsigned char kAvx2 = 4;  // the AVX2 scan
inline constexpr unsigned char kMulx = 8;  // bmi2/adx kernels and schoolbook, two carry chains
inline constexpr unsigned char kIfma = 16;
extern std::atomic<unsigned char> paths;
unsigned char Decide();

inline unsigned char Paths() {
  const unsigned char p = paths.load(std::memory_order_relaxed);
  return p != 0 ? p : Decide();
}
}  // namespace detail

// Whether a path runs; off x86-64 none does, known at compile time. A path that runs costs one
// test of the bits, as a plain flag would; the test whether the choice is made comes after.
inline bool Runs(unsigned char path) {
#if defined(__x86_64__)
  const unsigned char p = detail::paths.load(std::memory_order_relaxed);
  if ((p & path) != 0) return true;
  if ((p & detail::kDecided) != 0) [[likely]]
    return false;
  return (detail::Decide() & path) != 0;
#else
  (void)path;
  return false;
#endif
}
inline bool RunsX86() {
  return Runs(detail::kX86);
}
inline bool RunsAvx2() {
  return Runs(detail::kAvx2);
}
inline bool RunsMulx() {
  return Runs(detail::kMulx);
}
inline bool RunsIfma() {
  return Runs(detail::kIfma);
}

}  // namespace vln::nat::cpu
