#include <string>

#include "support/expected.hpp"
#include "support/random_numbers.hpp"
#include "support/unit_fixture.hpp"

namespace vln::test {
namespace {

using OutputTest = UnitFixture;

mpz_class Pow10(unsigned long e) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, e);
  return p;
}

// Writes x in the given mode and returns the text; x must come back unchanged.
std::string Written(platform::FakeServices& fake, std::int16_t mode, const Vln& x) {
  const std::int16_t len = x.Len, sign = x.Sign;
  const std::vector<std::uint16_t> words = WordsOf(x);
  fake.output.clear();
  WriteVln(mode, x);
  EXPECT_EQ(x.Len, len);
  EXPECT_EQ(x.Sign, sign);
  EXPECT_EQ(WordsOf(x), words);
  return fake.output;
}

// The groups of |value|, least significant first, from GMP's decimal digits.
std::vector<std::string> Groups(const mpz_class& value) {
  const std::string digits = mpz_class(abs(value)).get_str();
  std::vector<std::string> groups;
  for (std::size_t end = digits.size(); end > 0; end -= std::min<std::size_t>(end, 9)) {
    const std::size_t begin = end > 9 ? end - 9 : 0;
    groups.push_back(std::to_string(std::stoul(digits.substr(begin, end - begin))));
  }
  return groups;
}

// The text of a nonzero number of this value: the text of its magnitude.
std::string Expected(std::int16_t mode, const mpz_class& value) {
  return WriteVlnText(mode, abs(value));
}

TEST_F(OutputTest, ZeroOfLengthZeroWritesTheZeroTextInEveryMode) {
  for (std::int16_t sign : {1, -1}) {
    Number zero = MakeNumber({}, sign);
    for (std::int16_t mode : {0, 1, 2, 3, -1, 32767})
      EXPECT_EQ(Written(fake, mode, *zero), "VLN=   -000- ") << mode;
  }
}

