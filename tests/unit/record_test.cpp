/*
 * Checks the basic operations on multi-word numbers: normalizing, measuring, copying, loading,
 * clearing and comparing. The tests build a number from a word list or a GMP value, run an
 * operation, then read Len, Sign and Words directly, or convert back to GMP where only the value
 * counts. Words run from least to most significant in base 65536, so a leading zero word stands
 * last in a list. Much rests on which operations shorten Len past such zeros and which leave them
 * in place.
 */
#include <limits>

#include "support/random_numbers.hpp"
#include "support/unit_fixture.hpp"

namespace vln::test {
namespace {

using RecordTest = UnitFixture;
using Words = std::vector<std::uint16_t>;

TEST_F(RecordTest, NormalizeDropsLeadingZeroWordsOnly) {
  struct Case {
    Words words;
    std::int16_t sign;
    std::int16_t len;
  } cases[] = {{{7, 0, 0}, 1, 1}, {{0, 0}, -1, 0}, {{}, 1, 0}, {{0, 5}, 1, 2}};
  for (const Case& c : cases) {
    Number x = MakeNumber(c.words, c.sign);
    Normalize(*x);
    // Only Len may change: {0, 0} with sign -1 becomes length 0 and still carries -1.
    EXPECT_EQ(x->Len, c.len);
    EXPECT_EQ(x->Sign, c.sign);
    // With an empty list the first word must still hold kPoison, which shows that nothing was
    // written there.
    EXPECT_EQ(x->Words[0], c.words.empty() ? kPoison : c.words[0]);
  }
}

TEST_F(RecordTest, BitLengthCountsSignificantBitsAndNormalizes) {
  struct Case {
    Words words;
    std::int16_t bits;
  } cases[] = {{{1}, 1},       {{32768}, 16}, {{65535}, 16}, {{0, 1}, 17},
               {{5, 0, 0}, 3}, {{}, 0},       {{0, 0}, 0}};
  for (const Case& c : cases) {
    Number x = MakeNumber(c.words);
    // The top word sets the count: {0, 1} is 65536, so 16 bits below plus 1 gives 17, while {5, 0,
    // 0} counts only the 3 bits of 5.
    EXPECT_EQ(BitLength(*x), c.bits);
    EXPECT_TRUE(x->Len == 0 || x->Words[x->Len - 1] != 0);
  }
  Number big = FromMpz(mpz_class(1) << 15999);
  EXPECT_EQ(BitLength(*big), 16000);
}

TEST_F(RecordTest, CopyKeepsLengthAndTargetWordsAbove) {
  Number y = MakeNumber({1, 2, 0}, -1);
  // The third argument is the capacity, here exactly the three words to be copied; the words above
  // it let the test see a write that goes too far.
  Number x = MakeNumber({9, 9, 9, 9, 9}, 1, 3);
  Copy(*y, *x);
  EXPECT_EQ(x->Len, 3);
  EXPECT_EQ(x->Sign, -1);
  EXPECT_EQ(WordsOf(*x), (Words{1, 2, 0}));
  EXPECT_EQ(x->Words[3], 9);  // beyond the copied length, nothing changed

  Number zero = MakeNumber({}, -1);
  // Copying a zero takes over its length and sign but no words, so the 1 from the previous copy
  // remains.
  Copy(*zero, *x);
  EXPECT_EQ(x->Len, 0);
  EXPECT_EQ(x->Sign, -1);
  EXPECT_EQ(x->Words[0], 1);

  Copy(*y, *y);
  EXPECT_EQ(WordsOf(*y), (Words{1, 2, 0}));
}

TEST_F(RecordTest, CopyIntoTooSmallTargetIsFatalAndChangesNothing) {
  Number y = MakeNumber({1, 2, 3});
  Number x = MakeNumber({4}, -1, 2);
  EXPECT_FATAL(fake, Copy(*y, *x), "copy too big error");
  // The size check has to come before the first write, so length, sign and word are all still the
  // old ones.
  EXPECT_EQ(x->Len, 1);
  EXPECT_EQ(x->Sign, -1);
  EXPECT_EQ(x->Words[0], 4);
}

TEST_F(RecordTest, SetWordsStoresWithoutNormalizing) {
  Number x = MakeNumber({});
  const std::uint16_t words[] = {1, 5, 0};
  SetWords(3, 1, words, *x);
  EXPECT_EQ(x->Len, 3);
  // 1 + 5 * 65536 = 327681; the zero third word adds nothing to the value but still counts in Len.
  EXPECT_EQ(ToMpz(*x), 327681);
  Normalize(*x);
  EXPECT_EQ(x->Len, 2);
  const std::uint16_t billion[] = {51712, 15258};
  SetWords(2, -1, billion, *x);
  EXPECT_EQ(ToMpz(*x), -1000000000);
  // With a count of 0 no word is read, so a null source is accepted.
  SetWords(0, 1, nullptr, *x);
  EXPECT_EQ(x->Len, 0);
}

TEST_F(RecordTest, ClearZeroesTheGivenWords) {
  Number x = MakeNumber({1, 2, 3, 4}, -1, 4);
  Clear(4, *x);
  EXPECT_EQ(x->Len, 0);
  EXPECT_EQ(x->Sign, 1);
  EXPECT_EQ(Words(x->Words, x->Words + 4), (Words{0, 0, 0, 0}));

  // A count of zero or less still resets Len and Sign but zeroes no word.
  for (std::int16_t n : {0, -5}) {
    Number y = MakeNumber({1, 2}, -1, 4);
    Clear(n, *y);
    EXPECT_EQ(y->Len, 0);
    EXPECT_EQ(y->Sign, 1);
    EXPECT_EQ(y->Words[0], 1);
  }

  Number z = MakeNumber({7}, -1, 4);
  EXPECT_FATAL(fake, Clear(5, *z), "Clear too big error");
  EXPECT_EQ(z->Len, 1);
  EXPECT_EQ(z->Words[0], 7);
}

TEST_F(RecordTest, AbsGEComparesMagnitudesAndNormalizes) {
  struct Case {
    Words a;
    std::int16_t a_sign;
    Words b;
    std::int16_t b_sign;
    bool expected;
  } cases[] = {
      {{}, 1, {}, -1, true},         {{0, 1}, 1, {65535}, 1, true}, {{5}, 1, {7}, -1, false},
      {{32768}, 1, {255}, 1, true},  {{3, 0, 0}, 1, {2}, 1, true},  {{2}, 1, {3, 0, 0}, 1, false},
      {{1, 2}, -1, {1, 2}, 1, true}, {{0, 0}, 1, {}, 1, true},      {{1, 3}, 1, {2, 3}, 1, false},
  };
  for (const Case& c : cases) {
    Number a = MakeNumber(c.a, c.a_sign);
    Number b = MakeNumber(c.b, c.b_sign);
    // {0, 1} against {65535} is 65536 against 65535, so the longer number wins despite its smaller
    // low word. {1, 3} against {2, 3} ties on the top word and is decided by the low one.
    EXPECT_EQ(AbsGE(*a, *b), c.expected);
    EXPECT_TRUE(a->Len == 0 || a->Words[a->Len - 1] != 0);
    EXPECT_TRUE(b->Len == 0 || b->Words[b->Len - 1] != 0);
  }
  // Both arguments may be the same number, which is then normalized in place.
  Number x = MakeNumber({4, 0});
  EXPECT_TRUE(AbsGE(*x, *x));
  EXPECT_EQ(x->Len, 1);
}

TEST_F(RecordTest, SetIntMakesOneWord) {
  struct Case {
    std::int16_t n;
    std::int16_t sign;
    std::uint16_t word;
  } cases[] = {{-32768, -1, 32768}, {0, 1, 0}, {-1, -1, 1}, {32767, 1, 32767}, {5, 1, 5}};
  for (const Case& c : cases) {
    // Starting from two words and a negative sign makes a leftover Len or Sign show. Zero becomes
    // one word of 0, not length 0, and -32768 needs the unsigned word 32768 for its magnitude.
    Number x = MakeNumber({9, 9}, -1);
    SetInt(c.n, *x);
    EXPECT_EQ(x->Len, 1);
    EXPECT_EQ(x->Sign, c.sign);
    EXPECT_EQ(x->Words[0], c.word);
  }
}

TEST(MaxOfTest, ComparesUnsigned) {
  EXPECT_EQ(MaxOf(3, 5), 5);
  EXPECT_EQ(MaxOf(5, 3), 5);
  // Read as a signed 16-bit value, 65535 would be -1 and lose to 5.
  EXPECT_EQ(MaxOf(65535, 5), 65535);
}

TEST_F(RecordTest, CompareOrdersSignedValuesAndEveryZeroIsEqual) {
  struct Case {
    Words a;
    std::int16_t a_sign;
    Words b;
    std::int16_t b_sign;
    int expected;
  } cases[] = {
      {{}, 1, {}, -1, 0},         {{0}, 1, {}, 1, 0},
      {{0, 0}, -1, {}, 1, 0},     {{5}, 1, {5, 0, 0}, 1, 0},
      {{5}, -1, {5}, 1, -1},      {{5}, 1, {5}, -1, 1},
      {{}, 1, {1}, -1, 1},        {{0}, -1, {1}, 1, -1},
      {{0, 1}, 1, {65535}, 1, 1}, {{0, 1}, -1, {65535}, -1, -1},
      {{1, 2}, 1, {2, 1}, 1, 1},  {{32768}, 1, {255}, 1, 1},
  };
  for (const Case& c : cases) {
    Number a = MakeNumber(c.a, c.a_sign), b = MakeNumber(c.b, c.b_sign);
    const Vln a_before = *a, b_before = *b;
    EXPECT_EQ(Compare(*a, *b), c.expected);
    // Swapping the arguments must flip the result, which runs each case through the opposite
    // branch too.
    EXPECT_EQ(Compare(*b, *a), -c.expected);
    EXPECT_EQ(a->Len, a_before.Len);  // neither is normalized
    EXPECT_EQ(b->Len, b_before.Len);
  }
}

// Random pairs of every length and both signs, leading zero words included, and a number against
// a copy of itself with one word changed: as GMP orders their values.
TEST_F(RecordTest, CompareMatchesGmpOnRandomNumbers) {
  auto random = DifferentialRandom();
  RandomOptions options;
  options.allow_leading_zeros = true;
  for (long i = 0; i < DifferentialCases(); ++i) {
    Number a = RandomNumber(random, options);
    Number b = RandomNumber(random, options);
    if (i % 2 == 0) {
      *b = *a;
      // The flip is by 0 or 1, so some pairs stay equal and others differ in one lowest bit. The
      // length test avoids a remainder by zero.
      if (b->Len > 0) b->Words[random() % b->Len] ^= static_cast<std::uint16_t>(random() % 2);
    }
    const int expected = cmp(ToMpz(*a), ToMpz(*b));
    // GMP's cmp promises only a sign, so it is reduced to -1, 0 or 1 first.
    EXPECT_EQ(Compare(*a, *b), (expected > 0) - (expected < 0)) << ToMpz(*a) << " vs " << ToMpz(*b);
  }
}

TEST_F(RecordTest, SetInt64AndSetUint64LoadEveryWidthNormalized) {
  const std::int64_t signed_values[] = {0,
                                        1,
                                        -1,
                                        40000,
                                        -32768,
                                        65535,
                                        65536,
                                        -65536,
                                        std::int64_t{1} << 48,
                                        std::numeric_limits<std::int64_t>::max(),
                                        std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::min() + 1};
  for (std::int64_t n : signed_values) {
    // Capacity 4 is just enough for 64 bits, as the minimum with its magnitude of 2^63 needs.
    Number x = MakeNumber({9, 9, 9, 9, 9}, -1, 4);
    SetInt64(n, *x);
    EXPECT_EQ(ToMpz(*x), mpz_class(std::to_string(n))) << n;
    EXPECT_TRUE(x->Len == 0 || x->Words[x->Len - 1] != 0) << n;
    EXPECT_EQ(x->Sign, n < 0 ? -1 : 1) << n;
  }
  const std::uint64_t unsigned_values[] = {
      0, 1, 65535, 65536, std::uint64_t{1} << 63, std::numeric_limits<std::uint64_t>::max()};
  for (std::uint64_t n : unsigned_values) {
    Number x = MakeNumber({9, 9, 9, 9, 9}, -1, 4);
    SetUint64(n, *x);
    EXPECT_EQ(ToMpz(*x), mpz_class(std::to_string(n))) << n;
    EXPECT_TRUE(x->Len == 0 || x->Words[x->Len - 1] != 0) << n;
    EXPECT_EQ(x->Sign, 1) << n;
  }
  // A value fits a capacity of exactly its words.
  Number small = MakeNumber({}, 1, 2);
  // The magnitude is 65535 * 65536 + 1, the words {1, 65535}, which fill the capacity of two. The
  // 64-bit factor keeps the product from overflowing int.
  SetInt64(-65536 * std::int64_t{65535} - 1, *small);
  EXPECT_EQ(ToMpz(*small), mpz_class("-4294901761"));
}

}  // namespace
}  // namespace vln::test
