#include <algorithm>
#include <string>

#include "support/expected.hpp"
#include "support/random_numbers.hpp"
#include "support/unit_fixture.hpp"

namespace vln::test {
namespace {

using MultiplyTest = UnitFixture;
using Words = std::vector<std::uint16_t>;

constexpr const char* kTooBig = "multiply result - too big error\n";

// The warning line, count times.
std::string TooBig(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += kTooBig;
  return lines;
}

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

// ProdAcc is the product and zeros over the whole working size; a refused product leaves both
// accumulators zero, and one that fits leaves CarryAcc zero too.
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
    for (int i = product_words; i < 40; ++i) EXPECT_EQ(ProdAcc().Words[i], 0) << i;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(CarryAcc().Words[i], 0) << i;
  }
}

// A stray word anywhere above the product, in a long working size, is cleared.
TEST_F(MultiplyTest, ClearsStrayWordsAboveTheProduct) {
  StartUnit(kMaxCapacity);
  for (int stray : {2, 3, 63, 64, 65, 500, kMaxCapacity - 1}) {
    for (bool small : {true, false}) {
      ProdAcc().Words[stray] = 7;
      Number x = MakeNumber(Words(small ? 1 : 40, 3));
      Number y = MakeNumber({5});
      Multiply(*y, *x);
      const int product_words = small ? 2 : 41;
      for (int i = std::min(stray, product_words); i < kMaxCapacity; ++i) {
        EXPECT_EQ(ProdAcc().Words[i], i < product_words ? x->Words[i] : 0) << stray << " " << i;
      }
    }
  }
}

// Short products of every length in targets whose capacity ends at the product or just above
// it, in working sizes below and above the product's whole limbs: the product, the target's
// words above it and both accumulators, stray words in them included.
TEST_F(MultiplyTest, ShortProductsKeepTheWordsAboveAndClearTheAccumulators) {
  for (int max_words : {5, 9, 17, 31, 32, 33, 47, kMaxCapacity}) {
    StartUnit(static_cast<std::int16_t>(max_words));
    for (int xn = 0; xn <= 16; ++xn) {
      for (int yn = 0; yn <= 16 && xn + yn <= max_words; ++yn) {
        for (int slack : {0, 1, 3, 4}) {
          const int capacity = std::min(xn + yn + slack, max_words);
          Words xw(static_cast<std::size_t>(xn)), yw(static_cast<std::size_t>(yn));
          for (int i = 0; i < xn; ++i) xw[i] = static_cast<std::uint16_t>(0xFFFF - 7 * i);
          for (int i = 0; i < yn; ++i) yw[i] = static_cast<std::uint16_t>(0xFFF1 - 5 * i);
          Number x = MakeNumber(xw, -1, static_cast<std::int16_t>(capacity));
          Number y = MakeNumber(yw, 1, static_cast<std::int16_t>(yn + slack));
          const mpz_class expected = ToMpz(*x) * ToMpz(*y);
          const int m = xn + yn;
          for (int i = 0; i < max_words; ++i) {
            ProdAcc().Words[i] = i % 3 == 0 ? static_cast<std::uint16_t>(i + 1) : 0;
            CarryAcc().Words[i] = i % 5 == 1 ? kPoison : 0;
          }
          Multiply(*y, *x);
          ASSERT_EQ(fake.output, "");
          EXPECT_EQ(ToMpz(*x), expected) << max_words << " " << xn << " " << yn;
          EXPECT_EQ(x->Sign, -1);
          for (int i = m; i < kMaxCapacity; ++i) ASSERT_EQ(x->Words[i], kPoison) << i;
          for (int i = 0; i < m; ++i) ASSERT_EQ(ProdAcc().Words[i], x->Words[i]) << i;
          for (int i = m; i < max_words; ++i) ASSERT_EQ(ProdAcc().Words[i], 0) << i;
          for (int i = 0; i < max_words; ++i) ASSERT_EQ(CarryAcc().Words[i], 0) << i;
        }
      }
    }
  }
}

// A single stray word at each position of either accumulator, around the loads' alignment.
TEST_F(MultiplyTest, ClearsAStrayWordAtEveryPosition) {
  StartUnit(200);
  for (int stray = 0; stray < 200; ++stray) {
    for (bool carry : {false, true}) {
      Number x = MakeNumber({1, 2, 3, 4, 5, 6, 7});
      Number y = MakeNumber({9, 8, 7});
      (carry ? CarryAcc() : ProdAcc()).Words[stray] = 1;
      Multiply(*y, *x);
      for (int i = 10; i < 200; ++i) ASSERT_EQ(ProdAcc().Words[i], 0) << stray << " " << i;
      for (int i = 0; i < 200; ++i) ASSERT_EQ(CarryAcc().Words[i], 0) << stray << " " << i;
    }
  }
}

