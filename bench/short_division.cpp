// The short long division's unrolled copies against the generic schoolbook division, for each
// pair of dividend and divisor limbs up to kShortLimbs: paired rounds, the two interleaved, and
// the median of each pair's rounds in nanoseconds per division, since the machine is shared.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "vln/nat/div.hpp"
#include "vln/nat/nat.hpp"

namespace {

using vln::nat::Limb;
constexpr int kSets = 64;
constexpr int kRounds = 31;
constexpr int kRepeats = 200;

vln::nat::ArenaOf<vln::nat::kMaxArenaLimbs> arena;

struct Operands {
  std::vector<Limb> a, d;
};

template <class Divide>
double Time(const std::vector<Operands>& sets, Divide divide) {
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < kRepeats; ++r) {
    for (const Operands& o : sets) divide(o);
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count() / (kRepeats * kSets);
}

double Median(std::vector<double> x) {
  std::sort(x.begin(), x.end());
  return x[x.size() / 2];
}

}  // namespace

int main() {
  std::mt19937_64 random(1);
  std::printf("%3s %3s %10s %10s %7s\n", "an", "dn", "fixed ns", "generic ns", "ratio");
  for (int an = 2; an <= vln::nat::kShortLimbs; ++an) {
    for (int dn = 2; dn <= an; ++dn) {
      std::vector<Operands> sets(kSets);
      for (Operands& o : sets) {
        o.a.resize(an);
        o.d.resize(dn);
        for (Limb& x : o.a) x = static_cast<Limb>(random());
        for (Limb& x : o.d) x = static_cast<Limb>(random());
        if (o.d.back() == 0) o.d.back() = 1;
      }
      Limb q[vln::nat::kShortLimbs], rem[vln::nat::kShortLimbs];
      Limb sink = 0;
      std::vector<double> fixed, generic;
      for (int round = 0; round < kRounds; ++round) {
        fixed.push_back(Time(sets, [&](const Operands& o) {
          vln::nat::DivRemShort(q, rem, o.a.data(), an, o.d.data(), dn);
          sink += q[0] ^ rem[0];
        }));
        generic.push_back(Time(sets, [&](const Operands& o) {
          vln::nat::DivRem(q, rem, o.a.data(), an, o.d.data(), dn, arena);
          sink += q[0] ^ rem[0];
        }));
      }
      const double f = Median(fixed), g = Median(generic);
      std::printf("%3d %3d %10.1f %10.1f %7.2f%s\n", an, dn, f, g, g / f, sink == 1 ? " " : "");
    }
  }
}
