// The methods that make tune times against each other compute the same products and quotients as
// the limb layer's own Mul, Sqr and DivRem, so that the timings compare like with like.
#include "vln/nat/tuner_hooks.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "vln/nat/nat.hpp"

namespace vln::nat {
namespace {

using Limbs = std::vector<Limb>;

ArenaOf<kMaxArenaLimbs> arena;

// The top limb can come out zero, so a caller that needs a normalized number must see to that
// itself.
Limbs Random(std::mt19937_64& random, int n) {
  Limbs a(static_cast<std::size_t>(n));
  for (Limb& limb : a) limb = static_cast<Limb>(random());
  return a;
}

TEST(TunerHooks, EveryMethodGivesTheProductAndSquare) {
  // A fixed seed gives the same operands on every run, so a failure can be repeated.
  std::mt19937_64 random(17);
  for (int n : {8, 9, 31, 32, 64, 73, 117, 130}) {
    const Limbs a = Random(random, n);
    const Limbs b = Random(random, n);
    Limbs product(2 * static_cast<std::size_t>(n));
    Limbs square(product.size());
    Mul(product.data(), a.data(), n, b.data(), n, arena);
    Sqr(square.data(), a.data(), n, arena);
    for (tuner_hooks::Method method :
         {tuner_hooks::Method::kBasecase, tuner_hooks::Method::kKaratsuba,
          tuner_hooks::Method::kToom3}) {
      // The square below is written over the product left in r, so its method must set all 2n
      // limbs and not count on zeros.
      Limbs r(product.size());
      tuner_hooks::Mul(method, r.data(), a.data(), b.data(), n, arena);
      EXPECT_EQ(r, product) << "product, method " << static_cast<int>(method) << ", n " << n;
      tuner_hooks::Sqr(method, r.data(), a.data(), n, arena);
      EXPECT_EQ(r, square) << "square, method " << static_cast<int>(method) << ", n " << n;
    }
  }
}

TEST(TunerHooks, BothDivisionsGiveTheQuotientAndRemainder) {
  std::mt19937_64 random(18);
  for (int n : {4, 5, 31, 32, 65}) {
    Limbs v = Random(random, n);
    // With its top bit set the divisor is normalized, and its top limb is at least 1, so the
    // subtraction below cannot wrap.
    v.back() |= Limb{1} << (kLimbBits - 1);
    Limbs u = Random(random, 2 * n);
    u.back() = v.back() - 1;  // u div B^n < v
    // A 2n-limb dividend over n limbs can give n + 1 quotient limbs: for n = 4, 8 limbs by 4 give
    // 5. The bound on u keeps the last one zero, so it is dropped to match the n limbs of got.
    Limbs q(static_cast<std::size_t>(n) + 1);
    Limbs rem(static_cast<std::size_t>(n));
    DivRem(q.data(), rem.data(), u.data(), 2 * n, v.data(), n, arena);
    ASSERT_EQ(q.back(), 0u);
    q.pop_back();
    for (bool halves : {false, true}) {
      // Both divisions work in place and leave the remainder in the low n limbs of work, so each
      // starts from a new copy of u.
      Limbs work = u;
      Limbs got(static_cast<std::size_t>(n));
      if (halves) {
        tuner_hooks::DivHalves(got.data(), work.data(), v.data(), n, arena);
      } else {
        tuner_hooks::DivSchoolbook(got.data(), work.data(), v.data(), n);
      }
      EXPECT_EQ(got, q) << "halves " << halves << ", n " << n;
      EXPECT_EQ(Limbs(work.begin(), work.begin() + n), rem) << "halves " << halves << ", n " << n;
    }
  }
}

}  // namespace
}  // namespace vln::nat
