#include <string>
#include <utility>

#include "support/unit_fixture.hpp"

namespace vln::test {
namespace {

using AddSubTest = UnitFixture;
using Words = std::vector<std::uint16_t>;

// count words of `low`, then the words `high`: runs of 0xFFFF or 0 for carries and borrows.
Words Repeat(int count, std::uint16_t low, Words high = {}) {
  Words words(static_cast<std::size_t>(count), low);
  words.insert(words.end(), high.begin(), high.end());
  return words;
}

// x := x + y or x := x - y, and the number x must be afterwards.
struct SignedCase {
  const char* name;
  bool subtract;
  Words x;
  std::int16_t x_sign;
  Words y;
  std::int16_t y_sign;
  Words expected;
  std::int16_t len;
  std::int16_t sign;
};

TEST_F(AddSubTest, AddAndSubGiveValueSignAndLen) {
  const SignedCase cases[] = {
      {"carry into a new word", false, {65535}, 1, {1}, 1, {0, 1}, 2, 1},
      {"equal signs leave the sum un-normalized", false, {5, 0}, 1, {1}, 1, {6, 0}, 2, 1},
      {"shorter operand's top zeros count", false, {5}, -1, {1, 0, 0}, -1, {6, 0, 0}, 3, -1},
      {"carry ripples through the longer", false, {1}, 1, {65535, 65535}, 1, {0, 0, 1}, 3, 1},
      {"sign flips when |x| < |y|", false, {5}, 1, {0, 2}, -1, {65531, 1}, 2, -1},
      {"zero target takes y's sign", false, {}, -1, {7}, 1, {7}, 1, 1},
      // The complement left by the word difference is [2, 0]: its zero top word is not lost.
      {"complement with a zero top word", true, {1}, 1, {65535, 65535}, 1, {65534, 65535}, 2, -1},
      {"x - y < 0, y un-normalized", true, {3}, -1, {1, 0, 1, 0}, -1, {65534, 65535}, 2, 1},
      {"zero keeps the target's sign", false, {5}, -1, {5}, 1, {}, 0, -1},
      {"zero keeps the target's sign, +", false, {5}, 1, {5}, -1, {}, 0, 1},
      {"difference shrinks to one word", false, {1, 0, 1}, 1, {2, 0, 1}, -1, {1}, 1, -1},
      {"borrow across words", false, {0, 0, 1}, -1, {1}, 1, {65535, 65535}, 2, -1},
      {"signs differ: Sub adds magnitudes", true, {65535, 0}, 1, {1}, -1, {0, 1}, 2, 1},
      {"y a zero of Len 0", true, {4, 0, 9}, -1, {}, 1, {4, 0, 9}, 3, -1},
      {"equal signs, y a zero of Len 0", false, {4, 0, 0}, 1, {}, 1, {4, 0, 0}, 3, 1},
      {"subtract one-word zero", true, {4, 0}, 1, {0}, 1, {4}, 1, 1},
      // Runs of all-ones words whose carry or borrow crosses from word 3 to 4 and from 7 to 8.
      {"carry out of word 3", false, Repeat(4, 65535, {5}), 1, {1}, 1, Repeat(4, 0, {6}), 5, 1},
      {"carry out of word 7", false, Repeat(8, 65535), -1, {1}, -1, Repeat(8, 0, {1}), 9, -1},
      {"carry on past the fifth word", false, Repeat(5, 65535, {1}), 1,
       Repeat(1, 1, {0, 0, 0, 65535}), 1, Repeat(4, 0, {65535, 2}), 6, 1},
      {"sum of two ones runs", false, Repeat(8, 65535), 1, Repeat(8, 65535), 1,
       Repeat(1, 65534, Repeat(7, 65535, {1})), 9, 1},
      {"borrow into the fifth word", true, Repeat(4, 0, {1}), 1, {1}, 1, Repeat(4, 65535), 4, 1},
      {"borrow into the ninth word", false, Repeat(8, 0, {1}), -1, {1}, 1, Repeat(8, 65535), 8, -1},
      {"borrow through a zero run", true, Repeat(8, 0, {3}), 1, Repeat(5, 65535), 1,
       Repeat(1, 1, Repeat(4, 0, {65535, 65535, 65535, 2})), 9, 1},
      {"complement over five words", true, {1}, 1, Repeat(4, 0, {1}), 1, Repeat(4, 65535), 4, -1},
      {"complement over nine words", false, {1}, -1, Repeat(8, 0, {1}), 1, Repeat(8, 65535), 8, 1},
  };
  for (const SignedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Number x = MakeNumber(c.x, c.x_sign, 16);
    Number y = MakeNumber(c.y, c.y_sign, 16);
    const mpz_class y_value = ToMpz(*y);
    if (c.subtract) {
      Sub(*y, *x);
    } else {
      Add(*y, *x);
    }
    EXPECT_EQ(WordsOf(*x), c.expected);
    EXPECT_EQ(x->Len, c.len);
    EXPECT_EQ(x->Sign, c.sign);
    EXPECT_EQ(ToMpz(*y), y_value);
    EXPECT_EQ(y->Sign, c.y_sign);
  }
  EXPECT_EQ(fake.output, "");
}

TEST_F(AddSubTest, OperandMayBeTheTarget) {
  Number x = MakeNumber({0x8000, 3}, -1);
  Add(*x, *x);
  EXPECT_EQ(WordsOf(*x), (Words{0, 7}));
  EXPECT_EQ(x->Sign, -1);
  Add(*x, *x);
  Add(*x, *x);
  EXPECT_EQ(WordsOf(*x), (Words{0, 28}));

  Number full = MakeNumber({1, 0x8000}, 1, 2);
  EXPECT_FATAL(fake, Add(*full, *full), "Add Abs too big error");

  for (std::int16_t sign : {1, -1}) {
    Number z = MakeNumber({3, 4, 0}, sign);
    Sub(*z, *z);
    EXPECT_EQ(z->Len, 0);
    EXPECT_EQ(z->Sign, sign);
  }
}

// Long sums and differences run as two carry chains, the low chain's carry passed on into the
// words above it afterwards: carries and borrows that run from the lowest word through every
// word, or stop just above the low chain, at lengths around the point where two chains start.
TEST_F(AddSubTest, CarriesAndBorrowsRunThroughLongOperands) {
  for (int n : {60, 64, 377, 380, 383, 384, 385, 387, 388, 391, 392, 397, 448, 451, 998, 999}) {
    SCOPED_TRACE("length " + std::to_string(n));
    const Words ones = Repeat(n, 65535);
    const Words one = Repeat(1, 1, Repeat(n - 1, 0));  // 1, of Len n
    const Words power = Repeat(n, 0, {1});             // 2^(16·n)
    const Words half = Repeat(n / 2, 65535, Repeat(n - n / 2, 0, {1}));
    const std::pair<Words, Words> cases[] = {{ones, one},  {one, ones},  {ones, ones},
                                             {half, ones}, {power, one}, {power, ones},
                                             {half, one}};
    for (const auto& [x_words, y_words] : cases) {
      for (bool subtract : {false, true}) {
        Number x = MakeNumber(x_words);
        Number y = MakeNumber(y_words);
        const mpz_class a = ToMpz(*x);
        const mpz_class b = ToMpz(*y);
        subtract ? Sub(*y, *x) : Add(*y, *x);
        EXPECT_EQ(ToMpz(*x), subtract ? mpz_class(a - b) : mpz_class(a + b)) << subtract;
        EXPECT_EQ(x->Sign, subtract && a < b ? -1 : 1);
      }
    }
  }
  EXPECT_EQ(fake.output, "");
}

// Add and Sub zero y's stored words above its Len up to the longer length, and leave y
// normalized when they subtract magnitudes.
TEST_F(AddSubTest, OtherOperandIsZeroedAboveItsLen) {
  Number y = MakeNumber({}, 1, 4);
  Number x = MakeNumber({1, 2, 3}, 1);
  Add(*y, *x);
  EXPECT_EQ(WordsOf(*x), (Words{1, 2, 3}));
  EXPECT_EQ(y->Len, 0);
  EXPECT_EQ((Words{y->Words[0], y->Words[1], y->Words[2], y->Words[3]}), (Words{0, 0, 0, kPoison}));

  // Never beyond y's capacity.
  Number small = MakeNumber({7}, -1, 2);
  Number longer = MakeNumber({1, 2, 3, 4}, -1);
  Sub(*small, *longer);
  EXPECT_EQ(WordsOf(*longer), (Words{65530, 1, 3, 4}));
  EXPECT_EQ(small->Words[1], 0);
  EXPECT_EQ(small->Words[2], kPoison);

  Number five = MakeNumber({5, 0}, 1);
  Number nine = MakeNumber({9}, 1);
  Sub(*five, *nine);
  EXPECT_EQ(WordsOf(*nine), (Words{4}));
  EXPECT_EQ(five->Len, 1);
  EXPECT_EQ(five->Words[1], 0);
  EXPECT_EQ(five->Words[2], kPoison);
}

TEST_F(AddSubTest, SumBeyondTheCapacityIsFatal) {
  struct Case {
    const char* name;
    bool subtract;
    Words x;
    std::int16_t x_sign;
    Words y;
    std::int16_t y_sign;
    const char* message;
  } cases[] = {
      {"final carry out of a full target",
       false,
       {65535, 65535},
       1,
       {1},
       1,
       "Add Abs too big error"},
      {"Sub with differing signs", true, {65535, 65535}, 1, {1}, -1, "Add Abs too big error"},
      {"y longer than x's capacity", false, {1}, -1, {0, 0, 1}, -1, "Add Abs too big error"},
      {"|x| < |y|, y longer than x's capacity",
       true,
       {1},
       1,
       {0, 0, 1},
       1,
       "Sub Abs too big error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Number x = MakeNumber(c.x, c.x_sign, 2);
    Number y = MakeNumber(c.y, c.y_sign);
    EXPECT_FATAL(fake, c.subtract ? Sub(*y, *x) : Add(*y, *x), c.message);
    EXPECT_EQ(x->Words[2], kPoison);
  }
  // A longer y of value below x's capacity is normalized first and fits.
  Number x = MakeNumber({1}, 1, 2);
  Number y = MakeNumber({5, 0, 0}, 1);
  Sub(*y, *x);
  EXPECT_EQ(WordsOf(*x), (Words{4}));
  EXPECT_EQ(x->Sign, -1);
}

TEST_F(AddSubTest, SubIntSubtractsASmallInteger) {
  struct Case {
    Words x;
    std::int16_t x_sign;
    std::int16_t n;
    Words expected;
    std::int16_t sign;
  } cases[] = {
      {{}, 1, 1, {1}, -1},        {{}, -1, 0, {0}, -1},          {{7, 0}, 1, 0, {7}, 1},
      {{0, 1}, 1, 1, {65535}, 1}, {{5}, -1, -32768, {32763}, 1}, {{65535}, 1, -1, {0, 1}, 1},
      {{3}, 1, 3, {}, 1},
  };
  for (const Case& c : cases) {
    Number x = MakeNumber(c.x, c.x_sign);
    SubInt(c.n, *x);
    EXPECT_EQ(WordsOf(*x), c.expected) << c.n;
    EXPECT_EQ(x->Sign, c.sign) << c.n;
  }
}

TEST_F(AddSubTest, ComplementNegatesTheLowWords) {
  struct Case {
    Words words;
    std::int16_t count;
    Words expected;
  } cases[] = {
      {{5, 0, 0}, 3, {65531, 65535, 65535}}, {{0, 1}, 2, {0, 65535}}, {{0, 0}, 2, {0, 0}},
      {{1, 2, 3}, 2, {65535, 65533, 3}},     {{1, 2}, 0, {1, 2}},     {{1, 2}, -1, {1, 2}},
  };
  for (const Case& c : cases) {
    Number x = MakeNumber(c.words, -1, 3);
    Complement(c.count, *x);
    EXPECT_EQ(WordsOf(*x), c.expected) << c.count;
    EXPECT_EQ(x->Sign, -1);
  }
  // Words above Len are processed too, and Len stays.
  Number x = MakeNumber({0, 1, 2}, 1, 3);
  x->Len = 1;
  Complement(3, *x);
  EXPECT_EQ(x->Len, 1);
  EXPECT_EQ((Words{x->Words[0], x->Words[1], x->Words[2]}), (Words{0, 65535, 65533}));
}

TEST_F(AddSubTest, AddWordsAddsArraysAndStoresTheLength) {
  struct Case {
    Words a;
    Words b;
    Words expected;
  } cases[] = {
      {{1, 0}, {65535, 65535}, {0, 0, 1}},
      {{}, {4, 5}, {4, 5}},
      {{1, 2, 3}, {}, {1, 2, 3}},
      {{65535, 65535, 65535}, {1}, {0, 0, 0, 1}},
      {{0, 0}, {3}, {3, 0}},
      // Carries across the fourth and the eighth word.
      {{1}, Repeat(4, 65535, {7}), Repeat(4, 0, {8})},
      {Repeat(8, 65535), {1}, Repeat(8, 0, {1})},
      {Repeat(1, 1, Repeat(3, 0, Repeat(4, 65535))), Repeat(4, 65535, Repeat(4, 0, {2})),
       Repeat(8, 0, {3})},
  };
  for (const Case& c : cases) {
    Words b = c.b;
    b.resize(12, kPoison);
    std::int16_t nb = static_cast<std::int16_t>(c.b.size());
    AddWords(c.a.data(), b.data(), static_cast<std::int16_t>(c.a.size()), nb);
    ASSERT_EQ(nb, static_cast<std::int16_t>(c.expected.size()));
    EXPECT_EQ(Words(b.begin(), b.begin() + nb), c.expected);
    EXPECT_EQ(b[static_cast<std::size_t>(nb)], kPoison);
  }
}

// The word loops go singly up to an 8-byte boundary of the sum, then by 64-bit chunks: arrays at
// every word offset, long enough for several chunks (and for two carry chains), with carries
// that cross each boundary.
TEST_F(AddSubTest, AddWordsAtEveryAlignment) {
  for (const int n : {75, 400}) {
    Words ripple(n, 65535), one(n, 0), mixed(n);
    one[0] = 1;
    std::uint32_t seed = 12345;
    for (auto& w : mixed) w = static_cast<std::uint16_t>((seed = seed * 1103515245 + 12345) >> 16);
    const std::pair<Words, Words> sums[] = {{ripple, one}, {one, ripple}, {mixed, ripple}};
    for (const auto& [a_words, b_words] : sums) {
      const mpz_class expected = ToMpz(*MakeNumber(a_words)) + ToMpz(*MakeNumber(b_words));
      for (int a_at = 0; a_at < 4; ++a_at) {
        for (int b_at = 0; b_at < 4; ++b_at) {
          SCOPED_TRACE(std::to_string(n) + " words at offsets " + std::to_string(a_at) + ", " +
                       std::to_string(b_at));
          Words a(4 + n, kPoison), b(4 + n + 1, kPoison);
          std::copy(a_words.begin(), a_words.end(), a.begin() + a_at);
          std::copy(b_words.begin(), b_words.end(), b.begin() + b_at);
          std::int16_t nb = n;
          AddWords(a.data() + a_at, b.data() + b_at, n, nb);
          mpz_class sum;
          mpz_import(sum.get_mpz_t(), static_cast<std::size_t>(nb), -1, 2, 0, 0, b.data() + b_at);
          EXPECT_TRUE(sum == expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vln::test
