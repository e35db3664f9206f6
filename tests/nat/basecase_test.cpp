// The assembler schoolbook product and square against GMP's mpn_mul and mpn_sqr: every pair of
// lengths the product splitting can hand them, on random limbs and on all-ones limbs, whose
// carries run through every row; a guard limb on each side of the result must stay as it was.
#include "vln/nat/x86_64/basecase.hpp"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "support/limbs.hpp"
#include "vln/nat/cpu.hpp"

namespace vln::nat {
namespace {

using test::kGuard;
using test::Limbs;
using test::Operand;

#if VLN_HAVE_AMD64_BASECASE

// r[1..1+n) of a result with one guard limb below and above.
Limbs Guarded(int n) {
  return Limbs(n + 2, kGuard);
}

void ExpectGuards(const Limbs& r) {
  EXPECT_EQ(r.front(), kGuard);
  EXPECT_EQ(r.back(), kGuard);
}

class BasecaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!cpu::HasMulx()) GTEST_SKIP() << "this CPU lacks bmi2 or adx";
  }
  std::mt19937_64 random_{18};
};

// Lengths an >= bn: every pair below the Karatsuba threshold and some past it, and the long
// first operands that an unbalanced product gives the schoolbook loop.
TEST_F(BasecaseTest, ProductMatchesGmp) {
  std::vector<std::pair<int, int>> lengths;
  for (int an = 1; an <= 40; ++an) {
    for (int bn = 1; bn <= an; ++bn) lengths.emplace_back(an, bn);
  }
  for (int an : {61, 62, 63, 64, 125, 250}) {
    for (int bn : {1, 2, 3, 4, 5, 17, 31}) lengths.emplace_back(an, bn);
  }
  for (const auto& [an, bn] : lengths) {
    for (const bool ones : {false, true}) {
      const Limbs a = Operand(random_, an, ones);
      const Limbs b = Operand(random_, bn, ones);
      Limbs expected(an + bn);
      mpn_mul(expected.data(), a.data(), an, b.data(), bn);
      Limbs r = Guarded(an + bn);
      amd64::MulSchoolbook(r.data() + 1, a.data(), an, b.data(), bn);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), r.begin() + 1))
          << an << " x " << bn << (ones ? " limbs, all ones" : " limbs");
      ExpectGuards(r);
    }
  }
}

TEST_F(BasecaseTest, SquareMatchesGmp) {
  for (int n = 1; n <= 100; ++n) {
    for (const bool ones : {false, true}) {
      const Limbs a = Operand(random_, n, ones);
      Limbs expected(2 * n);
      mpn_sqr(expected.data(), a.data(), n);
      Limbs r = Guarded(2 * n);
      amd64::SqrSchoolbook(r.data() + 1, a.data(), n);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), r.begin() + 1))
          << n << (ones ? " limbs, all ones" : " limbs");
      ExpectGuards(r);
    }
  }
}

// The squares below the Karatsuba lengths and just past the unrolled rows' longest, whose
// straight lines have a carry of their own at each limb, on limbs drawn from the values whose
// sums carry or just fail to: a carry dropped or added twice anywhere changes some of them.
TEST_F(BasecaseTest, ShortSquaresOfEdgeLimbsMatchGmp) {
  constexpr Limb kTop = Limb{1} << 63;
  const Limb edges[] = {0, 1, kTop - 1, kTop, kTop + 1, ~Limb{0} - 1, ~Limb{0}};
  for (int n = 1; n <= 42; ++n) {
    for (int trial = 0; trial < 400; ++trial) {
      Limbs a(n);
      for (Limb& limb : a) {
        const std::size_t pick = random_() % (std::size(edges) + 1);
        limb = pick < std::size(edges) ? edges[pick] : random_();
      }
      Limbs expected(2 * n);
      mpn_sqr(expected.data(), a.data(), n);
      Limbs r = Guarded(2 * n);
      amd64::SqrSchoolbook(r.data() + 1, a.data(), n);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), r.begin() + 1))
          << n << " limbs, trial " << trial;
      ExpectGuards(r);
    }
  }
}

#endif

}  // namespace
}  // namespace vln::nat