// A product by one word of numbers too long for the stack, by Multiply with y of Len 1 or with
// zero words on top, and by MulInt (y empty): ProdAcc takes every word of it, word 0 included,
// over a stale word left there by the product before (the unit's own record of ProdAcc) or by a
// caller.
TEST_F(MultiplyTest, OneWordProductsOnTheLongPathStoreEveryWordOfProdAcc) {
  StartUnit(500);
  std::mt19937_64 random = DifferentialRandom();
  for (bool caller_wrote : {false, true}) {
    for (const Words& yw :
         {Words{7}, Words{65535}, Words{3, 0}, Words{40000, 0, 0}, Words(40, 0), Words{}}) {
      for (std::uint16_t low : {0, 1, 65535}) {
        Words xw = RandomWords(random, 130);
        xw[0] = low;
        xw[129] = 1 + xw[129] % 65535;
        Number stale = MakeNumber(Words(130, 65535), 1, 500);
        Multiply(*MakeNumber({65535}), *stale);  // word 0 of this product is 1
        if (caller_wrote) ProdAcc().Words[0] = 0xBEEF;
        Number x = MakeNumber(xw, -1, 500);
        Number y = MakeNumber(yw.empty() ? Words{12345} : yw);
        if (yw.size() == 40) y->Words[0] = 9;
        const mpz_class expected = ToMpz(*x) * ToMpz(*y);
        if (yw.empty()) {
          MulInt(12345, *x);
        } else {
          Multiply(*y, *x);
        }
        const std::string what = (yw.empty() ? "MulInt " : "Multiply, y ") + ToMpz(*y).get_str() +
                                 " of Len " + std::to_string(y->Len) + ", x's word 0 " +
                                 std::to_string(low) + (caller_wrote ? ", ProdAcc written" : "");
        EXPECT_EQ(ToMpz(*x), expected) << what;
        const int m = 130 + y->Len;
        for (int i = 0; i < 500; ++i)
          ASSERT_EQ(ProdAcc().Words[i], i < m ? x->Words[i] : 0) << what << ", word " << i;
      }
    }
  }
}

