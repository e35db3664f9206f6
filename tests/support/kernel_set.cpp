// Linked into the test binaries that run once per kernel set: before their first case, under
// VLN_KERNELS=<set>, the binary ends with kSkipped (which CTest reports as skipped) where this
// CPU, the build or VLN_NO_IFMA leaves that set out, and fails where the unit runs another set
// than the one asked for, so that no entry passes on the wrong kernels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vln/nat/cpu.hpp"

namespace {

using vln::nat::cpu::Kernels;

constexpr int kSkipped = 77;

class KernelSet : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* name = std::getenv("VLN_KERNELS");
    if (name == nullptr) return;
    Kernels asked = Kernels::kPortable;
    if (std::strcmp(name, "mulx") == 0) asked = Kernels::kMulx;
    if (std::strcmp(name, "ifma") == 0) asked = Kernels::kIfma;
    ASSERT_STREQ(vln::nat::cpu::Name(asked), name) << "VLN_KERNELS names no kernel set";
    const bool without_ifma = std::getenv("VLN_NO_IFMA") != nullptr && asked == Kernels::kIfma;
    if (vln::nat::cpu::Best() < asked || without_ifma) {
      std::printf("kernel set %s: not run here (best set %s%s)\n", name,
                  vln::nat::cpu::Name(vln::nat::cpu::Best()),
                  without_ifma ? ", VLN_NO_IFMA set" : "");
      std::fflush(stdout);
      std::_Exit(kSkipped);
    }
    ASSERT_STREQ(vln::nat::cpu::Name(vln::nat::cpu::Chosen()), name)
        << "the unit runs another kernel set";
  }
};

[[maybe_unused]] ::testing::Environment* const kKernelSet =
    ::testing::AddGlobalTestEnvironment(new KernelSet);

}  // namespace
