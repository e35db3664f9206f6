// Numbers as text in memory: ParseVln, FormatDecimal and FormatVln against GMP's mpz_set_str and
// mpz_get_str on random numbers of every size and both signs, against WriteVln's own text in every
// mode, and on the edge cases.
#include <cstring>
#include <string>

#include "support/random_numbers.hpp"
#include "support/unit_fixture.hpp"

namespace vln::test {
namespace {

using TextTest = UnitFixture;

std::string Decimal(const Vln& x) {
  std::string text(kMaxDecimalText + 1, '?');
  const std::size_t n = FormatDecimal(x, text.data(), text.size());
  EXPECT_LT(n, text.size());
  EXPECT_EQ(text[n], '\0');
  text.resize(n);
  return text;
}

std::string Formatted(std::int16_t mode, const Vln& x) {
  std::string text(kMaxVlnText + 1, '?');
  const std::size_t n = FormatVln(mode, x, text.data(), text.size());
  EXPECT_LT(n, text.size());
  text.resize(n);
  return text;
}

// The value that mpz_set_str reads from text in base 10, after a "+", which it does not take.
mpz_class GmpValue(const std::string& text) {
  mpz_class value;
  const std::string digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
  EXPECT_EQ(mpz_set_str(value.get_mpz_t(), digits.c_str(), 10), 0) << text;
  return value;
}

std::string GmpText(const mpz_class& value) {
  return value.get_str(10);  // mpz_get_str
}

// The largest number, 2^16000 - 1, and 10^9k ± 1 around the group boundaries.
const mpz_class kLargest = (mpz_class(1) << 16000) - 1;

// Random numbers of every length up to 1000 words, both signs, zeros of Len 0 and of zero words
// and numbers with zero words on top: FormatDecimal gives GMP's text of the value, and ParseVln
// of that text, also with a "+" or leading zeros, gives GMP's value back, normalized.
TEST_F(TextTest, DecimalTextBothWaysMatchesGmpOnRandomNumbers) {
  auto random = DifferentialRandom();
  RandomOptions options;
  options.allow_leading_zeros = true;
  const long cases = DifferentialCases();
  for (long i = 0; i < cases + kMaxCapacity + 1; ++i) {
    // First one number of each length from 0 to 1000, then lengths at random.
    Number x = i <= kMaxCapacity
                   ? MakeNumber(RandomWords(random, static_cast<int>(i)), random() % 2 ? -1 : 1)
                   : RandomNumber(random, options);
    const mpz_class value = ToMpz(*x);
    const std::string text = Decimal(*x);
    ASSERT_EQ(text, GmpText(value)) << "words " << x->Len;

    std::string input = text;
    if (random() % 4 == 0) input.insert(input[0] == '-' ? 1 : 0, random() % 40, '0');
    if (random() % 4 == 0 && input[0] != '-') input.insert(0, "+");
    Number y = MakeNumber({9, 9, 9}, -1);
    ASSERT_TRUE(ParseVln(input, *y)) << input;
    EXPECT_EQ(ToMpz(*y), GmpValue(input)) << input;
    EXPECT_TRUE(y->Len == 0 || y->Words[y->Len - 1] != 0) << input;
    EXPECT_EQ(y->Sign, value < 0 ? -1 : 1) << input;
  }
  EXPECT_EQ(fake.output, "");
}

// FormatVln gives, byte for byte, the text that WriteVln writes, in every mode.
TEST_F(TextTest, FormatVlnGivesWriteVlnsTextInEveryMode) {
  auto random = DifferentialRandom();
  RandomOptions options;
  options.allow_leading_zeros = true;
  std::vector<Number> numbers;
  for (long i = 0; i < DifferentialCases(300); ++i)
    numbers.push_back(RandomNumber(random, options));
  numbers.push_back(FromMpz(kLargest));
  numbers.push_back(MakeNumber({}, -1));
  numbers.push_back(MakeNumber({0}));
  numbers.push_back(FromMpz(mpz_class("1000000000000000000000000000000000000")));  // 10^36
  for (const Number& x : numbers) {
    for (std::int16_t mode : {0, 1, 2, 3, -1}) {
      fake.output.clear();
      WriteVln(mode, *x);
      ASSERT_EQ(Formatted(mode, *x), fake.output) << "mode " << mode << ", " << ToMpz(*x);
    }
  }
}

TEST_F(TextTest, EdgeNumbersFormatAsTheirDecimalDigits) {
  struct Case {
    Number x;
    std::string decimal;
    std::string mode0;
  };
  Case cases[] = {
      {MakeNumber({}), "0", "VLN=   -000- "},
      {MakeNumber({}, -1), "0", "VLN=   -000- "},
      {MakeNumber({0}), "0", "VLN= +\n --- 0[0]  "},
      {MakeNumber({0, 0}, -1), "0", "VLN= +\n --- 0[0]  "},
      {MakeNumber({5, 0, 0}, -1), "-5", "VLN= +\n --- 5[0]  "},
      {FromMpz(mpz_class(999999999)), "999999999", "VLN= +\n --- 999999999[0]  "},
      {FromMpz(mpz_class(1000000000)), "1000000000", "VLN= ++\n --- 1[9]  0[0]  "},
      {FromMpz(mpz_class(-1000000001)), "-1000000001", "VLN= ++\n --- 1[9]  1[0]  "},
      {FromMpz(mpz_class("1000000000000000005")), "1000000000000000005",
       "VLN= +++\n --- 1[18]  0[9]  5[0]  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decimal(*c.x), c.decimal);
    EXPECT_EQ(Formatted(0, *c.x), c.mode0);
  }
  // 10^9k - 1, 10^9k and 10^9k + 1 of both signs, for every k that fits.
  for (int k = 1; 9 * k < 4817; ++k) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(9 * k));
    for (int d : {-1, 0, 1}) {
      for (int sign : {1, -1}) {
        const mpz_class value = sign * (power + d);
        if (abs(value) > kLargest) continue;
        EXPECT_EQ(Decimal(*FromMpz(value)), GmpText(value)) << k << " " << d;
        Number y = MakeNumber({});
        ASSERT_TRUE(ParseVln(GmpText(value), *y));
        EXPECT_EQ(ToMpz(*y), value);
      }
    }
  }
  const std::string largest = GmpText(kLargest);
  EXPECT_EQ(largest.size() + 1, kMaxDecimalText);
  EXPECT_EQ(Decimal(*FromMpz(-kLargest)), "-" + largest);
}

TEST_F(TextTest, ParseVlnReadsASignAndDigitsOnly) {
  struct Case {
    const char* text;
    const char* value;  // nullptr: refused as not a number
  } cases[] = {
      {"0", "0"},       {"-0", "0"},         {"+0", "0"},           {"000", "0"},
      {"007", "7"},     {"-000123", "-123"}, {"+65536", "65536"},   {"", nullptr},
      {"+", nullptr},   {"-", nullptr},      {"--1", nullptr},      {"+-1", nullptr},
      {" 1", nullptr},  {"1 ", nullptr},     {"1a", nullptr},       {"0x10", nullptr},
      {"1e5", nullptr}, {"12,3", nullptr},   {"\xd9\xa3", nullptr}, {"1\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Number x = MakeNumber({1, 2, 3}, -1, 10);
    const Vln before = *x;
    fake.output.clear();
    if (c.value != nullptr) {
      EXPECT_TRUE(ParseVln(c.text, *x));
      EXPECT_EQ(ToMpz(*x), mpz_class(c.value));
      EXPECT_EQ(x->Sign, c.value[0] == '-' ? -1 : 1);
      EXPECT_EQ(fake.output, "");
    } else {
      EXPECT_FALSE(ParseVln(c.text, *x));
      EXPECT_EQ(std::memcmp(&before, x.get(), sizeof before), 0);
      EXPECT_EQ(fake.output, "ParseVln not a number error\n");
    }
  }
  // A text with a NUL inside is refused, not cut short at it.
  Number x = MakeNumber({});
  EXPECT_FALSE(ParseVln(std::string_view("12\0"
                                         "3",
                                         4),
                        *x));
}

// A value longer than the target's capacity is refused and the target kept; the largest number
// fits 1000 words, one more does not, and leading zeros do not count.
TEST_F(TextTest, ParseVlnRefusesAValueThatDoesNotFitTheTarget) {
  struct Case {
    std::string text;
    std::int16_t capacity;
    bool fits;
  } cases[] = {
      {GmpText(kLargest), kMaxCapacity, true},
      {GmpText(-kLargest), kMaxCapacity, true},
      {GmpText(kLargest + 1), kMaxCapacity, false},
      {GmpText(kLargest * 10), kMaxCapacity, false},
      {std::string(20000, '9'), kMaxCapacity, false},
      {std::string(20000, '0') + "1", 1, true},
      {"65535", 1, true},
      {"65536", 1, false},
      {"-18446744073709551615", 4, true},
      {"18446744073709551616", 4, false},
      {"1", 0, false},
      {"0", 0, true},
      {"-0000", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40) + " into " + std::to_string(c.capacity));
    Number x = MakeNumber({}, -1, c.capacity);
    const Vln before = *x;
    fake.output.clear();
    EXPECT_EQ(ParseVln(c.text, *x), c.fits);
    if (c.fits) {
      EXPECT_EQ(ToMpz(*x), GmpValue(c.text));
      EXPECT_EQ(fake.output, "");
    } else {
      EXPECT_EQ(std::memcmp(&before, x.get(), sizeof before), 0);
      EXPECT_EQ(fake.output, "ParseVln too big error\n");
    }
  }
}

// A buffer gets the text and a NUL when both fit, and nothing otherwise; the result is the
// text's length either way.
TEST_F(TextTest, ABufferTooSmallIsLeftAloneAndTheLengthTold) {
  Number x = FromMpz(mpz_class(-1234567890));
  const std::string decimal = "-1234567890", mode1 = "VLN= 234567890[0]  1[9]  ";
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, decimal.size(), decimal.size() + 1}) {
    std::string buffer(decimal.size() + 4, '#');
    EXPECT_EQ(FormatDecimal(*x, buffer.data(), size), decimal.size());
    if (size > decimal.size()) {
      EXPECT_EQ(buffer, decimal + std::string("\0###", 4));
    } else {
      EXPECT_EQ(buffer, std::string(decimal.size() + 4, '#'));
    }
  }
  EXPECT_EQ(FormatDecimal(*x, nullptr, 0), decimal.size());
  EXPECT_EQ(FormatVln(1, *x, nullptr, 0), mode1.size());
  std::string buffer(mode1.size(), '#');
  EXPECT_EQ(FormatVln(1, *x, buffer.data(), buffer.size()), mode1.size());
  EXPECT_EQ(buffer, std::string(mode1.size(), '#'));
  EXPECT_EQ(Formatted(1, *x), mode1);
}

// Text in and out needs no work numbers: before AllocWork, with the smallest working size, and
// for a number longer than it.
TEST(TextWithoutWork, ParseAndFormatWorkBeforeAllocWork) {
  platform::FakeServices fake;
  detail::RestartUnit();
  SetMaxWords(1);
  Number x = MakeNumber({});
  const std::string text = GmpText(-kLargest);
  ASSERT_TRUE(ParseVln(text, *x));
  EXPECT_EQ(Decimal(*x), text);
  EXPECT_EQ(Formatted(3, *x), "VLN= ");
  EXPECT_EQ(Formatted(2, *x).substr(0, 8), "VLN= +++");
  EXPECT_EQ(fake.output, "Unit Init Now!\n");
}

}  // namespace
}  // namespace vln::test
