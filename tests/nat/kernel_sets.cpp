// Prints the kernel sets that this build runs on this CPU, as the per-set test entries run them.
#include <cstdio>

#include "vln/nat/cpu.hpp"

int main() {
  using vln::nat::cpu::Kernels;
  std::printf("kernel sets run here:");
  for (Kernels set : {Kernels::kPortable, Kernels::kMulx, Kernels::kIfma}) {
    if (set <= vln::nat::cpu::Best()) std::printf(" %s", vln::nat::cpu::Name(set));
  }
  std::printf("\n");
}
