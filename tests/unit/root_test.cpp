// Root: results and progress dots on hand-picked radicands, the refused degrees and radicands,
// zero, negative radicands, and the limits of the working size.
#include <string>
#include <vector>

#include "support/unit_fixture.hpp"

namespace vln::test {
namespace {

using RootTest = UnitFixture;

constexpr const char* kIllegal = "Illegal Root parameter\n";

mpz_class Pow(long base, unsigned long exponent) {
  mpz_class value;
  mpz_ui_pow_ui(value.get_mpz_t(), static_cast<unsigned long>(base), exponent);
  return value;
}

void ExpectUnchanged(const Vln& x, const Vln& before) {
  EXPECT_EQ(x.Len, before.Len);
  EXPECT_EQ(x.Sign, before.Sign);
  EXPECT_EQ(WordsOf(x), WordsOf(before));
}

struct Case {
  int n;
  mpz_class x;
  mpz_class root;
  int dots;
};

TEST_F(RootTest, GivesTheFloorRootWithOneDotPerPass) {
  const mpz_class r = Pow(2, 64) + 3 * Pow(2, 31);
  const mpz_class g = 5 * Pow(2, 64);
  const Case cases[] = {
      {2, 1, 1, 1},
      {2, 3, 1, 1},
      {2, 4, 2, 1},
      {2, 7, 2, 1},
      {2, 9, 3, 1},
      // The first estimate 4 moves to 3 (damped to 4 div 4), which cannot move.
      {2, 8, 2, 2},
      {2, 99, 9, 2},
      // 32, 30, 29, and x < 29² in the last pass: 28.
      {2, 840, 28, 3},
      {2, Pow(2, 64), Pow(2, 32), 1},
      {2, Pow(10, 18), Pow(10, 9), 4},
      {2, Pow(10, 40), Pow(10, 20), 6},
      {3, 1000, 10, 2},
      // The passes end on 2 (which cannot move) and on 7 (512 - 330 < 3·64): corrected.
      {3, 27, 3, 1},
      {3, 330, 6, 1},
      {20, 5, 1, 1},
      {5, Pow(10, 50), Pow(10, 10), 6},
      // Just below a square of two limbs: for r² + 2r = (r + 1)² - 1 a pass that carries
      // x - g² over divides it by 2g exactly (g = r + 2), and g(g - 2) = (g - 1)² - 1 is a
      // multiple of the estimate g, whose low limb is zero.
      {2, r * r + 2 * r, r, 3},
      {2, g * (g - 2), g - 2, 3},
  };
  for (const Case& c : cases) {
    Number x = FromMpz(c.x);
    fake.output.clear();
    Root(static_cast<std::int16_t>(c.n), *x);
    EXPECT_EQ(ToMpz(*x), c.root) << c.n << "-th root of " << c.x;
    EXPECT_EQ(fake.output, std::string(static_cast<std::size_t>(c.dots), '.'))
        << c.n << "-th root of " << c.x;
    ASSERT_GT(x->Len, 0);
    EXPECT_NE(x->Words[x->Len - 1], 0) << "normalized";
    EXPECT_EQ(x->Sign, 1);
  }
}

TEST_F(RootTest, NormalizesTheRadicandFirst) {
  Number x = MakeNumber({840, 0, 0});
  Root(2, *x);
  EXPECT_EQ(WordsOf(*x), std::vector<std::uint16_t>{28});
  EXPECT_EQ(fake.output, "...");
}

TEST_F(RootTest, RefusesDegreesBelowTwo) {
  for (std::int16_t n : {1, 0, -3, -32768}) {
    for (const Number& x : {MakeNumber({840, 0}, -1), MakeNumber({}, 1), FromMpz(Pow(10, 40))}) {
      Number before = MakeNumber(WordsOf(*x), x->Sign);
      fake.output.clear();
      Root(n, *x);
      EXPECT_EQ(fake.output, kIllegal) << n;
      ExpectUnchanged(*x, *before);
    }
  }
}

TEST_F(RootTest, RootOfZeroIsANormalizedPositiveZero) {
  for (std::int16_t n : {2, 3, 32767}) {
    for (const Number& x :
         {MakeNumber({}, 1), MakeNumber({}, -1), MakeNumber({0}, 1), MakeNumber({0, 0, 0}, -1)}) {
      fake.output.clear();
      Root(n, *x);
      EXPECT_EQ(x->Len, 0) << n;
      EXPECT_EQ(x->Sign, 1) << n;
      EXPECT_EQ(fake.output, "") << n;
    }
  }
}

TEST_F(RootTest, NegativeRadicandHasNoEvenRoot) {
  const struct {
    int n;
    std::vector<std::uint16_t> words;
  } cases[] = {{2, {100}}, {2, {100, 0}}, {4, {0, 0, 0, 0, 1}}, {32766, {5}}};
  for (const auto& c : cases) {
    Number x = MakeNumber(c.words, -1);
    Number before = MakeNumber(c.words, -1);
    fake.output.clear();
    Root(static_cast<std::int16_t>(c.n), *x);
    EXPECT_EQ(fake.output, kIllegal) << c.n;
    ExpectUnchanged(*x, *before);
  }
}

TEST_F(RootTest, NegativeRadicandHasTheNegativeOddRoot) {
  // The dots are those of the passes on |x|.
  const Case cases[] = {
      {3, -27, -3, 1},
      {3, -1000, -10, 2},
      {3, -330, -6, 1},
      {5, -1, -1, 1},
      {5, -Pow(10, 50), -Pow(10, 10), 6},
      {32767, -Pow(2, 40), -1, 1},
  };
  for (const Case& c : cases) {
    Number x = FromMpz(c.x);
    fake.output.clear();
    Root(static_cast<std::int16_t>(c.n), *x);
    EXPECT_EQ(ToMpz(*x), c.root) << c.n << "-th root of " << c.x;
    EXPECT_EQ(x->Sign, -1);
    EXPECT_EQ(fake.output, std::string(static_cast<std::size_t>(c.dots), '.')) << c.x;
  }
}

TEST_F(RootTest, RadicandLongerThanTheWorkingSizeEndsTheProgramAfterTheFirstDot) {
  // With the working size 10: the first estimate 2^a, a = bits div n, is made before the first
  // dot and warns when it needs more than 10 words (a >= 160); the radicand's copy then fails.
  const struct {
    int n;
    std::vector<std::uint16_t> words;
    const char* output;
  } cases[] = {
      // 2^160, 11 words: a = 80, and 2^80 fits.
      {2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, ".copy too big error\n"},
      // 30 words of 9: 468 bits, a = 234, and 2^234 needs 15 words.
      {2, std::vector<std::uint16_t>(30, 9), "Two Big in TwoNth\n.copy too big error\n"},
      // The same radicand for n = 3: a = 156, and 2^156 needs exactly 10 words.
      {3, std::vector<std::uint16_t>(30, 9), ".copy too big error\n"},
      // 21 words of ones: 336 bits; for n = 2, a = 168 needs 11 words.
      {2, std::vector<std::uint16_t>(21, 0xFFFF), "Two Big in TwoNth\n.copy too big error\n"},
  };
  for (const auto& c : cases) {
    StartUnit(10);
    Number x = MakeNumber(c.words);
    EXPECT_PROGRAM_END(Root(static_cast<std::int16_t>(c.n), *x), platform::kExitFailure);
    EXPECT_EQ(fake.output, c.output) << c.n << ", " << c.words.size() << " words";
  }
}

TEST_F(RootTest, WorkingSizeRadicandsNeedNoRoomBeyondIt) {
  // The products of these passes are longer than the working size; Root still warns of nothing.
  StartUnit(4);
  const mpz_class x = (mpz_class(1) << 64) - 1;  // four words of ones
  for (int n : {2, 3, 4, 5, 17, 63, 64, 65, 32767}) {
    Number number = FromMpz(x, 4);
    fake.output.clear();
    Root(static_cast<std::int16_t>(n), *number);
    mpz_class root;
    mpz_root(root.get_mpz_t(), x.get_mpz_t(), static_cast<unsigned long>(n));
    EXPECT_EQ(ToMpz(*number), root) << n;
    EXPECT_EQ(fake.output.find_first_not_of('.'), std::string::npos) << n << ": " << fake.output;
  }
}

TEST_F(RootTest, TakesNoMemory) {
  Number x = FromMpz((mpz_class(1) << 15999) + 12345);
  const std::size_t taken = fake.taken.size();
  const std::size_t given = fake.given.size();
  Root(2, *x);
  Root(7, *x);
  EXPECT_EQ(fake.taken.size(), taken);
  EXPECT_EQ(fake.given.size(), given);
}

// Root works on limbs of its own and leaves every work number as it found it, every word of the
// working size, Len and Sign included: the roots of both kinds of pass, the refusals and a zero.
TEST_F(RootTest, LeavesTheWorkNumbersAlone) {
  const int max_words = GetMaxWords();
  Vln* const work[] = {&Work(1),   &Work(2),   &Work(3),   &Work(4),   &Work(5),
                       &RemWork(), &DivWork(), &ProdAcc(), &CarryAcc()};
  std::uint16_t pattern = 0x5A5A;
  for (Vln* v : work) {
    for (int i = 0; i < max_words; ++i) v->Words[i] = pattern++;
    v->Len = 3;
    v->Sign = -1;
  }
  auto snapshot = [&] {
    std::vector<std::vector<std::uint16_t>> state;
    for (Vln* v : work) {
      state.emplace_back(v->Words, v->Words + max_words);
      state.back().push_back(static_cast<std::uint16_t>(v->Len));
      state.back().push_back(static_cast<std::uint16_t>(v->Sign));
    }
    return state;
  };
  const auto before = snapshot();
  const struct {
    int n;
    mpz_class x;
  } cases[] = {{2, Pow(10, 300) + 7},
               {3, -Pow(10, 200) - 1},
               {7, Pow(2, 1500) - 1},
               {1, 99},
               {2, -4},
               {2, 0}};
  for (const auto& c : cases) {
    Number x = FromMpz(c.x, 100);
    Root(static_cast<std::int16_t>(c.n), *x);
    EXPECT_EQ(snapshot(), before) << c.n << ", " << c.x.get_str();
  }
}

}  // namespace
}  // namespace vln::test
