// Each build of the limb primitives (portable, and amd64 where the CPU runs it) against plain
// one-limb-at-a-time loops: random lengths, results that share storage with an operand, and
// all-ones operands, whose carries run the whole length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vln/nat/cpu.hpp"
#include "vln/nat/kernels.hpp"

namespace vln::nat {
namespace {

using Limbs = std::vector<Limb>;

constexpr int kMaxLength = 600;
constexpr int kRounds = 400;

// ---- References --------------------------------------------------------------------------------

Limb RefAdd(Limb* r, const Limb* a, const Limb* b, int n) {
  Limb carry = 0;
  for (int i = 0; i < n; ++i) {
    const Wide sum = static_cast<Wide>(a[i]) + b[i] + carry;
    r[i] = static_cast<Limb>(sum);
    carry = static_cast<Limb>(sum >> kLimbBits);
  }
  return carry;
}

Limb RefSub(Limb* r, const Limb* a, const Limb* b, int n) {
  Limb borrow = 0;
  for (int i = 0; i < n; ++i) {
    const Wide difference = static_cast<Wide>(a[i]) - b[i] - borrow;
    r[i] = static_cast<Limb>(difference);
    borrow = static_cast<Limb>(difference >> kLimbBits) & 1;
  }
  return borrow;
}

Limb RefAddMul1(Limb* r, const Limb* a, int n, Limb b) {
  Limb carry = 0;
  for (int i = 0; i < n; ++i) {
    const Wide sum = static_cast<Wide>(a[i]) * b + r[i] + carry;
    r[i] = static_cast<Limb>(sum);
    carry = static_cast<Limb>(sum >> kLimbBits);
  }
  return carry;
}

Limb RefMul1(Limb* r, const Limb* a, int n, Limb b) {
  Limb carry = 0;
  for (int i = 0; i < n; ++i) {
    const Wide product = static_cast<Wide>(a[i]) * b + carry;
    r[i] = static_cast<Limb>(product);
    carry = static_cast<Limb>(product >> kLimbBits);
  }
  return carry;
}

Limb RefSubMul1(Limb* r, const Limb* a, int n, Limb b) {
  Limb borrow = 0;
  for (int i = 0; i < n; ++i) {
    const Wide product = static_cast<Wide>(a[i]) * b + borrow;
    const Limb low = static_cast<Limb>(product);
    borrow = static_cast<Limb>(product >> kLimbBits) + (r[i] < low);
    r[i] -= low;
  }
  return borrow;
}

// Two rows of AddMul1 on a copy of r with two zero limbs above: the second row one limb up.
Limb RefAddMul2(Limb* r, const Limb* a, int n, const Limb* b) {
  Limbs sum(r, r + n);
  sum.resize(static_cast<std::size_t>(n) + 2, 0);
  sum[static_cast<std::size_t>(n)] = RefAddMul1(sum.data(), a, n, b[0]);
  sum[static_cast<std::size_t>(n) + 1] = RefAddMul1(sum.data() + 1, a, n, b[1]);
  std::copy(sum.begin(), sum.end() - 1, r);
  return sum.back();
}

// 2·t bit by bit from the top bit of each limb, then each square added with its carry.
Limb RefDoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n) {
  Limbs sum(static_cast<std::size_t>(2 * n) + 1, 0);
  Limb top = 0;
  for (int i = 0; i < 2 * n; ++i) {
    sum[static_cast<std::size_t>(i)] = t[i] << 1 | top;
    top = t[i] >> (kLimbBits - 1);
  }
  sum.back() = top;
  for (int i = 0; i < n; ++i) {
    const Wide square = static_cast<Wide>(a[i]) * a[i];
    const Limb halves[2] = {static_cast<Limb>(square), static_cast<Limb>(square >> kLimbBits)};
    Limb carry = 0;
    for (int j = 0; j < 2 || carry != 0; ++j) {
      const Wide s = static_cast<Wide>(sum[static_cast<std::size_t>(2 * i + j)]) +
                     (j < 2 ? halves[j] : 0) + carry;
      sum[static_cast<std::size_t>(2 * i + j)] = static_cast<Limb>(s);
      carry = static_cast<Limb>(s >> kLimbBits);
    }
  }
  std::copy(sum.begin(), sum.end() - 1, r);
  return sum.back();
}

// ---- The builds under test -------------------------------------------------------------------

using AddSubFn = Limb (*)(Limb*, const Limb*, const Limb*, int);
using RowFn = Limb (*)(Limb*, const Limb*, int, Limb);
using Row2Fn = Limb (*)(Limb*, const Limb*, int, const Limb*);
using SquaresFn = Limb (*)(Limb*, const Limb*, const Limb*, int);

struct Build {
  const char* name;
  AddSubFn add;
  AddSubFn sub;
  RowFn mul1;
  RowFn addmul1;
  RowFn submul1;
  Row2Fn addmul2;
  SquaresFn double_add_squares;
};

std::vector<Build> Builds() {
  std::vector<Build> builds{
      {"portable", portable::Add, portable::Sub, portable::Mul1, portable::AddMul1,
       portable::SubMul1, portable::AddMul2, portable::DoubleAddSquares},
      {"dispatched", Add, Sub, Mul1, AddMul1, SubMul1, AddMul2, DoubleAddSquares}};
#if VLN_HAVE_AMD64_KERNELS
  if (cpu::HasMulx()) {
    builds.push_back({"amd64", amd64::Add, amd64::Sub, amd64::Mul1, amd64::AddMul1, amd64::SubMul1,
                      amd64::AddMul2, amd64::DoubleAddSquares});
  }
#endif
  return builds;
}

// ---- Operands ----------------------------------------------------------------------------------

enum class Fill { kRandom, kOnes, kMixed };

// n limbs of the given kind; kMixed runs of all-ones and zeros with a few random limbs.
Limbs Operand(std::mt19937_64& random, int n, Fill fill) {
  Limbs a(static_cast<std::size_t>(n));
  for (auto& limb : a) {
    switch (fill) {
      case Fill::kRandom:
        limb = random();
        break;
      case Fill::kOnes:
        limb = ~Limb{0};
        break;
      case Fill::kMixed: {
        const auto pick = random() % 4;
        limb = pick == 0 ? random() : pick == 1 ? 0 : ~Limb{0};
        break;
      }
    }
  }
  return a;
}

Limb Multiplier(std::mt19937_64& random, Fill fill) {
  if (fill == Fill::kOnes) return ~Limb{0};
  switch (random() % 5) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return ~Limb{0};
    default:
      return random();
  }
}

