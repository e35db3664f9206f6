// The AVX-512 IFMA product against GMP's mpn_mul and mpn_sqr: pairs of lengths from one limb to
// the longest it takes, on random limbs and on all-ones limbs, whose digit sums and carries are
// the largest; a guard limb on each side of the result must stay as it was.
#include "vln/nat/x86_64/ifma.hpp"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/limbs.hpp"
#include "vln/nat/cpu.hpp"

namespace vln::nat {
namespace {

using test::kGuard;
using test::Limbs;
using test::Operand;

#if VLN_HAVE_IFMA

class IfmaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!cpu::HasIfma()) GTEST_SKIP() << "this CPU or system lacks AVX-512 IFMA";
  }

  // r := a · b by ifma::Mul in a guarded result, against GMP.
  void Expect(const Limbs& a, const Limbs& b, bool square) {
    const int an = static_cast<int>(a.size());
    const int bn = static_cast<int>(b.size());
    Limbs expected(an + bn);
    Limbs r(an + bn + 2, kGuard);
    if (square) {
      mpn_sqr(expected.data(), a.data(), an);
      ifma::Sqr(r.data() + 1, a.data(), an, test::TestArena());
    } else {
      mpn_mul(expected.data(), a.data(), an, b.data(), bn);
      ifma::Mul(r.data() + 1, a.data(), an, b.data(), bn, test::TestArena());
    }
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), r.begin() + 1))
        << an << " x " << bn << (square ? " square" : "");
    EXPECT_EQ(r.front(), kGuard);
    EXPECT_EQ(r.back(), kGuard);
  }

  std::mt19937_64 random_{52};
};

// Every length up to 40 limbs, then steps to the longest; the shorter operand of every length up
// to 20 limbs and steps beyond. The digits a pass of eight handles change with both lengths.
TEST_F(IfmaTest, ProductMatchesGmp) {
  std::vector<int> lengths;
  for (int n = 1; n <= 40; ++n) lengths.push_back(n);
  for (int n = 47; n <= ifma::kMaxLength; n += 37) lengths.push_back(n);
  lengths.push_back(ifma::kMaxLength);
  for (const int an : lengths) {
    for (const int bn : lengths) {
      if (bn > an || (bn > 20 && bn % 3 != an % 3 && bn != an)) continue;
      for (const bool ones : {false, true}) {
        Expect(Operand(random_, an, ones), Operand(random_, bn, ones), false);
      }
    }
  }
}

TEST_F(IfmaTest, SquareMatchesGmp) {
  for (int n = 1; n <= ifma::kMaxLength; n += n < 40 ? 1 : 29) {
    for (const bool ones : {false, true}) {
      const Limbs a = Operand(random_, n, ones);
      Expect(a, a, true);
    }
  }
  const Limbs longest = Operand(random_, ifma::kMaxLength, true);
  Expect(longest, longest, true);
}

#endif

}  // namespace
}  // namespace vln::nat
