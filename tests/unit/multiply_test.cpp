#include <algorithm>
#include <string>

#include "support/unit_fixture.hpp"

namespace vln::testing {
namespace {

using MultiplyTest = UnitTest;
using Words = std::vector<std::uint16_t>;

constexpr const char* kTooBig = "multiply result - too big error\n";

struct Product {
  Words x;
  std::int16_t x_sign;
  Words y;
  std::int16_t y_sign;
  Words product;  // normalized
  std::int16_t sign;
};

TEST_F(MultiplyTest, ProductsHaveTheSignOfBothFactorsAndAreNormalized) {
  const Product cases[] = {
      {{65535}, 1, {65535}, 1, {1, 65534}, 1},
      // (2^32 - 1)^2 = 2^64 - 2^33 + 1: every column carries.
      {{65535, 65535}, 1, {65535, 65535}, 1, {1, 0, 65534, 65535}, 1},
      {{3}, -1, {5}, 1, {15}, -1},
      {{3}, 1, {5}, -1, {15}, -1},
      {{3}, -1, {5}, -1, {15}, 1},
      // A zero product carries the product of the signs, whatever the zero's length.
      {{}, 1, {5}, -1, {}, -1},
      {{5}, -1, {}, 1, {}, -1},
      {{0}, -1, {7}, -1, {}, 1},
      // Leading zero words take part in the length test only.
      {{7, 0, 0}, 1, {3, 0}, 1, {21}, 1},
      // Carries through a run of all-ones words, across 64-bit boundaries.
      {{65535, 65535, 65535, 65535, 65535}, 1, {2}, 1, {65534, 65535, 65535, 65535, 65535, 1}, 1},
      {{1, 0, 0, 0, 1}, 1, {0, 0, 0, 1}, 1, {0, 0, 0, 1, 0, 0, 0, 1}, 1},
  };
  for (const Product& c : cases) {
    Number x = MakeNumber(c.x, c.x_sign);
    Number y = MakeNumber(c.y, c.y_sign);
    Multiply(*y, *x);
    EXPECT_EQ(WordsOf(*x), c.product) << ToMpz(*MakeNumber(c.x, c.x_sign));
    EXPECT_EQ(x->Sign, c.sign) << ToMpz(*MakeNumber(c.x, c.x_sign));
    EXPECT_EQ(WordsOf(*y), c.y);
    EXPECT_EQ(y->Sign, c.y_sign);
  }
  EXPECT_EQ(fake.output, "");
}

TEST_F(MultiplyTest, SquaresItself) {
  Number x = MakeNumber({0, 1}, -1);
  Multiply(*x, *x);
  EXPECT_EQ(WordsOf(*x), (Words{0, 0, 1}));
  EXPECT_EQ(x->Sign, 1);

  Number big = FromMpz((mpz_class(1) << 7000) - 12345);
  Multiply(*big, *big);
  EXPECT_EQ(ToMpz(*big), ((mpz_class(1) << 7000) - 12345) * ((mpz_class(1) << 7000) - 12345));
}

TEST_F(MultiplyTest, LengthTestRefusesByLengthsAndLeavesBothUnchanged) {
  for (std::int16_t sign : {1, -1}) {
    Number x = MakeNumber({0, 0, 1}, sign, 3);  // 2^32
    Number y = MakeNumber({2});                 // the product would fit in 3 words, but 3 + 1 > 3
    Multiply(*y, *x);
    EXPECT_EQ(fake.output, kTooBig);
    EXPECT_EQ(WordsOf(*x), (Words{0, 0, 1}));
    EXPECT_EQ(x->Sign, sign);
    EXPECT_EQ(WordsOf(*y), (Words{2}));
    fake.output.clear();
  }

  // A zero of one word still counts one word.
  Number seven = MakeNumber({7}, 1, 1);
  MulInt(0, *seven);
  EXPECT_EQ(fake.output, kTooBig);
  EXPECT_EQ(WordsOf(*seven), (Words{7}));
  fake.output.clear();

  // Lengths that add up to the capacity exactly are accepted.
  Number x = MakeNumber({65535, 65535}, 1, 4);
  Number y = MakeNumber({65535, 65535});
  Multiply(*y, *x);
  EXPECT_EQ(fake.output, "");
  EXPECT_EQ(WordsOf(*x), (Words{1, 0, 65534, 65535}));
}

// Both accumulators are cleared over the whole working size at every call, refused or not.
TEST_F(MultiplyTest, ClearsBothAccumulatorsOverMaxWords) {
  StartUnit(40);
  for (bool refused : {false, true}) {
    std::fill_n(ProdAcc().Words, 40, kPoison);
    std::fill_n(CarryAcc().Words, 40, kPoison);
    Number x = MakeNumber({65535, 65535, 65535}, 1, refused ? 4 : 40);
    Number y = MakeNumber({65535, 65535});
    Multiply(*y, *x);
    EXPECT_EQ(fake.output, refused ? kTooBig : "");
    fake.output.clear();
    const int product_words = refused ? 0 : 5;
    for (int i = product_words; i < 40; ++i) {
      EXPECT_EQ(ProdAcc().Words[i], 0) << i;
      EXPECT_EQ(CarryAcc().Words[i], 0) << i;
    }
  }
}

// The accumulators hold MaxWords words: a longer product in a larger target is refused too.
TEST_F(MultiplyTest, RefusesProductsLongerThanTheWorkingSize) {
  StartUnit(40);
  Number x = MakeNumber(Words(30, 1), 1, 100);
  Number y = MakeNumber(Words(11, 1));
  Multiply(*y, *x);
  EXPECT_EQ(fake.output, kTooBig);
  EXPECT_EQ(x->Len, 30);
}

TEST_F(MultiplyTest, MulIntMultipliesBySixteenBitIntegers) {
  const struct {
    std::int16_t n;
    Words x;
    std::int16_t x_sign;
    Words product;
    std::int16_t sign;
  } cases[] = {
      {0, {7}, 1, {}, 1},
      {0, {7}, -1, {}, -1},
      {-32768, {1}, 1, {32768}, -1},
      {10, {7}, -1, {70}, -1},
      {-1, {65535, 65535}, -1, {65535, 65535}, 1},
      {32767, {65535, 65535, 65535, 65535}, 1, {32769, 65535, 65535, 65535, 32766}, 1},
  };
  for (const auto& c : cases) {
    Number x = MakeNumber(c.x, c.x_sign);
    MulInt(c.n, *x);
    EXPECT_EQ(WordsOf(*x), c.product) << c.n;
    EXPECT_EQ(x->Sign, c.sign) << c.n;
  }
  EXPECT_EQ(fake.output, "");
}

TEST_F(MultiplyTest, PowerMultipliesByTheBaseNMinusOneTimes) {
  const struct {
    std::int16_t n;
    Words x;
    std::int16_t x_sign;
    mpz_class power;
  } cases[] = {
      {4, {10}, 1, 10000},
      {3, {2}, -1, -8},
      {4, {2}, -1, 16},
      {2, {}, -1, 0},
      {17, {0, 0, 0, 1}, 1, mpz_class(1) << (48 * 17)},
      {100,
       {3},
       -1,
       [] {
         mpz_class p;
         mpz_ui_pow_ui(p.get_mpz_t(), 3, 100);
         return p;
       }()},
  };
  for (const auto& c : cases) {
    Number x = MakeNumber(c.x, c.x_sign);
    Power(c.n, *x);
    EXPECT_EQ(ToMpz(*x), c.power) << c.n;
    EXPECT_TRUE(x->Len == 0 || x->Words[x->Len - 1] != 0);
  }
  EXPECT_EQ(fake.output, "");
}

TEST_F(MultiplyTest, PowerBelowTwoLeavesTheNumberAsItIs) {
  for (std::int16_t n : {1, 0, -1, -32768}) {
    Number x = MakeNumber({5, 0}, -1);
    Power(n, *x);
    EXPECT_EQ(x->Len, 2) << n;
    EXPECT_EQ(ToMpz(*x), -5) << n;
  }
  EXPECT_EQ(fake.output, "");
}

TEST_F(MultiplyTest, PowerWarnsOncePerRefusedMultiplication) {
  Number x = MakeNumber({0, 1}, 1, 5);  // 65536
  Power(10, *x);
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += kTooBig;
  EXPECT_EQ(fake.output, seven);
  EXPECT_EQ(WordsOf(*x), (Words{0, 0, 0, 1}));  // 2^48, the highest power that fitted
}

TEST_F(MultiplyTest, PowerOfANumberLongerThanMaxWordsIsFatal) {
  StartUnit(40);
  Number x = MakeNumber(Words(41, 1), 1, 100);
  EXPECT_FATAL(fake, Power(2, *x), "copy too big error");
}

}  // namespace
}  // namespace vln::testing