// Lengths 0..kMaxLength, with every small length and each residue mod 4 near the top.
int Length(std::mt19937_64& random, int round) {
  if (round < 40) return round;
  if (round < 48) return kMaxLength - (round - 40);
  return static_cast<int>(random() % (kMaxLength + 1));
}

Fill FillOf(int round) {
  return static_cast<Fill>(round % 3);
}

std::string What(const Build& build, int round, int n) {
  return std::string(build.name) + ", round " + std::to_string(round) + ", " + std::to_string(n) +
         " limbs";
}

// ---- Tests -----------------------------------------------------------------------------------

TEST(Kernels, AddAndSubMatchReference) {
  std::mt19937_64 random(1);
  for (const Build& build : Builds()) {
    for (int round = 0; round < kRounds; ++round) {
      const int n = Length(random, round);
      const Fill fill = FillOf(round);
      const Limbs a = Operand(random, n, fill);
      const Limbs b = Operand(random, n, fill == Fill::kOnes ? Fill::kOnes : Fill::kMixed);
      const std::string what = What(build, round, n);
      const std::pair<AddSubFn, AddSubFn> kernels[] = {{build.add, RefAdd}, {build.sub, RefSub}};
      for (const auto& [fn, ref] : kernels) {
        Limbs want(a.size());
        const Limb want_out = ref(want.data(), a.data(), b.data(), n);
        Limbs got(a.size() + 1, 0x5a5a);  // a limb past the end that must stay
        EXPECT_EQ(fn(got.data(), a.data(), b.data(), n), want_out) << what;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << what;
        EXPECT_EQ(got.back(), 0x5a5au) << what;
        Limbs in_a = a;  // r == a
        EXPECT_EQ(fn(in_a.data(), in_a.data(), b.data(), n), want_out) << what << ", r == a";
        EXPECT_EQ(in_a, want) << what << ", r == a";
        Limbs in_b = b;  // r == b
        EXPECT_EQ(fn(in_b.data(), a.data(), in_b.data(), n), want_out) << what << ", r == b";
        EXPECT_EQ(in_b, want) << what << ", r == b";
      }
    }
  }
}

