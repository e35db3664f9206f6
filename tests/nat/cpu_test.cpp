// The one place that reads the CPU and the environment: its reading of the CPU against the
// operating system's list of flags, what each value of VLN_KERNELS and VLN_NO_IFMA allows, and
// that the paths that run are those of the set chosen.
#include "vln/nat/cpu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vln::nat::cpu {
namespace {

#if defined(__x86_64__)
// The words of the first "flags" line of /proc/cpuinfo: the CPU's features as the operating
// system reads them, which leaves out AVX and AVX-512 where it does not save their registers.
// Empty where there is no such file.
std::vector<std::string> CpuInfoFlags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  }
  return {};
}

TEST(Cpu, FeaturesAreThoseTheSystemLists) {
  const std::vector<std::string> flags = CpuInfoFlags();
  if (flags.empty()) GTEST_SKIP() << "no flags in /proc/cpuinfo";
  auto has = [&flags](const char* flag) {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
  };
  EXPECT_EQ(HasMulx(), has("bmi2") && has("adx"));
  EXPECT_EQ(HasAvx2(), has("avx2"));
  EXPECT_EQ(HasIfma(), has("avx512f") && has("avx512ifma"));
}
#else
TEST(Cpu, NoFeaturesOffX86) {
  EXPECT_FALSE(HasMulx());
  EXPECT_FALSE(HasAvx2());
  EXPECT_FALSE(HasIfma());
  EXPECT_EQ(Best(), Kernels::kPortable);
}
#endif

TEST(Cpu, TheVariablesAllowASet) {
  struct Case {
    const char* kernels;
    const char* no_ifma;
    Kernels allowed;
  };
  const Case cases[] = {
      {nullptr, nullptr, Kernels::kIfma},     {"portable", nullptr, Kernels::kPortable},
      {"mulx", nullptr, Kernels::kMulx},      {"ifma", nullptr, Kernels::kIfma},
      {"", nullptr, Kernels::kIfma},          {"Portable", nullptr, Kernels::kIfma},
      {"portable ", nullptr, Kernels::kIfma}, {"avx512", nullptr, Kernels::kIfma},
      {nullptr, "1", Kernels::kMulx},         {nullptr, "", Kernels::kMulx},
      {"ifma", "1", Kernels::kMulx},          {"mulx", "1", Kernels::kMulx},
      {"portable", "1", Kernels::kPortable},  {"unknown", "1", Kernels::kMulx},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Allowed(c.kernels, c.no_ifma), c.allowed)
        << "VLN_KERNELS " << (c.kernels ? c.kernels : "unset") << ", VLN_NO_IFMA "
        << (c.no_ifma ? c.no_ifma : "unset");
  }
}

TEST(Cpu, NamesOfTheSets) {
  EXPECT_STREQ(Name(Kernels::kPortable), "portable");
  EXPECT_STREQ(Name(Kernels::kMulx), "mulx");
  EXPECT_STREQ(Name(Kernels::kIfma), "ifma");
}

// The set chosen is the lower of what the environment allows and the best this build runs here,
// and exactly its paths run, each where the CPU has it.
TEST(Cpu, ThePathsAreThoseOfTheSetChosen) {
  const Kernels allowed = Allowed(std::getenv("VLN_KERNELS"), std::getenv("VLN_NO_IFMA"));
  const Kernels chosen = std::min(allowed, Best());
  EXPECT_EQ(Chosen(), chosen);
  EXPECT_EQ(RunsMulx(), chosen >= Kernels::kMulx);
  EXPECT_EQ(RunsIfma(), chosen == Kernels::kIfma);
#if defined(__x86_64__) && !defined(VLN_PORTABLE_KERNELS)
  EXPECT_EQ(RunsX86(), allowed >= Kernels::kMulx);
  EXPECT_EQ(RunsAvx2(), allowed >= Kernels::kMulx && HasAvx2());
  EXPECT_EQ(Best(), HasMulx() ? (HasIfma() ? Kernels::kIfma : Kernels::kMulx) : Kernels::kPortable);
#else
  EXPECT_FALSE(RunsX86());
  EXPECT_FALSE(RunsAvx2());
  EXPECT_EQ(Best(), Kernels::kPortable);
#endif
}

}  // namespace
}  // namespace vln::nat::cpu
