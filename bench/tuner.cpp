// make tune: measures, on this machine, the length at which each method of the limb layer
// overtakes the one below it, and prints the lines to put in vln/nat/thresholds.hpp beside the
// values there now. Each method runs one level at the top (vln/nat/tuner_hooks.hpp), the rest below
// it by the thresholds as they stand, on random operands; a crossover is the first length from
// which the higher method is the faster at that length and the next two measured.
//
// The timings are of this process alone, fastest of several rounds; on a busy machine run it
// twice and compare. The amd64 kernels run where the processor has them, as in the unit.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "vln/nat/nat.hpp"
#include "vln/nat/thresholds.hpp"
#include "vln/nat/tuner_hooks.hpp"

namespace {

using vln::nat::Limb;
using vln::nat::tuner_hooks::Method;
using Limbs = std::vector<Limb>;

std::mt19937_64 random_limbs(20261225);
vln::nat::ArenaOf<vln::nat::kMaxArenaLimbs> arena;

// The longest operands at which Toom-3 is timed against Karatsuba.
constexpr int kToomLongest = 256;

Limbs Random(int n) {
  Limbs a(static_cast<std::size_t>(n));
  for (Limb& limb : a) limb = static_cast<Limb>(random_limbs());
  return a;
}

// Seconds per call of f, the fastest of five rounds of at least a millisecond each.
double Time(const std::function<void()>& f) {
  using Clock = std::chrono::steady_clock;
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    long calls = 0;
    const Clock::time_point start = Clock::now();
    std::chrono::duration<double> spent{};
    do {
      f();
      ++calls;
      spent = Clock::now() - start;
    } while (spent.count() < 1e-3);
    best = std::min(best, spent.count() / static_cast<double>(calls));
  }
  return best;
}

// Times below and above at each length from first to last by step: the ratio above/below, and
// the crossover, or last + step when above never wins three lengths in a row.
int Crossover(const char* what, int first, int last, int step,
              const std::function<double(int, bool)>& time) {
  std::printf("%s: time of the higher method over the lower one by length\n", what);
  std::vector<int> lengths;
  std::vector<bool> wins;
  for (int n = first; n <= last; n += step) {
    const double below = time(n, false);
    const double above = time(n, true);
    std::printf("  %4d limbs  %.3f\n", n, above / below);
    lengths.push_back(n);
    wins.push_back(above < below);
  }
  for (std::size_t i = 0; i + 2 < wins.size(); ++i) {
    if (wins[i] && wins[i + 1] && wins[i + 2]) return lengths[i];
  }
  return last + step;
}

double TimeMul(int n, Method method) {
  const Limbs a = Random(n);
  const Limbs b = Random(n);
  Limbs r(static_cast<std::size_t>(2 * n));
  return Time([&] { vln::nat::tuner_hooks::Mul(method, r.data(), a.data(), b.data(), n, arena); });
}

double TimeSqr(int n, Method method) {
  const Limbs a = Random(n);
  Limbs r(static_cast<std::size_t>(2 * n));
  return Time([&] { vln::nat::tuner_hooks::Sqr(method, r.data(), a.data(), n, arena); });
}

// A division of 2n limbs by n, the dividend copied afresh for each call, as the division works
// in place; the copy is timed in both methods alike.
double TimeDiv(int n, bool halves) {
  Limbs v = Random(n);
  v[static_cast<std::size_t>(n - 1)] |= Limb{1} << (vln::nat::kLimbBits - 1);  // normalized
  Limbs u = Random(2 * n);
  u[static_cast<std::size_t>(2 * n - 1)] = v[static_cast<std::size_t>(n - 1)] - 1;  // below v·B^n
  Limbs work(u.size());
  Limbs q(static_cast<std::size_t>(n));
  return Time([&] {
    std::copy(u.begin(), u.end(), work.begin());
    if (halves) {
      vln::nat::tuner_hooks::DivHalves(q.data(), work.data(), v.data(), n, arena);
    } else {
      vln::nat::tuner_hooks::DivSchoolbook(q.data(), work.data(), v.data(), n);
    }
  });
}

}  // namespace

int main() {
  using namespace vln::nat;
  struct Result {
    const char* name;
    int measured;
    int now;
  };
  std::vector<Result> results;
  results.push_back({"kKaratsubaMulThreshold",
                     Crossover("Products, Karatsuba over schoolbook", 8, 96, 4,
                               [](int n, bool above) {
                                 return TimeMul(n, above ? Method::kKaratsuba : Method::kBasecase);
                               }),
                     kKaratsubaMulThreshold});
  results.push_back({"kToom3MulThreshold",
                     Crossover("Products, Toom-3 over Karatsuba", 48, kToomLongest, 8,
                               [](int n, bool above) {
                                 return TimeMul(n, above ? Method::kToom3 : Method::kKaratsuba);
                               }),
                     kToom3MulThreshold});
  results.push_back({"kKaratsubaSqrThreshold",
                     Crossover("Squares, Karatsuba over schoolbook", 16, 160, 8,
                               [](int n, bool above) {
                                 return TimeSqr(n, above ? Method::kKaratsuba : Method::kBasecase);
                               }),
                     kKaratsubaSqrThreshold});
  results.push_back({"kToom3SqrThreshold",
                     Crossover("Squares, Toom-3 over Karatsuba", 48, kToomLongest, 8,
                               [](int n, bool above) {
                                 return TimeSqr(n, above ? Method::kToom3 : Method::kKaratsuba);
                               }),
                     kToom3SqrThreshold});
  results.push_back({"kDivRecursiveThreshold",
                     Crossover("Division of 2n by n limbs, halves over schoolbook", 8, 128, 4,
                               [](int n, bool above) { return TimeDiv(n, above); }),
                     kDivRecursiveThreshold});

  std::printf("\nFor vln/nat/thresholds.hpp, measured on this machine:\n");
  for (const Result& r : results) {
    std::printf("inline constexpr int %s = %d;  // now %d\n", r.name, r.measured, r.now);
  }
  std::printf(
      "kShortLimbs, kDecimalLeafLevel and the IFMA thresholds are not measured here; a value\n"
      "past the last length measured means the higher method never won three in a row.\n");
  // Karatsuba's halves go by the header's thresholds, so from twice its Toom-3 threshold the
  // Karatsuba side runs Toom-3 below it and the comparison no longer holds Toom-3 against
  // Karatsuba alone.
  if (2 * kToom3MulThreshold - 1 <= kToomLongest || 2 * kToom3SqrThreshold - 1 <= kToomLongest) {
    std::printf(
        "From %d limbs (products) and %d (squares) Karatsuba's halves ran Toom-3: for Toom-3's\n"
        "crossovers set both Toom-3 thresholds past %d in thresholds.hpp and run again.\n",
        2 * kToom3MulThreshold - 1, 2 * kToom3SqrThreshold - 1, kToomLongest);
  }
  return 0;
}