TEST(Kernels, ProductRowsMatchReference) {
  std::mt19937_64 random(2);
  for (const Build& build : Builds()) {
    for (int round = 0; round < kRounds; ++round) {
      const int n = Length(random, round);
      const Fill fill = FillOf(round);
      const Limbs a = Operand(random, n, fill);
      const Limbs start = Operand(random, n, fill == Fill::kOnes ? Fill::kOnes : Fill::kMixed);
      const Limb m = Multiplier(random, fill);
      const std::string what = What(build, round, n) + ", b = " + std::to_string(m);
      const std::pair<RowFn, RowFn> rows[] = {
          {build.mul1, RefMul1}, {build.addmul1, RefAddMul1}, {build.submul1, RefSubMul1}};
      for (const auto& [fn, ref] : rows) {
        Limbs want = start;
        const Limb want_out = ref(want.data(), a.data(), n, m);
        Limbs got = start;
        got.push_back(0x5a5a);  // a limb past the end that must stay
        EXPECT_EQ(fn(got.data(), a.data(), n, m), want_out) << what;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << what;
        EXPECT_EQ(got.back(), 0x5a5au) << what;

        Limbs alias_want = a;  // r == a
        const Limb alias_out = ref(alias_want.data(), alias_want.data(), n, m);
        Limbs alias = a;
        EXPECT_EQ(fn(alias.data(), alias.data(), n, m), alias_out) << what << ", r == a";
        EXPECT_EQ(alias, alias_want) << what << ", r == a";
      }
    }
  }
}

TEST(Kernels, TwoRowProductMatchesReference) {
  std::mt19937_64 random(3);
  for (const Build& build : Builds()) {
    for (int round = 0; round < kRounds; ++round) {
      const int n = Length(random, round);
      const Fill fill = FillOf(round);
      const Limbs a = Operand(random, n, fill);
      Limbs start = Operand(random, n, fill == Fill::kOnes ? Fill::kOnes : Fill::kMixed);
      const Limb b[2] = {Multiplier(random, fill), Multiplier(random, fill)};
      const std::string what =
          What(build, round, n) + ", b = " + std::to_string(b[0]) + ", " + std::to_string(b[1]);
      start.push_back(0x3c3c);  // r[n]: written, never read

      Limbs want = start;
      const Limb want_out = RefAddMul2(want.data(), a.data(), n, b);
      Limbs got = start;
      got.push_back(0x5a5a);  // a limb past the end that must stay
      EXPECT_EQ(build.addmul2(got.data(), a.data(), n, b), want_out) << what;
      EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << what;
      EXPECT_EQ(got.back(), 0x5a5au) << what;

      Limbs alias_want = a;  // r == a
      alias_want.push_back(0x3c3c);
      const Limb alias_out = RefAddMul2(alias_want.data(), alias_want.data(), n, b);
      Limbs alias = a;
      alias.push_back(0x3c3c);
      EXPECT_EQ(build.addmul2(alias.data(), alias.data(), n, b), alias_out) << what << ", r == a";
      EXPECT_EQ(alias, alias_want) << what << ", r == a";
    }
  }
}

