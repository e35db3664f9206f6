// DivQ against GMP's quotient on random lengths up to 500 limbs of dividend and 250 of
// divisor, short quotients among them, with the dividends and divisors that sit on the edges of
// a quotient found from the top limbs alone.
#include <gmp.h>
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/limbs.hpp"
#include "support/random_numbers.hpp"
#include "vln/nat/nat.hpp"

namespace vln::test {
namespace {

using nat::Limb;
using nat::test::Limbs;
using nat::test::LimbsOf;
using nat::test::ValueOf;

constexpr int kMaxDividend = 500;
constexpr int kMaxDivisor = 250;

Limb RandomLimb(std::mt19937_64& random) {
  // Now and then a limb of all zeros or all ones, the values that carries run through.
  switch (random() % 8) {
    case 0:
      return 0;
    case 1:
      return ~Limb{0};
    default:
      return random();
  }
}

Limbs RandomLimbs(std::mt19937_64& random, int n) {
  Limbs a(static_cast<std::size_t>(n));
  for (Limb& limb : a) limb = RandomLimb(random);
  return a;
}

// A divisor of n limbs: random, a top limb of 0x8000.., of 1, or all ones.
Limbs RandomDivisor(std::mt19937_64& random, int n) {
  Limbs d = RandomLimbs(random, n);
  switch (random() % 4) {
    case 0:
      d.back() = Limb{1} << (nat::kLimbBits - 1);
      break;
    case 1:
      d.back() = 1;
      break;
    case 2:
      std::fill(d.begin(), d.end(), ~Limb{0});
      break;
    default:
      if (d.back() == 0) d.back() = 1 + random() % 5;
  }
  return d;
}

// A dividend of an limbs for the divisor d: random, a multiple of d, or q·d + rem with the
// quotient limbs all ones or random and the remainder d - 1, small, or random.
mpz_class RandomDividend(std::mt19937_64& random, int an, const mpz_class& d) {
  const mpz_class top = mpz_class(1) << (nat::kLimbBits * an);
  if (random() % 4 == 0) return ValueOf(RandomLimbs(random, an));
  const mpz_class most = (top - 1) / d;  // the largest quotient that keeps an limbs
  mpz_class q = random() % 2 == 0 ? most : ValueOf(RandomLimbs(random, an)) % (most + 1);
  mpz_class rem;
  switch (random() % 4) {
    case 0:
      rem = 0;
      break;
    case 1:
      rem = d - 1;
      break;
    case 2:
      rem = mpz_class(static_cast<unsigned long>(random() % 4));
      break;
    default:
      rem = ValueOf(RandomLimbs(random, an)) % d;
  }
  mpz_class a = q * d + rem;
  return a < top ? a : a - d;
}

TEST(DivQuotient, MatchesGmp) {
  auto random = DifferentialRandom();
  const long cases = DifferentialCases(4000);
  long estimate_too_big = 0;  // cases whose quotient of the top limbs alone was one too big
  for (long c = 0; c < cases; ++c) {
    const int dn = 2 + static_cast<int>(random() % (kMaxDivisor - 1));
    // Short quotients most of the time: those read only the top limbs.
    const int longest = std::min(kMaxDividend - dn + 1, random() % 2 == 0 ? dn : kMaxDividend);
    const int qn = 1 + static_cast<int>(random() % static_cast<unsigned>(longest));
    const int an = dn + qn - 1;
    const Limbs d = RandomDivisor(random, dn);
    const mpz_class divisor = ValueOf(d);
    const mpz_class dividend = RandomDividend(random, an, divisor);
    const Limbs a = LimbsOf(dividend, an);
    const std::string what = "case " + std::to_string(c) + ": " + std::to_string(an) + " by " +
                             std::to_string(dn) + " limbs";

    Limbs q(static_cast<std::size_t>(qn));
    nat::DivQ(q.data(), a.data(), an, d.data(), dn, nat::test::TestArena());

    EXPECT_EQ(q, LimbsOf(dividend / divisor, qn)) << what;

    const int dropped = dn - qn - 1;
    if (dropped > 0) {
      const mpz_class shift = mpz_class(1) << (nat::kLimbBits * dropped);
      if (dividend / shift / (divisor / shift) != dividend / divisor) ++estimate_too_big;
    }
  }
  // The correction of a quotient from the top limbs ran, and not only its check.
  EXPECT_GT(estimate_too_big, 0);
}

// Quotients of one and two limbs, and of about as many limbs as the divisor up to twice as many,
// which divide in halves after the limbs above the divisor's length.
TEST(DivQuotient, QuotientsOfEdgeLengths) {
  auto random = DifferentialRandom();
  for (int dn = 2; dn <= kMaxDivisor; ++dn) {
    for (const int qn :
         {1, 2, dn - 2, dn - 1, dn, dn + 1, dn + 2, dn + dn / 2, 2 * dn, 2 * dn + 1}) {
      if (qn < 1 || dn + qn - 1 > kMaxDividend) continue;
      const Limbs d = RandomDivisor(random, dn);
      const int an = dn + qn - 1;
      const Limbs a = LimbsOf(RandomDividend(random, an, ValueOf(d)), an);
      Limbs q(static_cast<std::size_t>(qn));
      nat::DivQ(q.data(), a.data(), an, d.data(), dn, nat::test::TestArena());
      EXPECT_EQ(ValueOf(q), ValueOf(a) / ValueOf(d)) << an << " by " << dn << " limbs";
    }
  }
}

}  // namespace
}  // namespace vln::test
