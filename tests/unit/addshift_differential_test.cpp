// Shifts, addition and subtraction against GMP on random operands of up to 1000 words, both
// signs, zeros of Len 0 and of one zero word, and un-normalized operands. Besides the value, each
// case checks the sign (a sum keeps the target's sign, a difference too unless |x| < |y|, and a
// zero result keeps it as well), Len (a sum the longer stored length and one word more after a
// final carry, a difference normalized), the warnings and fatal errors, and what Add and Sub
// leave in their other operand.
#include <algorithm>
#include <string>

#include "support/expected.hpp"
#include "support/random_numbers.hpp"

namespace vln::test {
namespace {

using Words = std::vector<std::uint16_t>;

constexpr char kTooFar[] = "Shift Left too far, beyond max word size.\n";

mpz_class Signed(int sign, const mpz_class& magnitude) {
  return sign < 0 ? mpz_class(-magnitude) : magnitude;
}

// A number as it was before an operation.
struct Before {
  explicit Before(const Vln& x)
      : value(ToMpz(x)),
        magnitude(abs(value)),
        len(x.Len),
        normal_len(WordLength(magnitude)),
        sign(x.Sign),
        capacity(x.MaxLen),
        stored(x.Words, x.Words + x.MaxLen) {}
  mpz_class value;
  mpz_class magnitude;
  int len;
  int normal_len;
  int sign;
  int capacity;
  Words stored;  // every word of the number's block
};

// A capacity for a target: often the largest, often one just big enough for some lengths.
std::int16_t RandomCapacity(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0:
    case 1:
      return kMaxCapacity;
    case 2:
      return static_cast<std::int16_t>(1 + random() % kMaxCapacity);
    default:
      return static_cast<std::int16_t>(1 + random() % 8);
  }
}

// A random number of a random capacity, which may have zero words on top.
Number RandomOperand(std::mt19937_64& random, std::int16_t capacity) {
  RandomOptions options;
  options.max_words = capacity;
  options.allow_leading_zeros = true;
  return RandomNumber(random, options, capacity);
}

// No operation writes a word beyond the capacity of a number.
void ExpectNothingBeyondCapacity(const Vln& x) {
  const auto end = std::end(x.Words);
  EXPECT_TRUE(std::all_of(x.Words + x.MaxLen, end, [](std::uint16_t w) { return w == kPoison; }))
      << "a word beyond MaxLen " << x.MaxLen << " was written";
}

void ExpectNumber(const Vln& x, const mpz_class& value, int sign, int len) {
  EXPECT_EQ(ToMpz(x), value);
  EXPECT_EQ(x.Sign, sign);
  EXPECT_EQ(x.Len, len);
}

// ---- Addition and subtraction ----------------------------------------------------------------

SumOperand Operand(const Before& b) {
  return {b.magnitude, b.len, b.sign, b.capacity};
}

using AddSubDifferential = UnitFixture;

// Runs x := x ± y and checks x's value, sign and Len, the fatal error if any, and that y keeps
// its value with its words zeroed from its Len up to the longer length.
void CheckAddSub(platform::FakeServices& fake, bool subtract, Vln& y, Vln& x) {
  const bool same = &x == &y;
  const Before bx(x), by(y);
  const SumResult e = ExpectedSum(Operand(bx), Operand(by), subtract ? -by.sign : by.sign);
  fake.output.clear();
  if (!e.fatal.empty()) {
    EXPECT_FATAL(fake, subtract ? Sub(y, x) : Add(y, x), e.fatal);
    ExpectNothingBeyondCapacity(x);
    ExpectNothingBeyondCapacity(y);
    return;
  }
  subtract ? Sub(y, x) : Add(y, x);
  EXPECT_EQ(fake.output, "");
  ExpectNumber(x, Signed(e.sign, e.magnitude), e.sign, e.len);
  ExpectNothingBeyondCapacity(x);
  if (same) return;
  ExpectNumber(y, by.value, by.sign, e.y_len);
  const int end = std::min(e.zeroed_to, by.capacity);
  for (int i = e.y_len; i < end; ++i) ASSERT_EQ(y.Words[i], 0) << "y word " << i << " not zeroed";
  ExpectNothingBeyondCapacity(y);
}

TEST_F(AddSubDifferential, AddAndSubMatchGmp) {
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long i = 0; i < cases && !HasFailure(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const bool subtract = random() % 2;
    Number x = RandomOperand(random, RandomCapacity(random));
    if (random() % 16 == 0) {
      CheckAddSub(fake, subtract, *x, *x);
      continue;
    }
    Number y = RandomOperand(random, RandomCapacity(random));
    // Now and then operands of equal magnitude, to reach zero results of either sign.
    if (random() % 8 == 0 && y->MaxLen >= x->Len) {
      Copy(*x, *y);
      y->Sign = random() % 2 ? 1 : -1;
    }
    CheckAddSub(fake, subtract, *y, *x);
  }
}

TEST_F(AddSubDifferential, SubIntMatchesGmp) {
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long i = 0; i < cases && !HasFailure(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    Number x = RandomOperand(random, RandomCapacity(random));
    const auto n = static_cast<std::int16_t>(random() % 4 ? random() : random() % 5 - 2);
    // SubInt subtracts a number that SetInt makes of n.
    Number subtrahend = MakeNumber({});
    SetInt(n, *subtrahend);
    const SumResult e =
        ExpectedSum(Operand(Before(*x)), Operand(Before(*subtrahend)), -subtrahend->Sign);
    if (!e.fatal.empty()) {
      EXPECT_FATAL(fake, SubInt(n, *x), e.fatal);
      continue;
    }
    SubInt(n, *x);
    ExpectNumber(*x, Signed(e.sign, e.magnitude), e.sign, e.len);
    ExpectNothingBeyondCapacity(*x);
  }
}

TEST_F(AddSubDifferential, ComplementMatchesGmp) {
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long i = 0; i < cases && !HasFailure(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    Number x = RandomOperand(random, RandomCapacity(random));
    const int count = std::min<int>(x->MaxLen, x->Len + static_cast<int>(random() % 4) - 1);
    const Before bx(*x);
    Complement(static_cast<std::int16_t>(count), *x);
    EXPECT_EQ(x->Len, bx.len);
    EXPECT_EQ(x->Sign, bx.sign);
    if (count <= 0) {
      EXPECT_EQ(Words(x->Words, x->Words + x->MaxLen), bx.stored);
      continue;
    }
    // The count words read as a number of their own, and the words above them untouched.
    mpz_class low, complement;
    mpz_import(low.get_mpz_t(), static_cast<std::size_t>(count), -1, 2, 0, 0, bx.stored.data());
    mpz_import(complement.get_mpz_t(), static_cast<std::size_t>(count), -1, 2, 0, 0, x->Words);
    const mpz_class modulus = mpz_class(1) << (16 * count);
    EXPECT_EQ(complement, mpz_class((modulus - low) % modulus));
    EXPECT_EQ(Words(x->Words + count, x->Words + x->MaxLen),
              Words(bx.stored.begin() + count, bx.stored.end()));
    ExpectNothingBeyondCapacity(*x);
  }
}

TEST_F(AddSubDifferential, AddWordsMatchesGmp) {
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long i = 0; i < cases && !HasFailure(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const int max_words = kMaxCapacity - 1;  // room for the final carry
    Words a = RandomWords(random, RandomLength(random, max_words));
    Words b = RandomWords(random, RandomLength(random, max_words));
    const auto na = static_cast<std::int16_t>(a.size());
    std::int16_t nb = static_cast<std::int16_t>(b.size());
    mpz_class expected = ToMpz(*MakeNumber(a)) + ToMpz(*MakeNumber(b));
    const int m = std::max<int>(na, nb);
    b.resize(kMaxCapacity + 1, kPoison);
    a.push_back(kPoison);  // never read
    AddWords(a.data(), b.data(), na, nb);
    ASSERT_EQ(nb, m + (WordLength(expected) > m ? 1 : 0));
    mpz_class sum;
    mpz_import(sum.get_mpz_t(), static_cast<std::size_t>(nb), -1, 2, 0, 0, b.data());
    EXPECT_EQ(sum, expected);
    EXPECT_TRUE(std::all_of(b.begin() + nb, b.end(), [](auto w) { return w == kPoison; }));
  }
}

// ---- Shifts ----------------------------------------------------------------------------------

using ShiftDifferential = UnitFixture;

TEST_F(ShiftDifferential, ShiftLeftWordsMatchesGmp) {
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long i = 0; i < cases && !HasFailure(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    Number x = RandomOperand(random, RandomCapacity(random));
    const Before bx(*x);
    const int count = static_cast<int>(random() % 8 ? random() % (bx.capacity - bx.len + 3)
                                                    : random() % (kMaxCapacity + 1));
    fake.output.clear();
    ShiftLeftWords(static_cast<std::int16_t>(count), *x);
    if (bx.len + count > bx.capacity) {
      EXPECT_EQ(fake.output, kTooFar);
      EXPECT_EQ(Words(x->Words, x->Words + x->MaxLen), bx.stored);
      ExpectNumber(*x, bx.value, bx.sign, bx.len);
    } else {
      EXPECT_EQ(fake.output, "");
      ExpectNumber(*x, bx.value << (16 * count), bx.sign, bx.len + count);
    }
    ExpectNothingBeyondCapacity(*x);
  }
}

TEST_F(ShiftDifferential, ShlBitsMatchesGmp) {
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long i = 0; i < cases && !HasFailure(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    Number x = RandomOperand(random, RandomCapacity(random));
    const Before bx(*x);
    const auto count = static_cast<std::uint16_t>(
        random() % 8 ? random() % (16 * (bx.capacity - bx.len) + 48) : random());
    const unsigned words = count / 16, bits = count % 16;
    fake.output.clear();
    if (bx.len == 0 || count == 0) {
      ShlBits(count, *x);
      ExpectNumber(*x, bx.value, bx.sign, bx.len);
      EXPECT_EQ(fake.output, "");
      continue;
    }
    // Bits leaving the top word of a full number are fatal.
    const unsigned out = bits ? bx.stored[static_cast<std::size_t>(bx.len - 1)] >> (16 - bits) : 0;
    if (bx.len == bx.capacity && out != 0) {
      EXPECT_FATAL(fake, ShlBits(count, *x), "shl too big error");
      ExpectNothingBeyondCapacity(*x);
      continue;
    }
    // The bit shift normalizes; the word shift then adds its words, or warns and adds none.
    const mpz_class shifted = bx.magnitude << bits;
    const int len = WordLength(shifted);
    ShlBits(count, *x);
    if (words > 0 && len + static_cast<int>(words) > bx.capacity) {
      EXPECT_EQ(fake.output, kTooFar);
      ExpectNumber(*x, Signed(bx.sign, shifted), bx.sign, len);
    } else {
      EXPECT_EQ(fake.output, "");
      ExpectNumber(*x, Signed(bx.sign, shifted << (16 * words)), bx.sign,
                   len + static_cast<int>(words));
    }
    ExpectNothingBeyondCapacity(*x);
  }
}

TEST_F(ShiftDifferential, Shl1AndShr1MatchGmp) {
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long i = 0; i < cases && !HasFailure(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    Number x = RandomOperand(random, RandomCapacity(random));
    const Before bx(*x);
    fake.output.clear();
    if (random() % 2) {
      Shr1(*x);
      ExpectNumber(*x, Signed(bx.sign, bx.magnitude >> 1), bx.sign, bx.len);
    } else {
      const int out = bx.len > 0 ? bx.stored[static_cast<std::size_t>(bx.len - 1)] >> 15 : 0;
      if (out && bx.len == bx.capacity) {
        EXPECT_FATAL(fake, Shl1(*x), "shl too big error");
        ExpectNothingBeyondCapacity(*x);
        continue;
      }
      Shl1(*x);
      ExpectNumber(*x, bx.value * 2, bx.sign, bx.len + out);
    }
    EXPECT_EQ(fake.output, "");
    ExpectNothingBeyondCapacity(*x);
  }
}

TEST_F(ShiftDifferential, TwoNthMatchesGmp) {
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long i = 0; i < cases && !HasFailure(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    Number x = RandomOperand(random, RandomCapacity(random));
    const Before bx(*x);
    const auto n =
        static_cast<std::uint16_t>(random() % 8 ? random() % (16 * bx.capacity + 32) : random());
    fake.output.clear();
    TwoNth(n, *x);
    if (n / 16 + 1 > bx.capacity) {
      EXPECT_EQ(fake.output, "Two Big in TwoNth\n");
      EXPECT_EQ(Words(x->Words, x->Words + x->MaxLen), bx.stored);
      ExpectNumber(*x, bx.value, bx.sign, bx.len);
    } else {
      EXPECT_EQ(fake.output, "");
      ExpectNumber(*x, mpz_class(1) << n, 1, n / 16 + 1);
    }
    ExpectNothingBeyondCapacity(*x);
  }
}

}  // namespace
}  // namespace vln::test
