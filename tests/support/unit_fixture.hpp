// Test helpers: numbers in records of their own, conversions to and from GMP, and a fixture
// that runs the unit on the in-memory platform services.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake_services.hpp"
#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln::test {

// Words that a test never stored: a number must not read them as part of its value.
inline constexpr std::uint16_t kPoison = 0xA5A5;

using Number = std::unique_ptr<Vln>;

// A number of the given capacity holding the given words (least significant first) and sign,
// with its unused words poisoned. The record is filled field by field, not by Init, so that a
// test may also make one whose Len exceeds its capacity.
inline Number MakeNumber(std::vector<std::uint16_t> words, std::int16_t sign = 1,
                         std::int16_t capacity = kMaxCapacity) {
  Number x = std::make_unique<Vln>();
  std::fill(std::begin(x->Words), std::end(x->Words), kPoison);
  std::copy(words.begin(), words.end(), x->Words);
  x->Len = static_cast<std::int16_t>(words.size());
  x->MaxLen = capacity;
  x->Sign = sign;
  return x;
}

inline std::vector<std::uint16_t> WordsOf(const Vln& x) {
  return std::vector<std::uint16_t>(x.Words, x.Words + (x.Len > 0 ? x.Len : 0));
}

// The signed value of x (words above Len are not part of it).
inline mpz_class ToMpz(const Vln& x) {
  mpz_class value;
  if (x.Len > 0)
    mpz_import(value.get_mpz_t(), static_cast<std::size_t>(x.Len), -1, 2, 0, 0, x.Words);
  return x.Sign < 0 ? mpz_class(-value) : value;
}

// A normalized number of the given value (Sign +1 for zero unless zero_sign says otherwise).
inline Number FromMpz(const mpz_class& value, std::int16_t capacity = kMaxCapacity,
                      std::int16_t zero_sign = 1) {
  std::vector<std::uint16_t> words((mpz_sizeinbase(value.get_mpz_t(), 2) + 15) / 16 + 1);
  std::size_t count = 0;
  mpz_export(words.data(), &count, -1, 2, 0, 0, value.get_mpz_t());
  words.resize(count);
  std::int16_t sign = value < 0 ? -1 : value > 0 ? 1 : zero_sign;
  return MakeNumber(words, sign, capacity);
}

// Runs the unit on FakeServices, freshly started, with the given working size.
class UnitFixture : public ::testing::Test {
 protected:
  void StartUnit(std::int16_t max_words) {
    detail::RestartUnit();
    SetMaxWords(max_words);
    AllocWork();
    fake.output.clear();
  }
  void SetUp() override { StartUnit(kMaxCapacity); }

  platform::FakeServices fake;
};

}  // namespace vln::test

// Runs statement, which must end the program with the given exit code.
#define EXPECT_PROGRAM_END(statement, exit_code)                   \
  do {                                                             \
    try {                                                          \
      statement;                                                   \
      ADD_FAILURE() << "expected the program to end: " #statement; \
    } catch (const ::platform::ExitRequest& request) {             \
      EXPECT_EQ(request.code, exit_code) << #statement;            \
    }                                                              \
  } while (0)

// Runs statement, which must end the program through Fatal with exactly this message line.
#define EXPECT_FATAL(fake, statement, message)               \
  do {                                                       \
    (fake).output.clear();                                   \
    EXPECT_PROGRAM_END(statement, ::platform::kExitFailure); \
    EXPECT_EQ((fake).output, std::string(message) + "\n");   \
  } while (0)
