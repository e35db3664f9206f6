// Toom3Mul and Toom3Sqr against GMP's products, at every length from the shortest
// they take to past the unit's longest operands: random operands, all-ones ones (the largest
// values at 1 and 2), and ones whose middle piece is all ones and the rest zero (the most
// negative values at -1). The five products are formed both by Mul and by Toom-3 itself all the
// way down, each in scratch of exactly the documented size.
#include "vln/nat/toom.hpp"

#include <gmp.h>
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/limbs.hpp"

namespace vln::nat {
namespace {

using test::Limbs;
using test::LimbsOf;
using test::ValueOf;

constexpr int kLongest = 260;

// The products by Mul, on the tests' arena rather than the scratch given.
void MulByMul(Limb* r, const Limb* a, const Limb* b, int n, Limb*) {
  Mul(r, a, n, b, n, test::TestArena());
}
void SqrByMul(Limb* r, const Limb* a, int n, Limb*) {
  Mul(r, a, n, a, n, test::TestArena());
}

// The products by Toom-3 down to its shortest operands, and the scratch that takes.
constexpr int DeepScratch(int n) {
  return n < kToom3MinLength ? 0 : Toom3Scratch(n) + DeepScratch(Toom3Piece(n) + 1);
}
void MulDeep(Limb* r, const Limb* a, const Limb* b, int n, Limb* scratch) {
  if (n < kToom3MinLength) {
    Mul(r, a, n, b, n, test::TestArena());
  } else {
    Toom3Mul(r, a, b, n, scratch, MulDeep);
  }
}
void SqrDeep(Limb* r, const Limb* a, int n, Limb* scratch) {
  if (n < kToom3MinLength) {
    Mul(r, a, n, a, n, test::TestArena());
  } else {
    Toom3Sqr(r, a, n, scratch, SqrDeep);
  }
}

enum class Fill { kRandom, kOnes, kMiddleOnes };

const char* Name(Fill fill) {
  switch (fill) {
    case Fill::kRandom:
      return "random";
    case Fill::kOnes:
      return "all-ones";
    case Fill::kMiddleOnes:
      return "middle piece all-ones";
  }
  return "";
}

Limbs Operand(std::mt19937_64& random, int n, Fill fill) {
  Limbs a(static_cast<std::size_t>(n));
  const int k = Toom3Piece(n);
  for (int i = 0; i < n; ++i) {
    switch (fill) {
      case Fill::kRandom:
        a[i] = random();
        break;
      case Fill::kOnes:
        a[i] = ~Limb{0};
        break;
      case Fill::kMiddleOnes:
        a[i] = i >= k && i < 2 * k ? ~Limb{0} : 0;
        break;
    }
  }
  return a;
}

// The 2n limbs of a · b, for a and b of n limbs, by GMP.
Limbs GmpProduct(const Limbs& a, const Limbs& b) {
  return LimbsOf(ValueOf(a) * ValueOf(b), 2 * a.size());
}

constexpr Fill kFills[] = {Fill::kRandom, Fill::kOnes, Fill::kMiddleOnes};

TEST(Toom3, MulMatchesGmpAtEveryLength) {
  std::mt19937_64 random(20261224u);
  for (int n = kToom3MinLength; n <= kLongest; ++n) {
    for (Fill fa : kFills) {
      for (Fill fb : kFills) {
        const Limbs a = Operand(random, n, fa);
        const Limbs b = Operand(random, n, fb);
        const Limbs expected = GmpProduct(a, b);
        const std::string what = "n = " + std::to_string(n) + ", a " + Name(fa) + ", b " + Name(fb);

        Limbs r(2 * static_cast<std::size_t>(n));
        Limbs scratch(static_cast<std::size_t>(Toom3Scratch(n)));
        Toom3Mul(r.data(), a.data(), b.data(), n, scratch.data(), MulByMul);
        ASSERT_EQ(r, expected) << what << ", products by Mul";

        Limbs deep_scratch(static_cast<std::size_t>(DeepScratch(n)));
        std::fill(r.begin(), r.end(), 0);
        Toom3Mul(r.data(), a.data(), b.data(), n, deep_scratch.data(), MulDeep);
        ASSERT_EQ(r, expected) << what << ", products by Toom-3";
      }
    }
  }
}

TEST(Toom3, SqrMatchesGmpAtEveryLength) {
  std::mt19937_64 random(20261225u);
  for (int n = kToom3MinLength; n <= kLongest; ++n) {
    for (Fill fill : kFills) {
      const Limbs a = Operand(random, n, fill);
      const Limbs expected = GmpProduct(a, a);
      const std::string what = "n = " + std::to_string(n) + ", a " + Name(fill);

      Limbs r(2 * static_cast<std::size_t>(n));
      Limbs scratch(static_cast<std::size_t>(Toom3Scratch(n)));
      Toom3Sqr(r.data(), a.data(), n, scratch.data(), SqrByMul);
      ASSERT_EQ(r, expected) << what << ", squares by Mul";

      Limbs deep_scratch(static_cast<std::size_t>(DeepScratch(n)));
      std::fill(r.begin(), r.end(), 0);
      Toom3Sqr(r.data(), a.data(), n, deep_scratch.data(), SqrDeep);
      ASSERT_EQ(r, expected) << what << ", squares by Toom-3";
    }
  }
}

// Many random operands of random lengths, some with runs of all-ones and zero limbs, whose
// carries and borrows cross the pieces.
TEST(Toom3, MulAndSqrMatchGmpOnMixedOperands) {
  std::mt19937_64 random(20261226u);
  auto mixed = [&random](int n) {
    Limbs a(static_cast<std::size_t>(n));
    for (auto& limb : a) {
      const auto pick = random() % 4;
      limb = pick == 0   ? 0
             : pick == 1 ? ~Limb{0}
             : pick == 2 ? static_cast<Limb>(random())
                         : Limb{1} << (kLimbBits - 1);
    }
    return a;
  };
  for (int round = 0; round < 2000; ++round) {
    const int n = kToom3MinLength + static_cast<int>(random() % (kLongest - kToom3MinLength + 1));
    const Limbs a = mixed(n);
    const Limbs b = mixed(n);
    Limbs r(2 * static_cast<std::size_t>(n));
    Limbs scratch(static_cast<std::size_t>(DeepScratch(n)));
    Toom3Mul(r.data(), a.data(), b.data(), n, scratch.data(), MulDeep);
    ASSERT_EQ(r, GmpProduct(a, b)) << "n = " << n;
    Toom3Sqr(r.data(), a.data(), n, scratch.data(), SqrDeep);
    ASSERT_EQ(r, GmpProduct(a, a)) << "n = " << n << ", square";
  }
}

}  // namespace
}  // namespace vln::nat
