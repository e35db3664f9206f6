// Root against GMP: the root from mpz_root, the number of dots from a model of the damped
// Newton passes in GMP arithmetic, on random radicands of up to 1000 words and both signs.
#include <string>

#include "support/random_numbers.hpp"

namespace vln::test {
namespace {

using RootDifferential = UnitFixture;

// The passes of Root on x >= 1: g from 2^(bits div n), moved by (x - g^n) div (n·g^(n-1)) damped
// to g div 4, until the move is 0 or after 50 passes. Returns how many passes run.
int ModelPasses(int n, const mpz_class& x) {
  const auto degree = static_cast<unsigned long>(n);
  const long a = std::max<long>(static_cast<long>(mpz_sizeinbase(x.get_mpz_t(), 2)) / n, 1);
  mpz_class g = mpz_class(1) << static_cast<mp_bitcnt_t>(a);
  for (int pass = 1;; ++pass) {
    mpz_class power;
    mpz_pow_ui(power.get_mpz_t(), g.get_mpz_t(), degree - 1);
    const mpz_class difference = x - power * g;
    mpz_class step = abs(difference) / (power * n);
    const mpz_class limit = g / 4;
    if (step >= limit) step = limit;
    if (step == 0 || pass == 50) return pass;
    g += difference < 0 ? mpz_class(-step) : step;
  }
}

// Checks Root(n, x) against GMP: the floor root with x's sign for x >= 1 or an odd degree, the
// warning for a negative x and an even degree, zero for zero.
void ExpectRoot(platform::FakeServices& fake, int n, const Vln& radicand) {
  const mpz_class x = ToMpz(radicand);
  const std::string what = std::to_string(n) + "-th root of a number of " +
                           std::to_string(radicand.Len) + " words, sign " +
                           std::to_string(radicand.Sign);
  Number number = MakeNumber(WordsOf(radicand), radicand.Sign);
  fake.output.clear();
  Root(static_cast<std::int16_t>(n), *number);

  if (x == 0) {
    EXPECT_EQ(number->Len, 0) << what;
    EXPECT_EQ(number->Sign, 1) << what;
    EXPECT_EQ(fake.output, "") << what;
  } else if (x < 0 && n % 2 == 0) {
    EXPECT_EQ(fake.output, "Illegal Root parameter\n") << what;
    EXPECT_EQ(WordsOf(*number), WordsOf(radicand)) << what;
    EXPECT_EQ(number->Sign, -1) << what;
  } else {
    const mpz_class magnitude = abs(x);
    mpz_class root;
    mpz_root(root.get_mpz_t(), magnitude.get_mpz_t(), static_cast<unsigned long>(n));
    if (x < 0) root = -root;
    EXPECT_EQ(ToMpz(*number), root) << what;
    EXPECT_EQ(number->Sign, x < 0 ? -1 : 1) << what;
    ASSERT_GT(number->Len, 0) << what;
    EXPECT_NE(number->Words[number->Len - 1], 0) << what << ": not normalized";
    EXPECT_EQ(fake.output, std::string(static_cast<std::size_t>(ModelPasses(n, magnitude)), '.'))
        << what;
  }
}

TEST_F(RootDifferential, SmallDegreesMatchGmp) {
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases() / 2;
  for (long i = 0; i < cases; ++i) {
    Number x = RandomNumber(random);
    const int n = 2 + static_cast<int>(random() % 19);
    ExpectRoot(fake, random() % 3 == 0 ? 2 : n, *x);
    if (HasFailure()) break;
  }
}

TEST_F(RootDifferential, LargeDegreesMatchGmp) {
  // From degrees that leave roots of a few bits to degrees far above the bit length, where the
  // estimate 2 cannot move and 2^n dwarfs every radicand.
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases() / 4;
  for (long i = 0; i < cases; ++i) {
    Number x = RandomNumber(random);
    int n;
    switch (random() % 3) {
      case 0:
        n = 21 + static_cast<int>(random() % 480);
        break;
      case 1:
        n = 500 + static_cast<int>(random() % 16000);
        break;
      default:
        n = 32767 - static_cast<int>(random() % 16);
    }
    ExpectRoot(fake, n, *x);
    if (HasFailure()) break;
  }
}

TEST_F(RootDifferential, PerfectPowersAndTheirNeighboursMatchGmp) {
  // r^n - 1, r^n and r^n + 1 sit on both sides of a root, where an estimate one off shows, and
  // (r + 1)^n - 1 just below the next one. Roots of whole limbs too, from 1 to 125 limbs of 64
  // bits (250 of 32): there the square root's last passes carry x - g^2 from one to the next.
  std::mt19937_64 random = DifferentialRandom();
  for (int n : {2, 3, 4, 5, 6, 7, 10, 16, 31, 64, 100, 1000, 7999, 8000, 15999, 16000}) {
    const unsigned long max_bits = 16000 / static_cast<unsigned long>(n);
    std::vector<unsigned long> root_bits = {1, 2, 3, max_bits / 2 + 1, max_bits};
    for (unsigned long limbs : {1, 2, 3, 4, 5, 8, 17, 32, 33, 64, 100, 125})
      root_bits.insert(root_bits.end(), {64 * limbs - 32, 64 * limbs, 64 * limbs + 1});
    for (unsigned long bits : root_bits) {
      if (bits == 0 || bits > max_bits) continue;
      // A root of exactly `bits` bits: random, all ones, or a top bit and a little below its
      // square root, whose square's first estimate is close.
      mpz_class root = ToMpz(*MakeNumber(RandomWords(random, static_cast<int>(bits + 15) / 16)));
      root = root % (mpz_class(1) << bits) | mpz_class(1) << (bits - 1);
      switch (random() % 3) {
        case 0:
          root = (mpz_class(1) << bits) - 1;
          break;
        case 1:
          if (bits >= 4) root = (mpz_class(1) << (bits - 1)) + (mpz_class(3) << ((bits - 1) / 2));
          break;
      }
      mpz_class power;
      mpz_pow_ui(power.get_mpz_t(), root.get_mpz_t(), static_cast<unsigned long>(n));
      mpz_class next_power;
      mpz_pow_ui(next_power.get_mpz_t(), mpz_class(root + 1).get_mpz_t(),
                 static_cast<unsigned long>(n));
      for (const mpz_class& x :
           {mpz_class(power - 1), power, mpz_class(power + 1), mpz_class(next_power - 1)}) {
        if (x == 0 || mpz_sizeinbase(x.get_mpz_t(), 2) > 16000) continue;
        ExpectRoot(fake, n, *FromMpz(x));
        ExpectRoot(fake, n, *FromMpz(-x));
      }
    }
  }
}

TEST_F(RootDifferential, SquareRootsWhoseSecondEstimateLeavesARemainderOfZeroLowLimbs) {
  // x = t·2^a + low with the first estimate 2^a above the root: the second estimate g depends
  // on t alone (low > 0), and low is then chosen to make x mod g zero, a multiple of 2^64, or
  // just above zero or below g, so that x's low limb agrees with that of (x div g)·g or not.
  std::mt19937_64 random = DifferentialRandom();
  for (int words : {8, 9, 16, 33, 100, 250, 501, 999, 1000}) {
    const mp_bitcnt_t bits = 16 * static_cast<mp_bitcnt_t>(words);
    const mp_bitcnt_t a = bits / 2;
    for (int round = 0; round < 4; ++round) {
      mpz_class t = ToMpz(*MakeNumber(RandomWords(random, words)));
      t = t % (mpz_class(1) << (bits - a)) | mpz_class(1) << (bits - a - 1);
      const mpz_class g1 = mpz_class(1) << a;
      const mpz_class x1 = (t << a) + 1;
      mpz_class step = (g1 * g1 - x1) / (2 * g1);
      if (step >= g1 / 4) step = g1 / 4;
      const mpz_class g = g1 - step;
      const mpz_class word = mpz_class(1) << 64;
      for (const mpz_class& remainder :
           {mpz_class(0), word, mpz_class(word * (round + 2)), mpz_class(1), mpz_class(g - 1)}) {
        if (remainder >= g) continue;
        mpz_class low = (remainder - (t << a)) % g;
        if (low < 0) low += g;
        if (low == 0) low += g;
        if (low >= g1) continue;
        const mpz_class x = (t << a) + low;
        ASSERT_EQ(x % g, remainder);
        ExpectRoot(fake, 2, *FromMpz(x));
      }
    }
  }
}

TEST_F(RootDifferential, ExactSquaresWhereThePassesStartCarryingTheDifferenceMatchGmp) {
  // x = (2^k + j)^2 with 0 < j < 2^(k/2 - 1): the first estimate 2^k moves by exactly j, a step
  // short enough that the next pass carries x - g^2, and that difference is 0. It counts as x at
  // or above g^2, so the root is g; taken as below it, the root came out g - 1.
  std::mt19937_64 random = DifferentialRandom();
  for (unsigned long k : {4ul, 5ul, 19ul, 31ul, 32ul, 63ul, 64ul, 65ul, 100ul, 127ul, 128ul, 129ul,
                          1000ul, 4000ul, 7999ul}) {
    const mpz_class top = mpz_class(1) << k;
    const unsigned long j_bits = k / 2 - 1;
    mpz_class random_j = ToMpz(*MakeNumber(RandomWords(random, static_cast<int>(j_bits / 16 + 1))));
    random_j = random_j % (mpz_class(1) << j_bits);
    for (const mpz_class& j :
         {mpz_class(1), mpz_class(3), mpz_class((mpz_class(1) << j_bits) - 1), random_j}) {
      if (j == 0 || j >= mpz_class(1) << j_bits) continue;
      const mpz_class root = top + j;
      ExpectRoot(fake, 2, *FromMpz(root * root));
    }
  }
}

TEST_F(RootDifferential, SquareRootsOfPowersOfTwoMatchGmp) {
  // The first estimate then divides the radicand, or leaves a remainder of its top bit alone.
  for (unsigned long e = 0; e < 16000; e += e < 300 ? 1 : 97) {
    const mpz_class x = mpz_class(1) << e;
    ExpectRoot(fake, 2, *FromMpz(x));
    ExpectRoot(fake, 2, *FromMpz(mpz_class(x + (x >> 1))));
  }
}

TEST_F(RootDifferential, RadicandsOfTheWholeWorkingSizeMatchGmp) {
  // Every power of the estimates is longer than the working size. For 2^16000 - 1 the degrees
  // 443 and 512 meet an estimate that n divides while g^(n-1) is past every radicand.
  const mpz_class ones = (mpz_class(1) << 16000) - 1;
  const mpz_class top = mpz_class(1) << 15999;
  for (int n : {2, 3, 4, 5, 7, 16, 100, 443, 512, 1000, 5333, 7999, 8000, 8001, 15999, 16000, 16001,
                32767}) {
    for (const mpz_class& x : {ones, top, mpz_class(top + 1), mpz_class(-ones)}) {
      ExpectRoot(fake, n, *FromMpz(x));
    }
  }
}

}  // namespace
}  // namespace vln::test