TEST(Kernels, DoubleAddSquaresMatchesReference) {
  std::mt19937_64 random(4);
  for (const Build& build : Builds()) {
    for (int round = 0; round < kRounds; ++round) {
      const int n = Length(random, round) / 2;
      const Fill fill = FillOf(round);
      const Limbs a = Operand(random, n, fill);
      const Limbs t = Operand(random, 2 * n, fill == Fill::kOnes ? Fill::kOnes : Fill::kMixed);
      const std::string what = What(build, round, n);

      Limbs want(t.size());
      const Limb want_out = RefDoubleAddSquares(want.data(), t.data(), a.data(), n);
      Limbs got(t.size() + 1, 0x5a5a);  // a limb past the end that must stay
      EXPECT_EQ(build.double_add_squares(got.data(), t.data(), a.data(), n), want_out) << what;
      EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << what;
      EXPECT_EQ(got.back(), 0x5a5au) << what;

      Limbs in_t = t;  // r == t
      EXPECT_EQ(build.double_add_squares(in_t.data(), in_t.data(), a.data(), n), want_out)
          << what << ", r == t";
      EXPECT_EQ(in_t, want) << what << ", r == t";
    }
  }
}

// The use in a square: the off-diagonal products of a, doubled with the diagonal, give a^2.
TEST(Kernels, DoubleAddSquaresCompletesASquare) {
  std::mt19937_64 random(5);
  for (const Build& build : Builds()) {
    for (int round = 0; round < 60; ++round) {
      const int n = 1 + round;
      const Limbs a = Operand(random, n, FillOf(round));
      Limbs want(static_cast<std::size_t>(2 * n), 0);
      for (int i = 0; i < n; ++i) {
        want[static_cast<std::size_t>(i + n)] = RefAddMul1(want.data() + i, a.data(), n, a[i]);
      }
      Limbs got(static_cast<std::size_t>(2 * n), 0);
      for (int i = 0; i + 1 < n; ++i) {
        got[static_cast<std::size_t>(i + n)] =
            RefAddMul1(got.data() + 2 * i + 1, a.data() + i + 1, n - i - 1, a[i]);
      }
      EXPECT_EQ(build.double_add_squares(got.data(), got.data(), a.data(), n), 0u)
          << What(build, round, n);
      EXPECT_EQ(got, want) << What(build, round, n);
    }
  }
}

// Every preset that runs the tests runs the limb layer's asserts: a broken precondition stops
// the program instead of computing on. A build with the asserts compiled out has nothing to show.
TEST(KernelsDeathTest, BrokenPreconditionsStopTheProgram) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are compiled out in this build";
#endif
  Limb a[2] = {1, 2};
  Limb r[2] = {};
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"shift by 0", [&] { ShiftLeft(r, a, 2, 0); }},
      {"division by 0", [&] { DivRem1(r, a, 2, 0); }},
      {"negative length", [&] { Normalized(a, -1); }},
  };
  for (const auto& [what, call] : cases) EXPECT_DEATH(call(), "Assertion") << what;
}

// An arena's bound holds in every build, asserts or not: a routine that wants more than its
// caller lent ends the program with a message, never writes past the arena.
TEST(KernelsDeathTest, AnArenaLendsNoMoreThanItHas) {
  ArenaOf<64> small;
  Limb a[40], b[40], r[80];
  for (int i = 0; i < 40; ++i) a[i] = b[i] = ~Limb{0} - static_cast<Limb>(i);
  // No bracket expression: GoogleTest's own regular expressions on Windows have none.
  EXPECT_DEATH(Mul(r, a, 40, b, 40, small), "wanted .+ scratch limbs, its arena had .+ left");
  {
    Scratch lease(small);
    lease.Take(64);
    EXPECT_DEATH(lease.Take(1), "wanted 1 scratch limbs, its arena had 0 left");
  }
  Scratch again(small);  // the lease above gave its limbs back
  EXPECT_NE(again.Take(64), nullptr);
}

}  // namespace
}  // namespace vln::nat