// Products whose top limb reaches past the target's capacity: the product's last words go in
// one by one, up to the capacity and no further (the words above it keep the poison). 2^256 times
// 2^240 in capacity 33, full products of 17 to 19 words by 16 in capacities 33 to 35, and squares
// of 17 and 33 words in capacities 34 and 66.
TEST_F(MultiplyTest, ProductsEndingInsideATopLimbStopAtTheCapacity) {
  StartUnit(100);
  std::mt19937_64 random = DifferentialRandom();
  struct Case {
    Words x, y;  // y empty: x squared
  };
  Words x256(17, 0), y240(16, 0);
  x256[16] = 1;
  y240[15] = 1;
  std::vector<Case> cases = {{x256, y240}, {y240, x256}, {Words(17, 65535), {}}};
  for (int xn : {17, 18, 19}) cases.push_back({RandomWords(random, xn), Words(16, 65535)});
  cases.push_back({RandomWords(random, 33), {}});
  for (const Case& c : cases) {
    const bool square = c.y.empty();
    const int m = static_cast<int>(c.x.size() + (square ? c.x.size() : c.y.size()));
    Number x = MakeNumber(c.x, 1, static_cast<std::int16_t>(m));
    Number y = MakeNumber(c.y);
    const mpz_class expected = square ? ToMpz(*x) * ToMpz(*x) : ToMpz(*x) * ToMpz(*y);
    Multiply(square ? *x : *y, *x);
    const std::string what = std::to_string(c.x.size()) + " by " +
                             std::to_string(square ? c.x.size() : c.y.size()) + " words";
    EXPECT_EQ(fake.output, "") << what;
    EXPECT_EQ(ToMpz(*x), expected) << what;
    EXPECT_EQ(x->Len, WordLength(expected)) << what;
    for (int i = m; i < kMaxCapacity; ++i) ASSERT_EQ(x->Words[i], kPoison) << what << " " << i;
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

// MulInt on a number the unit itself uses, Work(4) and the accumulators among them, leaves every
// one of them as SetInt on Work(4) and Multiply by it would.
TEST_F(MultiplyTest, MulIntOnTheUnitsOwnNumbersActsAsSetIntAndMultiply) {
  const std::vector<std::pair<const char*, Vln& (*)()>> targets = {
      {"Work(1)", []() -> Vln& { return Work(1); }},
      {"Work(4)", []() -> Vln& { return Work(4); }},
      {"ProdAcc", []() -> Vln& { return ProdAcc(); }},
      {"CarryAcc", []() -> Vln& { return CarryAcc(); }},
      {"RemWork", []() -> Vln& { return RemWork(); }},
  };
  const std::vector<Vln& (*)()> all = {
      []() -> Vln& { return Work(1); },    []() -> Vln& { return Work(2); },
      []() -> Vln& { return Work(3); },    []() -> Vln& { return Work(4); },
      []() -> Vln& { return Work(5); },    []() -> Vln& { return ProdAcc(); },
      []() -> Vln& { return CarryAcc(); }, []() -> Vln& { return RemWork(); },
      []() -> Vln& { return DivWork(); }};
  constexpr int kWorking = 60;
  // Every number's words over its capacity, then its Len and Sign.
  const auto snapshot = [&] {
    std::vector<int> state;
    for (auto number : all) {
      const Vln& v = number();
      state.insert(state.end(), v.Words, v.Words + v.MaxLen);
      state.push_back(v.Len);
      state.push_back(v.Sign);
    }
    return state;
  };
  auto random = DifferentialRandom();
  for (const auto& [name, target] : targets) {
    for (int len : {1, 3, 4, 5, 13, 40, 59, 60}) {
      const auto n = static_cast<std::int16_t>(random());
      const Words words = RandomWords(random, len);
      const auto sign = static_cast<std::int16_t>(random() % 2 ? 1 : -1);
      std::vector<int> after[2];
      std::string output[2];
      for (int way = 0; way < 2; ++way) {
        StartUnit(kWorking);
        for (std::size_t i = 0; i < all.size(); ++i) {
          Vln& v = all[i]();
          for (int k = 0; k < v.MaxLen; ++k) v.Words[k] = static_cast<std::uint16_t>(i * 977 + k);
        }
        SetWords(static_cast<std::int16_t>(len), sign, words.data(), target());
        if (way == 0) {
          MulInt(n, target());
        } else {
          SetInt(n, Work(4));
          Multiply(Work(4), target());
        }
        after[way] = snapshot();
        output[way] = fake.output;
      }
      EXPECT_EQ(after[0], after[1]) << name << ", " << len << " words times " << n;
      EXPECT_EQ(output[0], output[1]) << name << ", " << len << " words times " << n;
    }
  }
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
  EXPECT_EQ(fake.output, TooBig(7));
  EXPECT_EQ(WordsOf(*x), (Words{0, 0, 0, 1}));  // 2^48, the highest power that fitted
}

// Each multiplication of Power is tested on the lengths: the first on the base's own length,
// zero words on top included, the later ones on the normalized power. Once one is refused, so
// is every later one.
TEST_F(MultiplyTest, PowerStopsAtTheFirstRefusedMultiplication) {
  const struct {
    Words x;
    std::int16_t x_sign;
    std::int16_t capacity;
    std::int16_t n;
    mpz_class power;
    std::int16_t len;
    std::int16_t sign;
    int warnings;
  } cases[] = {
      {{1}, -1, 2, 32767, 1, 1, -1, 0},
      {{1}, -1, 2, 32766, 1, 1, 1, 0},
      {{1}, -1, 1, 32767, 1, 1, -1, 32766},  // 1 + 1 > 1 from the first on
      // A zero of one word makes a zero of no words, and the sign goes on alternating.
      {{0}, -1, 2, 3, 0, 0, -1, 0},
      {{0}, -1, 2, 4, 0, 0, 1, 0},
      {{}, -1, 0, 5, 0, 0, -1, 0},
      {{0, 0}, 1, 3, 3, 0, 2, 1, 2},
      // 2 with two zero words on top: the first test counts 3 + 3 words, later ones 1 + 3 and
      // up, until 2^48 has four words.
      {{2, 0, 0}, 1, 6, 10, 1024, 1, 1, 0},
      {{2, 0, 0}, -1, 5, 10, 2, 3, -1, 9},
      {{2, 0, 0}, -1, 6, 60, mpz_class(1) << 48, 4, 1, 12},
      {{0, 1}, -1, 5, 3, mpz_class(1) << 48, 4, -1, 0},
      // At the edge of the largest capacity: (2^65 - 1)^245 has 996 words, and 996 + 5 > 1000
      // refuses only the last of the 245 multiplications.
      {{65535, 65535, 65535, 65535, 1},
       1,
       1000,
       246,
       [] {
         mpz_class p;
         mpz_pow_ui(p.get_mpz_t(), mpz_class((mpz_class(1) << 65) - 1).get_mpz_t(), 245);
         return p;
       }(),
       996,
       1,
       1},
  };
  for (const auto& c : cases) {
    Number x = MakeNumber(c.x, c.x_sign, c.capacity);
    fake.output.clear();
    Power(c.n, *x);
    const std::string what = std::to_string(c.x.size()) + " words to " + std::to_string(c.n);
    EXPECT_EQ(ToMpz(*x), c.sign * c.power) << what;
    EXPECT_EQ(x->Len, c.len) << what;
    EXPECT_EQ(x->Sign, c.sign) << what;
    EXPECT_EQ(fake.output, TooBig(c.warnings)) << what;
  }
}

// The working size bounds the products as well: 65536^j in a number of capacity 100 stops at
// 39 words when MaxWords is 40.
TEST_F(MultiplyTest, PowerStopsAtTheWorkingSize) {
  StartUnit(40);
  Number x = MakeNumber({0, 1}, 1, 100);
  Power(50, *x);
  EXPECT_EQ(ToMpz(*x), mpz_class(1) << (16 * 38));
  EXPECT_EQ(fake.output, TooBig(12));
}

TEST_F(MultiplyTest, PowerOfANumberLongerThanMaxWordsIsFatal) {
  StartUnit(40);
  Number x = MakeNumber(Words(41, 1), 1, 100);
  EXPECT_FATAL(fake, Power(2, *x), "copy too big error");
}

}  // namespace
}  // namespace vln::test
