#include <string>

#include "support/unit_fixture.hpp"
#include "vln/nat/nat.hpp"

namespace vln::test {
namespace {

using DivideTest = UnitFixture;
using Words = std::vector<std::uint16_t>;

TEST_F(DivideTest, AlignShiftComparesTopWordsOnly) {
  const struct {
    Words a;
    Words b;
    std::int16_t f;
  } cases[] = {
      {{5}, {5}, 0},
      {{3}, {2}, 1},
      {{2}, {3}, 0},
      {{32768}, {1}, 15},
      {{65535}, {1}, 16},
      {{1}, {32768}, -15},
      {{65535}, {32767}, 2},
      {{1}, {65535}, -15},
      {{9, 65535}, {51712, 15258}, 3},
      {{0, 0, 1}, {65535}, -15},
  };
  for (const auto& c : cases) {
    Number a = MakeNumber(c.a);
    Number b = MakeNumber(c.b);
    EXPECT_EQ(AlignShift(*a, *b), c.f) << c.a.back() << " " << c.b.back();
    EXPECT_EQ(WordsOf(*a), c.a);
  }
}

struct Division {
  mpz_class x;
  std::int16_t x_zero_sign;  // the sign of a zero dividend
  mpz_class d;
  mpz_class q;
  std::int16_t q_sign;
  mpz_class r;
  std::int16_t r_sign;
};

// Quotient and remainder both take the sign x.Sign · d.Sign when |x| >= |d|; below that the
// quotient is 0 and the remainder |x|, both with Sign +1.
TEST_F(DivideTest, QuotientAndRemainderWithTheirSigns) {
  const mpz_class billion = 1000000000;
  const Division cases[] = {
      {7, 1, 2, 3, 1, 1, 1},
      {-7, 1, 2, -3, -1, -1, -1},
      {7, 1, -2, -3, -1, -1, -1},
      {-7, 1, -2, 3, 1, 1, 1},
      {-10, 1, 5, -2, -1, 0, -1},
      {-3, 1, 10, 0, 1, 3, 1},
      {3, 1, -10, 0, 1, 3, 1},
      {0, 1, 5, 0, 1, 0, 1},
      {0, -1, -5, 0, 1, 0, 1},
      {billion, 1, billion, 1, 1, 0, 1},
      {billion + 5, 1, billion, 1, 1, 5, 1},
      {mpz_class("4294967295"), 1, 32769, 131068, 1, 3, 1},
      {mpz_class("2415919104"), 1, 1, mpz_class("2415919104"), 1, 0, 1},
      {mpz_class("-18446744073709551615"), 1, mpz_class("4294967296"), mpz_class("-4294967295"), -1,
       mpz_class("-4294967295"), -1},
  };
  for (const Division& c : cases) {
    Number x = FromMpz(c.x, kMaxCapacity, c.x_zero_sign);
    Number d = FromMpz(c.d);
    Number r = MakeNumber({1, 2, 3}, -1);
    Divide(*d, *r, *x);
    const std::string what = c.x.get_str() + " / " + c.d.get_str();
    EXPECT_EQ(ToMpz(*x), c.q) << what;
    EXPECT_EQ(x->Sign, c.q_sign) << what;
    EXPECT_EQ(ToMpz(*r), c.r) << what;
    EXPECT_EQ(r->Sign, c.r_sign) << what;
    EXPECT_TRUE(x->Len == 0 || x->Words[x->Len - 1] != 0) << what;
    EXPECT_TRUE(r->Len == 0 || r->Words[r->Len - 1] != 0) << what;
    EXPECT_EQ(ToMpz(*d), c.d) << what;
  }
  EXPECT_EQ(fake.output, "");
}

TEST_F(DivideTest, UnnormalizedOperandsAndTheirLeadingZeros) {
  Number x = MakeNumber({7, 0, 0});
  Number d = MakeNumber({2, 0, 0, 0, 0}, -1);
  Number r = MakeNumber({});
  Divide(*d, *r, *x);
  EXPECT_EQ(WordsOf(*x), (Words{3}));
  EXPECT_EQ(x->Sign, -1);
  EXPECT_EQ(WordsOf(*r), (Words{1}));
  EXPECT_EQ(r->Sign, -1);
  EXPECT_EQ(d->Len, 5);  // d is only read

  Number zero = MakeNumber({0});  // SetInt(0, …)'s zero
  Divide(*d, *r, *zero);
  EXPECT_EQ(zero->Len, 0);
  EXPECT_EQ(r->Len, 0);
  EXPECT_EQ(r->Sign, 1);
}

TEST_F(DivideTest, LeavesTheDivisorInDivWorkAndTheQuotientInWork5) {
  Number x = FromMpz(mpz_class(-123456789) * mpz_class("98765432109876543210") - 17);
  Number d = FromMpz(mpz_class("98765432109876543210"), kMaxCapacity);
  d->Sign = -1;
  Number r = MakeNumber({});
  Divide(*d, *r, *x);
  EXPECT_EQ(ToMpz(*x), 123456789);
  EXPECT_EQ(ToMpz(*r), 17);
  EXPECT_EQ(ToMpz(DivWork()), mpz_class("98765432109876543210"));
  EXPECT_EQ(DivWork().Sign, 1);
  EXPECT_EQ(ToMpz(Work(5)), 123456789);
  EXPECT_EQ(Work(5).Sign, 1);

  // A zero quotient: x keeps its words, only its length drops to 0.
  Number small = MakeNumber({5, 6}, -1);
  Divide(*d, *r, *small);
  EXPECT_EQ(small->Len, 0);
  EXPECT_EQ(small->Sign, 1);
  EXPECT_EQ(small->Words[1], 6);
  EXPECT_EQ(Work(5).Len, 0);
  EXPECT_EQ(ToMpz(*r), 5 + 6 * 65536);
}

// The words of an earlier, longer quotient still lie in Work(5); they must not show through.
TEST_F(DivideTest, AShortQuotientAfterALongOne) {
  Number r = MakeNumber({});
  Number one = MakeNumber({1});
  Number long_x = MakeNumber(Words(50, 65535));
  Divide(*one, *r, *long_x);
  EXPECT_EQ(WordsOf(*long_x), Words(50, 65535));

  Number x = MakeNumber({0, 36864});
  Divide(*one, *r, *x);
  EXPECT_EQ(WordsOf(*x), (Words{0, 36864}));
  EXPECT_EQ(r->Len, 0);
}

// Dividends of exactly MaxWords words whose aligned divisor would need a word more.
TEST_F(DivideTest, RightForDividendsOfMaxWordsWords) {
  StartUnit(40);
  Words top_heavy(40, 12345);
  top_heavy.back() = 65000;
  const struct {
    Words x;
    Words d;
  } cases[] = {
      {top_heavy, {1}},           {top_heavy, {51712, 15258}},  // 10^9, as decimal output divides
      {Words(40, 65535), {1, 1}}, {Words(40, 65535), {65535, 32768}}, {top_heavy, Words(39, 1)},
  };
  for (const auto& c : cases) {
    Number x = MakeNumber(c.x, 1, 40);
    Number d = MakeNumber(c.d, 1, 40);
    Number r = MakeNumber({}, 1, 40);
    const mpz_class dividend = ToMpz(*x);
    const mpz_class divisor = ToMpz(*d);
    Divide(*d, *r, *x);
    EXPECT_EQ(fake.output, "");
    EXPECT_EQ(ToMpz(*x), dividend / divisor);
    EXPECT_EQ(ToMpz(*r), dividend % divisor);
  }
}

// The limbs of the unit's limb layer, whose width the edge cases below follow.
using nat::kLimbBits;
using nat::kWordsPerLimb;
using nat::Limb;

// Words of limbs, least significant first.
Words FromLimbs(std::initializer_list<Limb> limbs) {
  Words words;
  for (Limb limb : limbs) {
    for (int i = 0; i < kWordsPerLimb; ++i)
      words.push_back(static_cast<std::uint16_t>(limb >> (16 * i)));
  }
  return words;
}

// Operands on which an estimated quotient limb is too big: by one after the second divisor limb
// has corrected it, so the divisor is added back, or because the running remainder's top limb
// equals the divisor's.
TEST_F(DivideTest, QuotientEstimatesThatNeedCorrecting) {
  constexpr Limb kHigh = Limb{1} << (kLimbBits - 1);
  constexpr Limb kOnes = ~Limb{0};
  const struct {
    Words x;
    Words d;
  } cases[] = {
      {FromLimbs({0, 0, kHigh, kHigh - 1}), FromLimbs({1, 0, kHigh})},
      {FromLimbs({0, 0, kHigh, 0}), FromLimbs({1, 0, kHigh})},
      {FromLimbs({0, 0, 0x8000, 0x7fff}), FromLimbs({1, 0, 0x8000})},
      {FromLimbs({0, kOnes, kOnes - 1, kHigh}), FromLimbs({kOnes, kHigh})},
      {FromLimbs({0, 0xfffe, 0, kHigh}), FromLimbs({kOnes, kHigh})},
      {FromLimbs({0, 0, kHigh}), FromLimbs({1, kHigh})},
  };
  for (const auto& c : cases) {
    Number x = MakeNumber(c.x);
    Number d = MakeNumber(c.d);
    Number r = MakeNumber({});
    Normalize(*x);
    const mpz_class dividend = ToMpz(*x);
    const mpz_class divisor = ToMpz(*d);
    Divide(*d, *r, *x);
    EXPECT_EQ(ToMpz(*x), dividend / divisor)
        << dividend.get_str(16) << " / " << divisor.get_str(16);
    EXPECT_EQ(ToMpz(*r), dividend % divisor)
        << dividend.get_str(16) << " / " << divisor.get_str(16);
  }
}

// The value of the given limbs of `bits` bits each, least significant first.
mpz_class OfLimbs(int bits, std::initializer_list<mpz_class> limbs) {
  mpz_class value = 0;
  mp_bitcnt_t shift = 0;
  for (const mpz_class& limb : limbs) {
    value += limb << shift;
    shift += static_cast<mp_bitcnt_t>(bits);
  }
  return value;
}

// A quotient limb of B - 1 (B the limb base), where the running remainder's top limb equals the
// divisor's and the estimate cannot come from a division by that limb. The cases are given for
// limbs of 32 and of 64 bits, so that they reach that branch at either width: in the short
// division of a few limbs, in schoolbook division (the same cases moved up by 8 limbs, and a top
// limb followed by a zero), in the recursive halves, and in the division by a single limb.
TEST_F(DivideTest, QuotientLimbsOfAllOnes) {
  for (int bits : {32, 64}) {
    const mpz_class base = mpz_class(1) << static_cast<mp_bitcnt_t>(bits);
    const mpz_class high = base / 2;
    const mpz_class ones = base - 1;
    auto limbs = [bits](std::initializer_list<mpz_class> l) { return OfLimbs(bits, l); };
    auto up = [&base](const mpz_class& a, unsigned long count) {
      mpz_class power;
      mpz_pow_ui(power.get_mpz_t(), base.get_mpz_t(), count);
      return mpz_class(a * power);
    };
    // The first quotient limb is one too big and goes back; the next meets equal top limbs.
    const mpz_class after_add_back = limbs({123, 6, 5, high});
    const mpz_class after_add_back_d = limbs({7, 5, high});
    // The top limbs are equal but the second ones not: the quotient limb is B - 2.
    const mpz_class second_differs = limbs({5, ones, 0, high});
    const mpz_class second_differs_d = limbs({9, ones, high});
    const mpz_class top_over_ones = up(high, 9) + up(1, 9) - 1;  // 10 limbs
    const mpz_class long_d = up(top_over_ones, 100);             // 110 limbs
    const struct {
      mpz_class x;
      mpz_class d;
    } cases[] = {
        {after_add_back, after_add_back_d},
        {second_differs, second_differs_d},
        {up(limbs({1, 1, high}), 2) - 1, limbs({1, 1, high})},  // two such limbs in a row
        // Schoolbook: r̂ = the second limb + the top one, which overflows or does not, and then
        // the second divisor limb lowers the estimate or leaves it.
        {up(after_add_back, 8), up(after_add_back_d, 8)},
        {up(second_differs, 8), up(second_differs_d, 8)},
        {up(high, 10), up(high, 9) + up(high, 8)},
        {up(high, 10) + up(high, 9), up(high, 9) + up(ones, 8)},
        {up(top_over_ones, 3) - 1, top_over_ones},
        {up(ones, 12) - 1, up(1, 10) - 1},
        // Recursive halves, which quotients and divisors of 110 limbs reach: the top limbs of a
        // half's dividend equal the divisor's.
        {up(long_d + 1, 110) - 1, long_d + 1},
        {up(long_d + 1, 111) - 1, long_d + 1},
        // One limb, with and without a normalising shift.
        {up(high + 1, 3) - 1, high + 1},
        {up(mpz_class(3), 5) - 1, mpz_class(3)},
        {up(ones, 1) - 1, ones},
    };
    for (const auto& c : cases) {
      Number x = FromMpz(c.x);
      Number d = FromMpz(c.d);
      Number r = MakeNumber({});
      const std::string what =
          std::to_string(bits) + " bits: " + c.x.get_str(16) + " / " + c.d.get_str(16);
      Divide(*d, *r, *x);
      EXPECT_EQ(ToMpz(*x), c.x / c.d) << what;
      EXPECT_EQ(ToMpz(*r), c.x % c.d) << what;
    }
  }
  EXPECT_EQ(fake.output, "");
}

// Dividends of up to 8 limbs (32 words with 64-bit limbs) by divisors of up to 8 limbs, from limbs
// of the patterns that push a quotient estimate to its edges: top limbs of the remainder equal to
// the divisor's, an estimate one too big that takes the divisor back, and every normalising shift.
TEST_F(DivideTest, ShortDividendsOfEdgeLimbs) {
  constexpr Limb kOnes = ~Limb{0};
  constexpr Limb kHigh = Limb{1} << (kLimbBits - 1);
  const Limb edges[] = {0, 1, kOnes, kOnes - 1, kHigh, kHigh - 1};
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  auto limb = [&] { return next() % 3 == 0 ? static_cast<Limb>(next()) : edges[next() % 6]; };
  auto words_of = [](const mpz_class& a) {
    Words w((mpz_sizeinbase(a.get_mpz_t(), 2) + 15) / 16);
    mpz_export(w.data(), nullptr, -1, sizeof(std::uint16_t), 0, 0, a.get_mpz_t());
    while (!w.empty() && w.back() == 0) w.pop_back();
    return w;
  };
  for (int trial = 0; trial < 20000; ++trial) {
    mpz_class divisor = 0;
    const int dn = 2 + static_cast<int>(next() % 7);
    for (int i = 0; i < dn; ++i) divisor = divisor << kLimbBits | mpz_class(std::to_string(limb()));
    divisor >>= static_cast<unsigned>(next() % kLimbBits);
    if (divisor == 0) continue;
    mpz_class quotient = 0;
    for (int i = 0; i < 8; ++i)
      quotient = quotient << kLimbBits | mpz_class(std::to_string(limb()));
    mpz_class dividend = divisor * quotient;
    dividend += next() % 2 == 0 ? mpz_class(divisor - 1)
                                : mpz_class(mpz_class(std::to_string(next())) % divisor);
    dividend %= mpz_class(1) << (kLimbBits * 8);
    Number x = MakeNumber(words_of(dividend));
    Number d = MakeNumber(words_of(divisor));
    Number r = MakeNumber({});
    Divide(*d, *r, *x);
    const std::string what = dividend.get_str(16) + " / " + divisor.get_str(16);
    ASSERT_EQ(ToMpz(*x), dividend / divisor) << what;
    ASSERT_EQ(ToMpz(*r), dividend % divisor) << what;
    ASSERT_EQ(ToMpz(Work(5)), dividend / divisor) << what;
  }
}

// Long divisions, up to 1000 words by 500, whose quotients are all ones or whose divisors have a
// top word of 1, of all ones or of a lone top bit over all ones: there the estimated halves of a
// long quotient come out too big, by up to two, and are corrected by adding the divisor back.
TEST_F(DivideTest, LongQuotientsWhoseEstimatesNeedCorrecting) {
  auto power = [](int words) -> mpz_class { return mpz_class(1) << (16 * words); };
  const mpz_class ones500 = power(500) - 1;
  const mpz_class one_over_ones = power(499) + power(499) - 1;  // top word 1, all ones below
  const mpz_class ones_over_zeros = power(250) - power(249);    // top word all ones, zeros below
  const mpz_class top_bit = mpz_class(1) << (16 * 400 - 1);
  const mpz_class top_bit_over_ones = (top_bit << (16 * 100)) + power(499) - 1;
  mpz_class random_500("9f1c3a7d5e2b4c6f8091a2b3c4d5e6f7", 16);
  random_500 = random_500 * power(492) + 12345;  // 500 words
  const struct {
    mpz_class x;
    mpz_class d;
  } cases[] = {
      {ones500 * power(500) - 1, ones500},
      {power(1000) - 1, ones500},
      {one_over_ones * power(500) - 1, one_over_ones},
      {one_over_ones * (power(500) - 1) + one_over_ones - 1, one_over_ones},
      {power(1000) - 1, one_over_ones},
      {ones_over_zeros * power(750) - 1, ones_over_zeros},
      {power(1000) - 1, ones_over_zeros},
      {top_bit * power(600) - 1, top_bit},
      {power(1000) - 1, top_bit_over_ones},
      {top_bit_over_ones * power(499) - 1, top_bit_over_ones},
      {top_bit_over_ones * power(500) - 1, top_bit_over_ones},
      {random_500 * (power(499) - 3) + random_500 - 1, random_500},
      {-(random_500 * power(499) - 1), random_500},
  };
  for (const auto& c : cases) {
    Number x = FromMpz(c.x);
    Number d = FromMpz(c.d);
    Number r = MakeNumber({});
    const std::string what = std::to_string(x->Len) + " words by " + std::to_string(d->Len);
    Divide(*d, *r, *x);
    EXPECT_EQ(ToMpz(*x), c.x / c.d) << what;  // both truncate toward zero
    EXPECT_EQ(ToMpz(*r), c.x % c.d) << what;
    EXPECT_TRUE(x->Len == 0 || x->Words[x->Len - 1] != 0) << what;
    EXPECT_TRUE(r->Len == 0 || r->Words[r->Len - 1] != 0) << what;
  }
  EXPECT_EQ(fake.output, "");
}

TEST_F(DivideTest, ByZeroIsFatal) {
  for (const Words& zero : {Words{}, Words{0}, Words{0, 0, 0, 0, 0}}) {
    Number x = MakeNumber({7});
    Number d = MakeNumber(zero);
    Number r = MakeNumber({});
    EXPECT_FATAL(fake, Divide(*d, *r, *x), "divide by zero error");
  }
  Number zero_x = MakeNumber({});
  Number zero_d = MakeNumber({});
  Number r = MakeNumber({});
  EXPECT_FATAL(fake, Divide(*zero_d, *r, *zero_x), "divide by zero error");
}

TEST_F(DivideTest, OperandsTooLongAreFatal) {
  StartUnit(40);
  Number r = MakeNumber({}, 1, 100);
  Number d = MakeNumber(Words(41, 1), 1, 100);
  Number x = MakeNumber(Words(41, 1), 1, 100);
  Number small = MakeNumber({3});
  EXPECT_FATAL(fake, Divide(*d, *r, *small), "copy too big error");
  EXPECT_FATAL(fake, Divide(*small, *r, *x), "Clear too big error");

  Number short_r = MakeNumber({}, 1, 3);
  Number four = MakeNumber({1, 2, 3, 4}, 1, 40);
  EXPECT_FATAL(fake, Divide(*small, *short_r, *four), "Clear too big error");
}

}  // namespace
}  // namespace vln::test
