// The limb layer's entry points on words, called as a caller with limbs of its own calls them:
// each on the largest operands, lent exactly the scratch it states and no more (a routine that
// wanted more would end the program), against GMP. The lent limbs are painted first, and the
// highest one no longer holding the paint shows what the call used.
#include "vln/nat/entry.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace vln::nat {
namespace {

using WordVector = std::vector<std::uint16_t>;

// Every byte of the paint is the same, so the cast keeps the pattern whatever the width of a limb.
// It is not zero, so a limb that a call clears to zero still counts as used.
constexpr Limb kPaint = static_cast<Limb>(0xA5A5A5A5A5A5A5A5ULL);

mpz_class ValueOf(const std::uint16_t* w, int n) {
  mpz_class value;
  // Least significant word first (-1), two bytes a word, in the machine's own byte order. With n
  // of 0 the import is skipped and the value stays zero.
  if (n > 0) mpz_import(value.get_mpz_t(), static_cast<std::size_t>(n), -1, 2, 0, 0, w);
  return value;
}

// n random words, the top one nonzero.
WordVector RandomWords(std::mt19937_64& random, int n) {
  WordVector w(static_cast<std::size_t>(n));
  for (auto& word : w) word = static_cast<std::uint16_t>(random());
  // Sets the top bit, so n words always make a number of exactly 16n bits; n must be at least 1.
  // For 1000 words the value lies between 2^15999 and 2^16000, which is always 4817 decimal
  // digits.
  w.back() |= 0x8000;
  return w;
}

// Runs call on exactly `bound` painted limbs; returns how many of them it used.
int ScratchUsed(int bound, const std::function<void(ScratchLimbs)>& call) {
  std::vector<Limb> limbs(static_cast<std::size_t>(bound), kPaint);
  call({limbs.data(), bound});
  // Scans down from the top and stops at the first limb that lost its paint. With a bound of 8 and
  // only limbs 0 and 4 changed, the result is 5: untouched limbs below the highest changed one
  // count too.
  int used = bound;
  while (used > 0 && limbs[static_cast<std::size_t>(used - 1)] == kPaint) --used;
  return used;
}

// Each row pairs a stated bound with a lambda that makes one call and checks its result against
// GMP. The lambdas capture the shared operands by reference and work on copies where a call
// writes, so every row starts from the same values.
TEST(Entry, EveryEntryPointFitsTheScratchItStates) {
  // The fixed seed gives the same operands on every run; they also depend on the order of the
  // draws below.
  std::mt19937_64 random(20270105u);
  const WordVector full = RandomWords(random, kMaxWords);
  const WordVector half = RandomWords(random, kMaxWords / 2);
  const WordVector other_half = RandomWords(random, kMaxWords / 2);
  // Three words shorter than the dividend, so the quotient has only 48 or 49 bits while the
  // divisor is nearly full length.
  const WordVector long_divisor = RandomWords(random, kMaxWords - 3);
  const mpz_class full_value = ValueOf(full.data(), kMaxWords);
  const std::string digits = full_value.get_str();
  const struct {
    std::string name;
    int bound;
    std::function<void(ScratchLimbs)> call;
  } cases[] = {
      {"MulWords 500 by 500 words", kMulWordsScratchLimbs,
       [&](ScratchLimbs scratch) {
         WordVector acc(kMaxWords), x = half;
         // The product replaces the first operand in x, so x needs room for 500 + 500 words before
         // its pointer is taken.
         x.resize(kMaxWords);
         const ProductWords p =
             MulWords({acc.data(), kMaxWords, kMaxWords}, {x.data(), kMaxWords / 2, kMaxWords},
                      {other_half.data(), kMaxWords / 2, kMaxWords / 2}, scratch);
         // x now holds the product, so the expected value comes from half, which the call never
         // saw.
         EXPECT_EQ(ValueOf(x.data(), p.length),
                   ValueOf(half.data(), kMaxWords / 2) * ValueOf(other_half.data(), kMaxWords / 2));
       }},
      {"MulWords 500 words squared", kMulWordsScratchLimbs,
       [&](ScratchLimbs scratch) {
         WordVector acc(kMaxWords), x = half;
         x.resize(kMaxWords);
         // Both operands are x itself, so the square overwrites the storage it is read from.
         const ProductWords p =
             MulWords({acc.data(), kMaxWords, kMaxWords}, {x.data(), kMaxWords / 2, kMaxWords},
                      {x.data(), kMaxWords / 2, kMaxWords}, scratch);
         const mpz_class h = ValueOf(half.data(), kMaxWords / 2);
         EXPECT_EQ(ValueOf(x.data(), p.length), h * h);
       }},
      {"PowerWords 10^4810", kPowerWordsScratchLimbs,
       [&](ScratchLimbs scratch) {
         WordVector x(kMaxWords), base = {10};
         // The count is of multiplications by the base after the first factor: 4809 of them give
         // 10^4810, a number of 15979 bits that fits in 999 words.
         const WordPower p = PowerWords(x.data(), base.data(), 1, 4809, kMaxWords, scratch);
         mpz_class expected;
         mpz_ui_pow_ui(expected.get_mpz_t(), 10, 4810);
         EXPECT_EQ(p.made, 4809);
         EXPECT_EQ(ValueOf(x.data(), p.words), expected);
       }},
      {"PowerWords 500 words squared", kPowerWordsScratchLimbs,
       [&](ScratchLimbs scratch) {
         WordVector x(kMaxWords);
         const WordPower p =
             PowerWords(x.data(), half.data(), kMaxWords / 2, 1, kMaxWords, scratch);
         const mpz_class h = ValueOf(half.data(), kMaxWords / 2);
         EXPECT_EQ(ValueOf(x.data(), p.words), h * h);
       }},
      {"DivideWords 1000 by 500 words", kDivideWordsScratchLimbs,
       [&](ScratchLimbs scratch) {
         WordVector q(kMaxWords), r(kMaxWords), x = full;
         const auto result =
             DivideWords({q.data(), kMaxWords}, {r.data(), kMaxWords}, {x.data(), kMaxWords},
                         kMaxWords, {full.data(), kMaxWords, kMaxWords},
                         {half.data(), kMaxWords / 2, kMaxWords / 2}, scratch);
         EXPECT_EQ(ValueOf(q.data(), result.quotient_words),
                   full_value / ValueOf(half.data(), kMaxWords / 2));
       }},
      {"DivideWords 1000 by 997 words", kDivideWordsScratchLimbs,
       [&](ScratchLimbs scratch) {
         WordVector q(kMaxWords), r(kMaxWords), x = full;
         const auto result =
             DivideWords({q.data(), kMaxWords}, {r.data(), kMaxWords}, {x.data(), kMaxWords},
                         kMaxWords, {full.data(), kMaxWords, kMaxWords},
                         {long_divisor.data(), kMaxWords - 3, kMaxWords - 3}, scratch);
         // This row checks the remainder, the one above the quotient.
         EXPECT_EQ(ValueOf(r.data(), result.remainder_words),
                   full_value % ValueOf(long_divisor.data(), kMaxWords - 3));
       }},
      {"DecimalGroups 1000 words", kDecimalGroupsScratchLimbs,
       [&](ScratchLimbs scratch) {
         std::vector<std::uint32_t> groups(kMaxGroups);
         const int n = DecimalGroups(groups.data(), full.data(), kMaxWords, kMaxWords, scratch);
         // Groups hold nine digits each, least significant first, and the top one is printed
         // without padding. 4817 digits make 535 full groups and a top group of two digits.
         std::string text = std::to_string(groups[static_cast<std::size_t>(n - 1)]);
         for (int k = n - 2; k >= 0; --k) {
           const std::string group = std::to_string(groups[static_cast<std::size_t>(k)]);
           // Restores the zeros that to_string drops inside the number: a group of 42 becomes
           // 000000042.
           text += std::string(9 - group.size(), '0') + group;
         }
         EXPECT_EQ(text, digits);
       }},
      {"ParseDecimal 4817 digits", kParseDecimalScratchLimbs,
       [&](ScratchLimbs scratch) {
         WordVector x(kMaxWords);
         const int n = ParseDecimal({x.data(), kMaxWords}, digits.data(), digits.size(), scratch);
         EXPECT_EQ(ValueOf(x.data(), n), full_value);
       }},
      {"RootWords(2) 1000 words", kRootWordsScratchLimbs,
       [&](ScratchLimbs scratch) {
         WordVector x = full;
         const int n = RootWords(
             x.data(), kMaxWords, 2, [] {}, scratch);
         // GMP's sqrt truncates, so the root expected in x is the floor.
         EXPECT_EQ(ValueOf(x.data(), n), sqrt(full_value));
       }},
      {"RootWords(3) 1000 words", kRootWordsScratchLimbs,
       [&](ScratchLimbs scratch) {
         WordVector x = full;
         const int n = RootWords(
             x.data(), kMaxWords, 3, [] {}, scratch);
         mpz_class root;
         // Also truncated; the cube root of a 16000-bit number has 5334 bits, or 334 words.
         mpz_root(root.get_mpz_t(), full_value.get_mpz_t(), 3);
         EXPECT_EQ(ValueOf(x.data(), n), root);
       }},
  };
  for (const auto& c : cases) {
    std::cout << c.name << ": " << std::flush;  // named before a call that overruns ends the test
    // Every call gets a freshly painted vector, so limbs changed by one row cannot count for the
    // next.
    const int used = ScratchUsed(c.bound, c.call);
    EXPECT_LE(used, c.bound) << c.name;
    std::cout << used << " of " << c.bound << " scratch limbs\n";
  }
}

}  // namespace
}  // namespace vln::nat