TEST_F(OutputTest, ModeZeroWritesMarksThenGroupsFourToALine) {
  const mpz_class eight_groups =
      mpz_class("8000000007000000006000000005000000004000000003000000002000000001");
  struct Case {
    mpz_class value;
    const char* text;
  } cases[] = {
      {5, "VLN= +\n --- 5[0]  "},
      {999999999, "VLN= +\n --- 999999999[0]  "},
      {1000000000, "VLN= ++\n --- 1[9]  0[0]  "},
      {Pow10(18) + 5, "VLN= +++\n --- 1[18]  0[9]  5[0]  "},
      {Pow10(18) + Pow10(9) * 43330985 + 7, "VLN= +++\n --- 1[18]  43330985[9]  7[0]  "},
      {Pow10(27), "VLN= ++++\n --- 1[27]  0[18]  0[9]  0[0]  "},
      {Pow10(36), "VLN= +++++\n --- 1[36]  0[27]  0[18]  0[9]  \n --- 0[0]  "},
      {2 * Pow10(54) + 3,
       "VLN= +++++++\n --- 2[54]  0[45]  0[36]  0[27]  \n --- 0[18]  0[9]  3[0]  "},
      {eight_groups,
       "VLN= ++++++++\n --- 8[63]  7[54]  6[45]  5[36]  \n --- 4[27]  3[18]  2[9]  1[0]  "},
      {9 * Pow10(72) + eight_groups,
       "VLN= +++++++++\n --- 9[72]  8[63]  7[54]  6[45]  \n --- 5[36]  4[27]  3[18]  2[9]  \n"
       " --- 1[0]  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(fake, 0, *FromMpz(c.value)), c.text);
    EXPECT_EQ(Written(fake, 0, *FromMpz(-c.value)), c.text);  // the sign is never written
  }
}

TEST_F(OutputTest, OneWordZeroIsAGroupNotTheZeroText) {
  Number zero = MakeNumber({0});
  EXPECT_EQ(Written(fake, 0, *zero), "VLN= +\n --- 0[0]  ");
  EXPECT_EQ(Written(fake, 1, *zero), "VLN= 0[0]  ");
  EXPECT_EQ(Written(fake, 2, *zero), "VLN= +0[0]  ");
  EXPECT_EQ(Written(fake, 3, *zero), "VLN= ");
}

TEST_F(OutputTest, ModeOneWritesGroupsLeastSignificantFirst) {
  struct Case {
    mpz_class value;
    const char* text;
  } cases[] = {
      {5, "VLN= 5[0]  "},
      {Pow10(18) + 5, "VLN= 5[0]  0[9]  1[18]  "},
      {Pow10(27), "VLN= 0[0]  0[9]  0[18]  1[27]  \n --- "},
      {Pow10(36), "VLN= 0[0]  0[9]  0[18]  0[27]  \n --- 1[36]  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(fake, 1, *FromMpz(c.value)), c.text);
    EXPECT_EQ(Written(fake, 1, *FromMpz(-c.value)), c.text);
  }
}

TEST_F(OutputTest, ModeTwoWritesMarksAndTheGroupsBelowTwoWordsOfRest) {
  struct Case {
    mpz_class value;
    const char* text;
  } cases[] = {
      {5, "VLN= +5[0]  "},
      {Pow10(18) + 5, "VLN= +5[0]  +0[9]  +1[18]  "},
      {Pow10(36), "VLN= +++0[18]  +0[27]  +1[36]  "},
      // 2^32 * 10^9 leaves a rest of three words after the first division, 2^32 - 1 two.
      {(mpz_class(1) << 32) * Pow10(9) + 4, "VLN= ++294967296[9]  +4[18]  "},
      {((mpz_class(1) << 32) - 1) * Pow10(9) + 4, "VLN= +4[0]  +294967295[9]  +4[18]  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(fake, 2, *FromMpz(c.value)), c.text);
    EXPECT_EQ(Written(fake, 2, *FromMpz(-c.value)), c.text);
  }
}

TEST_F(OutputTest, OtherModesWriteOnlyThePrefix) {
  for (std::int16_t mode : {3, 4, -1, -32768, 32767}) {
    EXPECT_EQ(Written(fake, mode, *FromMpz(Pow10(100) + 1)), "VLN= ") << mode;
    EXPECT_EQ(Written(fake, mode, *FromMpz(-7)), "VLN= ") << mode;
  }
}

TEST_F(OutputTest, LongNumbersMatchGmpDigitsInEveryMode) {
  const mpz_class cases[] = {
      Pow10(891),                   // the first of 100 groups
      Pow10(900) - 1,               // the last of 100 groups
      Pow10(900),                   // 101 groups
      Pow10(900) + Pow10(450) + 7,  // 101 groups, most of them zero
      (mpz_class(1) << 16000) - 1,  // the largest number of 1000 words: 536 groups
  };
  for (const mpz_class& value : cases) {
    Number x = FromMpz(value);
    for (std::int16_t mode : {0, 1, 2}) EXPECT_EQ(Written(fake, mode, *x), Expected(mode, value));
  }
  EXPECT_EQ(Groups(cases[4]).size(), 536u);
}

TEST_F(OutputTest, RandomNumbersMatchGmpDigits) {
  std::mt19937_64 random = DifferentialRandom();
  for (long i = 0, cases = DifferentialCases(300); i < cases; ++i) {
    Number x = RandomNumber(random);
    if (x->Len == 0) continue;  // the zero text, tested above
    const std::int16_t mode = static_cast<std::int16_t>(random() % 3);
    ASSERT_EQ(Written(fake, mode, *x), Expected(mode, ToMpz(*x)))
        << "mode " << mode << ", " << x->Len << " words";
  }
}

// Around the powers 10^(18·2^k) that split a long number in two, up to 10^4608, the last below
// 2^16000: each power, its neighbours, multiples, and parts of the power that are zero.
TEST_F(OutputTest, NumbersAroundTheSplittingPowersMatchGmpDigits) {
  const mpz_class largest = (mpz_class(1) << 16000) - 1;
  std::vector<mpz_class> cases;
  for (unsigned long e = 9; e <= 4608; e *= 2) {
    const mpz_class p = Pow10(e);
    for (const mpz_class& v : {mpz_class(p - 1), p, mpz_class(p + 1), mpz_class(p * p - 1),
                               mpz_class(p * 999999999 + p / 2 - 1), mpz_class(p * p / 7),
                               mpz_class(Pow10(e / 2) * p + 1)}) {
      if (v <= largest) cases.push_back(v);
    }
  }
  cases.push_back(largest / Pow10(4608) * Pow10(4608));  // 10^4608 · q, zero below
  cases.push_back(largest - Pow10(4608) + 1);
  for (const mpz_class& value : cases) {
    Number x = FromMpz(value);
    for (std::int16_t mode : {0, 1, 2}) {
      ASSERT_EQ(Written(fake, mode, *x), Expected(mode, value))
          << "mode " << mode << ", " << mpz_sizeinbase(value.get_mpz_t(), 10) << " digits";
    }
  }
}

// Mode 2 decides on the rest above each group: just below and at 2^32 · 10^(9k).
TEST_F(OutputTest, ModeTwoAtTheTwoWordBoundaryMatchesGmpDigits) {
  const mpz_class two32 = mpz_class(1) << 32;
  for (unsigned long k : {1, 2, 3, 7, 100, 300}) {
    for (const mpz_class& value :
         {mpz_class(two32 * Pow10(9 * k) - 1), mpz_class(two32 * Pow10(9 * k)),
          mpz_class((two32 - 1) * Pow10(9 * k) + 1)}) {
      ASSERT_EQ(Written(fake, 2, *FromMpz(value)), Expected(2, value)) << k;
    }
  }
}

// Every length of a group's digits, 1 to 9, as the top group, in the middle and at the bottom,
// with the groups around it full, zero and short.
TEST_F(OutputTest, GroupsOfEveryDigitLengthMatchGmpDigits) {
  for (unsigned long d = 0; d <= 9; ++d) {
    for (const mpz_class& group : {Pow10(d), mpz_class(Pow10(d) - 1), mpz_class(Pow10(d) / 2)}) {
      for (unsigned long below : {0, 1, 2, 5, 17, 40}) {
        for (const mpz_class& around : {mpz_class(0), mpz_class(Pow10(9) - 1), mpz_class(7)}) {
          mpz_class value = group * Pow10(9 * below);
          for (unsigned long j = 0; j < below; j += 2) value += around * Pow10(9 * j);
          value += Pow10(9 * (below + 1)) * 3;  // a top group above it, then it alone on top
          for (const mpz_class& v : {value, mpz_class(value % Pow10(9 * (below + 1)))}) {
            if (v == 0) continue;
            for (std::int16_t mode : {0, 1, 2})
              ASSERT_EQ(Written(fake, mode, *FromMpz(v)), Expected(mode, v))
                  << "mode " << mode << ", " << d << " digits, " << below << " groups below";
          }
        }
      }
    }
  }
}

// Numbers of each length up to 100 words, around where short divisions by 10^18 give way to
// splitting: all ones, random, the powers of 10^9 and of 10^18 and their neighbours.
TEST_F(OutputTest, NumbersOfEveryShortLengthMatchGmpDigits) {
  std::mt19937_64 random = DifferentialRandom();
  std::vector<mpz_class> cases;
  for (int words = 1; words <= 100; ++words) {
    cases.push_back((mpz_class(1) << (16 * words)) - 1);
    cases.push_back(mpz_class(1) << (16 * words - 1));
    cases.push_back(ToMpz(*MakeNumber(RandomWords(random, words))));
  }
  for (unsigned long k = 1; k <= 55; ++k) {
    const mpz_class p = Pow10(9 * k);
    for (const mpz_class& v : {mpz_class(p - 1), p, mpz_class(p + 1), mpz_class(p * 999999999)})
      cases.push_back(v);
  }
  for (const mpz_class& value : cases) {
    if (value == 0) continue;
    Number x = FromMpz(value);
    for (std::int16_t mode : {0, 1, 2}) {
      ASSERT_EQ(Written(fake, mode, *x), Expected(mode, value))
          << "mode " << mode << ", " << x->Len << " words";
    }
  }
}

// The work numbers end as dividing the copy by 10^9 once per group leaves them: ProdAcc of
// Len 0, RemWork the top group, and so on.
struct State {
  std::int16_t len, sign;
  std::vector<std::uint16_t> words;
  bool operator==(const State&) const = default;
};

void PrintTo(const State& s, std::ostream* out) {
  *out << "{Len " << s.len << " Sign " << s.sign << " words " << ::testing::PrintToString(s.words)
       << "}";
}

TEST_F(OutputTest, LeavesTheWorkNumbersAsOneDivisionPerGroup) {
  auto state = [](const Vln& v) { return State{v.Len, v.Sign, WordsOf(v)}; };
  auto work_numbers = [&] {
    return std::vector<State>{state(ProdAcc()), state(RemWork()), state(DivWork()), state(Work(5))};
  };
  std::mt19937_64 random = DifferentialRandom();
  std::vector<Number> cases;
  cases.push_back(MakeNumber({0}, -1));
  cases.push_back(MakeNumber({0, 0, 0}));
  cases.push_back(MakeNumber({7, 0, 0}, -1));
  cases.push_back(MakeNumber({0, 0, 0, 0, 1, 0, 0}, -1));
  cases.push_back(FromMpz(-Pow10(4608)));
  for (int i = 0; i < 40; ++i) cases.push_back(RandomNumber(random, {.allow_leading_zeros = true}));
  for (const Number& x : cases) {
    if (x->Len == 0) continue;
    Copy(*x, ProdAcc());
    while (ProdAcc().Len > 0) Divide(Billion(), RemWork(), ProdAcc());
    const std::vector<State> expected = work_numbers();
    for (std::int16_t mode : {0, 1, 2, 3}) {
      Written(fake, mode, *x);
      EXPECT_EQ(work_numbers(), expected) << "mode " << mode << ", " << x->Len << " words";
    }
  }
}

// Every word of the four work numbers, over the working size, ends as a division of the top
// group (or of the number itself, if it has one group) leaves it, with stray words beforehand.
TEST_F(OutputTest, LeavesEveryWordOfTheWorkNumbersAsTheLastDivision) {
  std::mt19937_64 random = DifferentialRandom();
  const int max_words = GetMaxWords();
  auto all_words = [&](const Vln& v) {
    return State{v.Len, v.Sign, std::vector<std::uint16_t>(v.Words, v.Words + max_words)};
  };
  auto work_numbers = [&] {
    return std::vector<State>{all_words(ProdAcc()), all_words(RemWork()), all_words(DivWork()),
                              all_words(Work(5))};
  };
  auto poison = [&] {
    for (Vln* v : {&ProdAcc(), &RemWork(), &DivWork(), &Work(5)}) {
      std::fill_n(v->Words, max_words, kPoison);
      v->Len = 3;
      v->Sign = -1;
    }
  };
  std::vector<Number> cases;
  cases.push_back(MakeNumber({0}, -1));
  cases.push_back(MakeNumber({7, 0, 0}, -1));
  cases.push_back(MakeNumber({51711, 15258}));  // 10^9 - 1
  cases.push_back(MakeNumber({51712, 15258}));  // 10^9
  cases.push_back(FromMpz(-Pow10(18)));
  for (int i = 0; i < 40; ++i) cases.push_back(RandomNumber(random, {.max_words = 40}));
  for (const Number& x : cases) {
    if (x->Len == 0) continue;
    poison();
    Copy(*x, ProdAcc());
    const mpz_class value = abs(ToMpz(*x));
    if (value >= Pow10(9)) {
      mpz_class top = value;
      while (top >= Pow10(9)) top /= Pow10(9);
      const unsigned long t = top.get_ui();
      ProdAcc().Words[0] = static_cast<std::uint16_t>(t);
      ProdAcc().Words[1] = static_cast<std::uint16_t>(t >> 16);
      ProdAcc().Len = static_cast<std::int16_t>(t >> 16 == 0 ? 1 : 2);
    }
    Divide(Billion(), RemWork(), ProdAcc());
    const std::vector<State> expected = work_numbers();
    for (std::int16_t mode : {0, 1, 2, 3}) {
      poison();
      Written(fake, mode, *x);
      EXPECT_EQ(work_numbers(), expected) << "mode " << mode << ", " << x->Len << " words";
    }
  }
}

// A unit too small for 10^9 ends the program at the first division, after "VLN= ".
TEST_F(OutputTest, UnitTooSmallForTheDivisorIsFatalAfterThePrefix) {
  StartUnit(1);
  Number x = MakeNumber({5}, 1, 1);
  EXPECT_FATAL(fake, WriteVln(0, *x), "VLN= copy too big error");
}

// Zero words on top change nothing: the text is that of the normalized number.
TEST_F(OutputTest, ZeroWordsOnTopWriteTheNormalizedNumber) {
  std::mt19937_64 random = DifferentialRandom();
  for (int i = 0; i < 60; ++i) {
    Number x = RandomNumber(random, {.max_words = 990});
    if (x->Len == 0) continue;
    const int extra = 1 + static_cast<int>(random() % 10);
    std::vector<std::uint16_t> words = WordsOf(*x);
    words.resize(words.size() + extra, 0);
    Number padded = MakeNumber(words, x->Sign);
    const std::int16_t mode = static_cast<std::int16_t>(random() % 3);
    ASSERT_EQ(Written(fake, mode, *padded), Written(fake, mode, *x)) << x->Len << " words";
  }
}

TEST_F(OutputTest, NumberWithZeroWordsOnTopEnds) {
  Number x = MakeNumber({5, 0, 0});
  EXPECT_EQ(Written(fake, 0, *x), "VLN= +\n --- 5[0]  ");
}

TEST_F(OutputTest, TakesNothingFromTheHeap) {
  Number x = FromMpz((mpz_class(1) << 15999) + 12345);
  const std::size_t taken = fake.taken.size();
  for (std::int16_t mode : {0, 1, 2, 3}) WriteVln(mode, *x);
  EXPECT_EQ(fake.taken.size(), taken);
}

TEST_F(OutputTest, NumberLongerThanTheWorkNumbersIsFatalBeforeAnyText) {
  StartUnit(40);
  Number fits = FromMpz((mpz_class(1) << (40 * 16)) - 1);
  EXPECT_EQ(Written(fake, 0, *fits), Expected(0, ToMpz(*fits)));
  Number x = FromMpz(mpz_class(1) << (40 * 16));  // 41 words
  EXPECT_FATAL(fake, WriteVln(0, *x), "copy too big error");
}

}  // namespace
}  // namespace vln::test
