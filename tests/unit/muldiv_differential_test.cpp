// Multiply, MulInt, Power and Divide against GMP on random operands of up to 1000 words.
#include <memory>
#include <string>
#include <vector>

#include "support/expected.hpp"
#include "support/limbs.hpp"
#include "support/random_numbers.hpp"
#include "vln/nat/convert.hpp"
#include "vln/nat/div.hpp"
#include "vln/nat/nat.hpp"

namespace vln::test {
namespace {

using MulDivDifferential = UnitFixture;

std::string Describe(const Vln& x) {
  std::string text = "Len " + std::to_string(x.Len) + " Sign " + std::to_string(x.Sign);
  return x.Len <= 8 ? text + " value " + ToMpz(x).get_str(16) : text;
}

// x holds exactly value, normalized, with the given sign (which a zero carries too).
void ExpectNumber(const Vln& x, const mpz_class& value, std::int16_t sign,
                  const std::string& what) {
  EXPECT_EQ(ToMpz(x), value) << what << ": " << Describe(x);
  EXPECT_EQ(x.Len, WordLength(value)) << what << ": " << Describe(x);
  EXPECT_EQ(x.Sign, sign) << what << ": " << Describe(x);
}

void ExpectUnchanged(const Vln& x, const Vln& before, const std::string& what) {
  EXPECT_EQ(x.Len, before.Len) << what;
  EXPECT_EQ(x.Sign, before.Sign) << what;
  EXPECT_EQ(WordsOf(x), WordsOf(before)) << what;
}

std::string Warnings(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "multiply result - too big error\n";
  return text;
}

TEST_F(MulDivDifferential, MultiplyMatchesGmp) {
  auto random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long c = 0; c < cases; ++c) {
    Number x = RandomNumber(random, {.allow_leading_zeros = true});
    // Mostly products that fit, now and then one that the length test refuses.
    const int room = random() % 8 == 0 ? kMaxCapacity : kMaxCapacity - x->Len;
    Number y = RandomNumber(random, {.max_words = room, .allow_leading_zeros = true});
    const bool square = random() % 16 == 0;
    const Vln& multiplier = square ? *x : *y;
    const Number x_before = MakeNumber(WordsOf(*x), x->Sign);
    const Number y_before = MakeNumber(WordsOf(multiplier), multiplier.Sign);
    const std::string what = "case " + std::to_string(c) + ": " + std::to_string(x->Len) +
                             " words times " + std::to_string(multiplier.Len);

    fake.output.clear();
    Multiply(multiplier, *x);
    if (x_before->Len + y_before->Len > kMaxCapacity) {
      EXPECT_EQ(fake.output, Warnings(1)) << what;
      ExpectUnchanged(*x, *x_before, what);
    } else {
      EXPECT_EQ(fake.output, "") << what;
      ExpectNumber(*x, ToMpz(*x_before) * ToMpz(*y_before),
                   static_cast<std::int16_t>(x_before->Sign * y_before->Sign), what);
    }
    if (!square) ExpectUnchanged(*y, *y_before, what + " (multiplier)");
  }
}

// Every pair of lengths around the products that are formed on the stack (up to 16 words, and
// up to 128 words a factor), with words that carry, in targets of every working size from a
// word up; 130 cuts into the top limb of products of about 128 words.
TEST_F(MulDivDifferential, ShortProductsMatchGmp) {
  auto random = DifferentialRandom();
  std::vector<int> lengths;
  for (int n = 0; n <= 20; ++n) lengths.push_back(n);
  for (int n : {29, 31, 33, 36, 61, 63, 64, 65, 66, 67, 125, 127, 128, 129, 132}) {
    lengths.push_back(n);
  }
  for (int working : {40, 1, 7, 33, 130, kMaxCapacity}) {
    StartUnit(static_cast<std::int16_t>(working));
    for (int xn : lengths) {
      for (int yn : lengths) {
        std::vector<std::uint16_t> xw = RandomWords(random, xn), yw = RandomWords(random, yn);
        if (random() % 4 == 0 && xn > 0) xw.back() = 0;  // a zero word on top
        Number x = MakeNumber(xw, random() % 2 ? 1 : -1, static_cast<std::int16_t>(working));
        Number y = MakeNumber(yw, random() % 2 ? 1 : -1);
        const bool square = xn == yn && random() % 3 == 0;
        const Vln& multiplier = square ? *x : *y;
        const mpz_class expected = ToMpz(*x) * ToMpz(multiplier);
        const auto sign = static_cast<std::int16_t>(x->Sign * multiplier.Sign);
        const std::string what = std::to_string(xn) + " words times " + std::to_string(yn) +
                                 (square ? " (square)" : "") + ", MaxWords " +
                                 std::to_string(working);
        std::fill_n(ProdAcc().Words, working, kPoison);
        fake.output.clear();
        Multiply(multiplier, *x);
        if (xn + yn > working) {
          EXPECT_EQ(fake.output, Warnings(1)) << what;
          continue;
        }
        ExpectNumber(*x, expected, sign, what);
        for (int i = 0; i < working; ++i) {
          EXPECT_EQ(ProdAcc().Words[i], i < xn + yn ? x->Words[i] : 0) << what << ", word " << i;
        }
      }
    }
  }
}

TEST_F(MulDivDifferential, SquareMatchesGmp) {
  auto random = DifferentialRandom();
  const long cases = DifferentialCases() / 4;
  for (long c = 0; c < cases; ++c) {
    Number x = RandomNumber(random, {.max_words = kMaxCapacity / 2, .allow_leading_zeros = true});
    const mpz_class value = ToMpz(*x);
    const int len = x->Len;
    Multiply(*x, *x);
    ExpectNumber(*x, value * value, 1, "case " + std::to_string(c) + ": " + std::to_string(len));
  }
  EXPECT_EQ(fake.output, "");
}

TEST_F(MulDivDifferential, MulIntMatchesGmp) {
  auto random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long c = 0; c < cases; ++c) {
    Number x = RandomNumber(random, {.allow_leading_zeros = true});
    const auto n = static_cast<std::int16_t>(random());
    const Number before = MakeNumber(WordsOf(*x), x->Sign);
    const std::string what =
        "case " + std::to_string(c) + ": " + Describe(*before) + " times " + std::to_string(n);
    fake.output.clear();
    MulInt(n, *x);
    if (before->Len + 1 > kMaxCapacity) {
      EXPECT_EQ(fake.output, Warnings(1)) << what;
      ExpectUnchanged(*x, *before, what);
    } else {
      EXPECT_EQ(fake.output, "") << what;
      ExpectNumber(*x, ToMpz(*before) * n,
                   static_cast<std::int16_t>(before->Sign * (n < 0 ? -1 : 1)), what);
    }
  }
}

// The powers that fit by the length test are made, every other multiplication warns.
TEST_F(MulDivDifferential, PowerMatchesGmp) {
  auto random = DifferentialRandom();
  const long cases = DifferentialCases() / 4;
  for (long c = 0; c < cases; ++c) {
    Number x =
        RandomNumber(random, {.max_words = RandomLength(random, 60), .allow_leading_zeros = true});
    const auto n = static_cast<std::int16_t>(random() % 4 == 0 ? random() % 65536 : random() % 40);
    const Number before = MakeNumber(WordsOf(*x), x->Sign);
    const std::string what =
        "case " + std::to_string(c) + ": " + Describe(*before) + " to " + std::to_string(n);
    if (n > 2000) continue;  // a long run of warnings tells nothing new

    mpz_class value = ToMpz(*before);
    int len = before->Len;
    int refused = 0;
    std::int16_t sign = before->Sign;
    for (int i = 1; i < n; ++i) {
      if (len + before->Len > kMaxCapacity) {
        ++refused;
      } else {
        value *= ToMpz(*before);
        len = WordLength(value);
        sign = static_cast<std::int16_t>(sign * before->Sign);
      }
    }
    fake.output.clear();
    Power(n, *x);
    EXPECT_EQ(fake.output, Warnings(refused)) << what;
    if (n < 2 || refused == n - 1) {
      ExpectUnchanged(*x, *before, what);
    } else {
      ExpectNumber(*x, value, sign, what);
    }
  }
}

// What a power leaves behind: the text, every word of x (stored or not), and the words of the
// accumulators and of Work(1) over the working size.
struct PowerEffects {
  std::string output;
  std::int16_t len, sign;
  std::vector<std::uint16_t> x_words, prod_acc, carry_acc, base_words;
  std::int16_t base_len, base_sign;
  bool operator==(const PowerEffects&) const = default;
};

std::string Hex(const std::vector<std::uint16_t>& words) {
  mpz_class value;
  mpz_import(value.get_mpz_t(), words.size(), -1, 2, 0, 0, words.data());
  return "0x" + value.get_str(16);
}

void PrintTo(const PowerEffects& e, std::ostream* out) {
  *out << "{output \"" << e.output << "\", Len " << e.len << " Sign " << e.sign << " words "
       << Hex(e.x_words) << ", ProdAcc " << Hex(e.prod_acc) << ", CarryAcc " << Hex(e.carry_acc)
       << ", Work(1) Len " << e.base_len << " Sign " << e.base_sign << " words "
       << Hex(e.base_words) << "}";
}

// Runs Power(n, x) on a copy of x, or with reference set the n - 1 calls of Multiply that it
// stands for, from poisoned work numbers.
PowerEffects RunPower(platform::FakeServices& fake, const Vln& x, std::int16_t n, bool reference) {
  const auto target = std::make_unique<Vln>(x);
  const int max_words = GetMaxWords();
  for (Vln* work : {&ProdAcc(), &CarryAcc(), &Work(1)})
    std::fill_n(work->Words, max_words, kPoison);
  fake.output.clear();
  if (reference) {
    Copy(*target, Work(1));
    for (int i = 1; i < n; ++i) Multiply(Work(1), *target);
  } else {
    Power(n, *target);
  }
  auto words = [max_words](const Vln& v) {
    return std::vector<std::uint16_t>(v.Words, v.Words + max_words);
  };
  return {fake.output,      target->Len,
          target->Sign,     std::vector<std::uint16_t>(target->Words, target->Words + kMaxCapacity),
          words(ProdAcc()), words(CarryAcc()),
          words(Work(1)),   Work(1).Len,
          Work(1).Sign};
}

// Power against the n - 1 multiplications it replaces, on bases of every kind (zeros of no word
// and of zero words, ±1, powers of 65536, small numbers with factors of two, zero words on top),
// exponents up to 32767, targets that refuse early, late or never, and working sizes below the
// target's capacity.
TEST_F(MulDivDifferential, PowerHasTheEffectsOfRepeatedMultiply) {
  auto random = DifferentialRandom();
  const long cases = DifferentialCases() / 4;
  for (long c = 0; c < cases; ++c) {
    if (c % 64 == 0) {
      const std::int16_t sizes[] = {1, 5, 40, 180, kMaxCapacity};
      StartUnit(random() % 2 ? sizes[random() % 5]
                             : static_cast<std::int16_t>(1 + random() % 1000));
    }
    const int max_words = GetMaxWords();
    const auto sign = static_cast<std::int16_t>(random() % 2 ? -1 : 1);
    const int zeros_on_top = random() % 4 == 0 ? static_cast<int>(random() % 7) : 0;
    std::vector<std::uint16_t> words;
    const unsigned kind = random() % 8;
    if (kind == 0) {
      words.assign(random() % 3, 0);
    } else if (kind == 1) {
      words = {1};
    } else if (kind == 2) {
      words.assign(random() % 4, 0);
      words.push_back(1);
    } else if (kind == 3) {  // a small odd number times a power of two, as 10 is
      words.assign(random() % 3, 0);
      words.push_back(static_cast<std::uint16_t>((1 + 2 * (random() % 300)) << (random() % 7)));
    } else {
      words = WordsOf(*RandomNumber(random, {.max_words = std::min(max_words, 60)}));
    }
    words.resize(words.size() + zeros_on_top, 0);
    if (static_cast<int>(words.size()) > max_words) words.resize(max_words);
    const int len = static_cast<int>(words.size());
    const int capacity = random() % 2 ? max_words : len + static_cast<int>(random() % (1001 - len));
    Number x = MakeNumber(words, sign, static_cast<std::int16_t>(capacity));
    const bool small_base = kind <= 1 || ((kind == 2 || kind == 3) && random() % 2);
    const auto n = static_cast<std::int16_t>(random() % 4 != 0 ? static_cast<int>(random() % 45) - 4
                                             : small_base      ? static_cast<int>(random() % 32768)
                                                               : static_cast<int>(random() % 2000));
    const std::string what = "case " + std::to_string(c) + ": " + Describe(*x) + " of capacity " +
                             std::to_string(capacity) + " to " + std::to_string(n) + ", MaxWords " +
                             std::to_string(max_words);

    const PowerEffects expected = RunPower(fake, *x, n, true);
    const PowerEffects effects = RunPower(fake, *x, n, false);
    ASSERT_EQ(effects, expected) << what;
    const int refused = static_cast<int>(expected.output.size() / Warnings(1).size());
    if (n >= 2 && refused < n - 1) {
      mpz_class power;
      mpz_pow_ui(power.get_mpz_t(), ToMpz(*x).get_mpz_t(), static_cast<unsigned long>(n - refused));
      EXPECT_EQ(
          ToMpz(*MakeNumber(std::vector<std::uint16_t>(expected.x_words.begin(),
                                                       expected.x_words.begin() + expected.len),
                            expected.sign)),
          power)
          << what;
      EXPECT_EQ(expected.len, WordLength(power)) << what;
    }
  }
}

// A divisor and a dividend of related lengths: equal tops, one limb, one word, far shorter.
void RandomDivision(std::mt19937_64& random, Number& d, Number& x) {
  x = RandomNumber(random, {.allow_leading_zeros = true});
  const int max_divisor = random() % 4 == 0 ? kMaxCapacity : std::max<int>(x->Len, 1);
  do {
    d = RandomNumber(random,
                     {.max_words = RandomLength(random, max_divisor), .allow_leading_zeros = true});
  } while (ToMpz(*d) == 0);
  if (random() % 8 == 0) {  // x = q·d + r with a remainder just below d, or exactly d·q
    mpz_class dv = abs(ToMpz(*d));
    mpz_class q = abs(ToMpz(*x)) / dv;
    mpz_class value = q * dv + (random() % 2 ? dv - 1 : mpz_class(0));
    if (WordLength(value) <= kMaxCapacity) x = FromMpz(x->Sign < 0 ? mpz_class(-value) : value);
  }
}

TEST_F(MulDivDifferential, DivideMatchesGmp) {
  auto random = DifferentialRandom();
  const long cases = DifferentialCases();
  for (long c = 0; c < cases; ++c) {
    Number d;
    Number x;
    RandomDivision(random, d, x);
    Number r = RandomNumber(random);  // old contents must not show through
    const Number d_before = MakeNumber(WordsOf(*d), d->Sign);
    const mpz_class dividend = ToMpz(*x);
    const mpz_class divisor = ToMpz(*d);
    const std::string what = "case " + std::to_string(c) + ": " + std::to_string(x->Len) +
                             " words by " + std::to_string(d->Len);

    fake.output.clear();
    Divide(*d, *r, *x);
    EXPECT_EQ(fake.output, "") << what;
    ExpectUnchanged(*d, *d_before, what + " (divisor)");
    if (abs(dividend) < abs(divisor)) {
      ExpectNumber(*x, 0, 1, what + " quotient");
      ExpectNumber(*r, abs(dividend), 1, what + " remainder");
    } else {
      const mpz_class q = abs(dividend) / abs(divisor);
      const mpz_class rem = abs(dividend) % abs(divisor);
      const std::int16_t s = (dividend < 0) != (divisor < 0) ? -1 : 1;
      ExpectNumber(*x, s * q, s, what + " quotient");
      ExpectNumber(*r, s * rem, s, what + " remainder");
      ExpectNumber(Work(5), s * q, s, what + " Work(5)");
    }
    ExpectNumber(DivWork(), abs(divisor), 1, what + " DivWork");
  }
}

// Every pair of lengths up to a few words past those that go on limbs on the stack, the divisor
// one word longer than the dividend too, in both signs and in the shapes that reach the quotient
// corrections: random words, all ones, a top word of 1, a remainder of zero or of d - 1; now and
// then with a zero word on top. Besides the results, Work(5) and r must hold zero words from
// their lengths up to the dividend's Len.
TEST_F(MulDivDifferential, DivideOfEveryShortLengthPair) {
  auto random = DifferentialRandom();
  constexpr int kLongest = nat::kShortLimbs * nat::kWordsPerLimb + 2;
  // Shapes 0 to 2 are the words' shapes; 3 and 4 random words with the remainder set.
  auto words = [&random](int n, int shape) {
    std::vector<std::uint16_t> w = RandomWords(random, n);
    if (shape == 1) std::fill(w.begin(), w.end(), 0xFFFF);
    if (shape == 2 || w.back() == 0) w.back() = 1;
    return w;
  };
  for (int xn = 1; xn <= kLongest; ++xn) {
    for (int dn = 1; dn <= xn + 1; ++dn) {
      for (int shape = 0; shape < 5 * 4; ++shape) {  // each shape four times
        const std::int16_t x_sign = shape % 2 == 0 ? 1 : -1;
        const std::int16_t d_sign = (xn + dn) % 2 == 0 ? 1 : -1;
        const int word_shape = shape % 5 < 3 ? shape % 5 : 0;
        // Now and then a zero word on top of either operand, which the division must drop.
        std::vector<std::uint16_t> d_words = words(dn, word_shape);
        if ((dn + shape) % 4 == 0) d_words.push_back(0);
        Number d = MakeNumber(d_words, d_sign);
        const Number d_before = MakeNumber(d_words, d_sign);
        const mpz_class divisor = ToMpz(*d);
        mpz_class dividend = ToMpz(*MakeNumber(words(xn, word_shape)));
        if (shape % 5 >= 3 && dividend >= abs(divisor)) {  // a remainder of 0, or of |d| - 1
          dividend -= dividend % abs(divisor) + (shape % 5 == 4 ? 1 : 0);
        }
        std::vector<std::uint16_t> x_words = WordsOf(*FromMpz(dividend));
        if ((xn + shape) % 3 == 0) x_words.push_back(0);
        Number x = MakeNumber(x_words, x_sign);
        const int length = x->Len;
        Number r = RandomNumber(random);
        const std::string what = std::to_string(length) + " words by " + std::to_string(dn) +
                                 ", shape " + std::to_string(shape) + ": " + ToMpz(*x).get_str(16) +
                                 " / " + divisor.get_str(16);
        Divide(*d, *r, *x);
        const mpz_class q = dividend / abs(divisor);
        const mpz_class rem = dividend % abs(divisor);
        const std::int16_t s = q == 0 ? 1 : static_cast<std::int16_t>(x_sign * d_sign);
        ExpectNumber(*x, s * q, s, what + " quotient");
        ExpectNumber(*r, s * rem, s, what + " remainder");
        ExpectNumber(Work(5), s * q, s, what + " Work(5)");
        ExpectNumber(DivWork(), abs(divisor), 1, what + " DivWork");
        ExpectUnchanged(*d, *d_before, what + " (divisor)");
        for (int i = r->Len; i < length; ++i) ASSERT_EQ(r->Words[i], 0) << what << " r word " << i;
        for (int i = Work(5).Len; i < length; ++i)
          ASSERT_EQ(Work(5).Words[i], 0) << what << " Work(5) word " << i;
      }
    }
  }
  EXPECT_EQ(fake.output, "");
}

// The limb layer on its own, which other operations use directly: every routine against GMP.
using nat::Limb;
using nat::test::Limbs;
using nat::test::LimbsOf;
using nat::test::ValueOf;

Limbs RandomLimbs(std::mt19937_64& random, int n) {
  const std::vector<std::uint16_t> words = RandomWords(random, nat::kWordsPerLimb * n);
  Limbs a(static_cast<std::size_t>(n));
  nat::FromWords(a.data(), words.data(), nat::kWordsPerLimb * n);
  return a;
}

mpz_class Power2(int bits) {
  return mpz_class(1) << bits;
}

TEST(MulDivDifferentialLimbs, LimbRoutinesMatchGmp) {
  auto random = DifferentialRandom();
  const long cases = DifferentialCases() / 2;
  for (long c = 0; c < cases; ++c) {
    const int n = 1 + static_cast<int>(random() % (2 * nat::kMaxLimbs));
    const Limbs a = RandomLimbs(random, n);
    const Limbs b = RandomLimbs(random, n);
    const Limb m = RandomLimbs(random, 1)[0];
    const mpz_class va = ValueOf(a);
    const mpz_class vb = ValueOf(b);
    const mpz_class limbs_top = Power2(nat::kLimbBits * n);
    const std::string what = "case " + std::to_string(c) + ", " + std::to_string(n) + " limbs";
    Limbs r(static_cast<std::size_t>(n));

    Limb out = nat::Add(r.data(), a.data(), b.data(), n);
    EXPECT_EQ(ValueOf(r) + ValueOf(out) * limbs_top, va + vb) << what;
    out = nat::Sub(r.data(), a.data(), b.data(), n);
    EXPECT_EQ(ValueOf(r) - ValueOf(out) * limbs_top, va - vb) << what;
    out = nat::Add1(r.data(), a.data(), n, m);
    EXPECT_EQ(ValueOf(r) + ValueOf(out) * limbs_top, va + ValueOf(m)) << what;
    out = nat::Sub1(r.data(), a.data(), n, m);
    EXPECT_EQ(ValueOf(r) - ValueOf(out) * limbs_top, va - ValueOf(m)) << what;
    out = nat::Mul1(r.data(), a.data(), n, m);
    EXPECT_EQ(ValueOf(r) + ValueOf(out) * limbs_top, va * ValueOf(m)) << what;
    r = b;
    out = nat::AddMul1(r.data(), a.data(), n, m);
    EXPECT_EQ(ValueOf(r) + ValueOf(out) * limbs_top, vb + va * ValueOf(m)) << what;
    r = b;
    out = nat::SubMul1(r.data(), a.data(), n, m);
    EXPECT_EQ(ValueOf(r) - ValueOf(out) * limbs_top, vb - va * ValueOf(m)) << what;

    const unsigned shift = 1 + static_cast<unsigned>(random() % (nat::kLimbBits - 1));
    r = a;
    out = nat::ShiftLeft(r.data(), r.data(), n, shift);
    EXPECT_EQ(ValueOf(r) + ValueOf(out) * limbs_top, va << shift) << what;
    r = a;
    out = nat::ShiftRight(r.data(), r.data(), n, shift);
    EXPECT_EQ(ValueOf(r), va >> shift) << what;
    EXPECT_EQ(ValueOf(out) >> (nat::kLimbBits - shift), va % Power2(static_cast<int>(shift)))
        << what;

    // Products of any two lengths, squares among them.
    const int an = static_cast<int>(random() % (nat::kMaxLimbs + 1));
    const bool square = random() % 4 == 0;
    const Limbs x = RandomLimbs(random, an);
    const Limbs y =
        square ? x : RandomLimbs(random, static_cast<int>(random() % (nat::kMaxLimbs + 1)));
    const int bn = static_cast<int>(y.size());
    Limbs product(static_cast<std::size_t>(an + bn));
    nat::Mul(product.data(), x.data(), an, square ? x.data() : y.data(), bn,
             nat::test::TestArena());
    EXPECT_EQ(ValueOf(product), ValueOf(x) * ValueOf(y)) << what;
    if (square) {
      Limbs sqr(static_cast<std::size_t>(2 * an));
      nat::Sqr(sqr.data(), x.data(), an, nat::test::TestArena());
      EXPECT_EQ(ValueOf(sqr), ValueOf(x) * ValueOf(x)) << what << ", Sqr";
    }

    // Short division, in place too, by any nonzero limb.
    const Limb divisor = m != 0 ? m >> (random() % nat::kLimbBits) | 1 : 3;
    r = a;
    const Limb rem = nat::DivRem1(r.data(), r.data(), n, divisor);
    EXPECT_EQ(ValueOf(r), va / ValueOf(divisor)) << what;
    EXPECT_EQ(ValueOf(rem), va % ValueOf(divisor)) << what;

    // Long division by a divisor of 2 to n limbs.
    if (n >= 2) {
      const int dn = 2 + static_cast<int>(random() % (n - 1));
      Limbs d(b.begin(), b.begin() + dn);
      if (d.back() == 0) d.back() = 1 + random() % 7;
      Limbs q(static_cast<std::size_t>(n - dn + 1));
      Limbs remainder(static_cast<std::size_t>(dn));
      nat::DivRem(q.data(), remainder.data(), a.data(), n, d.data(), dn, nat::test::TestArena());
      EXPECT_EQ(ValueOf(q), va / ValueOf(d)) << what;
      EXPECT_EQ(ValueOf(remainder), va % ValueOf(d)) << what;
    }
  }
}

// Operands of n limbs that are random, all ones (the most carries in every row and in the
// combining of partial products), or all ones but the top limb, or a lone top bit.
enum class ProductShape { kRandom, kAllOnes, kOnesUnderOne, kTopBit };
constexpr ProductShape kProductShapes[] = {ProductShape::kRandom, ProductShape::kAllOnes,
                                           ProductShape::kOnesUnderOne, ProductShape::kTopBit};

Limbs MakeFactor(std::mt19937_64& random, int n, ProductShape shape) {
  Limbs a = RandomLimbs(random, n);
  if (shape == ProductShape::kRandom || n == 0) return a;
  a.assign(a.size(), shape == ProductShape::kTopBit ? 0 : ~Limb{0});
  if (shape == ProductShape::kOnesUnderOne) a.back() = 1;
  if (shape == ProductShape::kTopBit) a.back() = Limb{1} << (nat::kLimbBits - 1);
  return a;
}

constexpr Limb kGuard = static_cast<Limb>(0xC3C3C3C3C3C3C3C3u);

// Mul (and Sqr, for equal operands) into a result with guard limbs on both sides: the product
// and nothing outside it.
void ExpectProduct(const Limbs& a, const Limbs& b, bool square, const std::string& what) {
  const int an = static_cast<int>(a.size());
  const int bn = static_cast<int>(b.size());
  const mpz_class expected = ValueOf(a) * ValueOf(b);
  Limbs r(static_cast<std::size_t>(an + bn + 2), kGuard);
  nat::Mul(r.data() + 1, a.data(), an, square ? a.data() : b.data(), bn, nat::test::TestArena());
  EXPECT_EQ(ValueOf(r.data() + 1, an + bn), expected) << what;
  EXPECT_EQ(r.front(), kGuard) << what;
  EXPECT_EQ(r.back(), kGuard) << what;
  if (!square) return;
  r.assign(r.size(), kGuard);
  nat::Sqr(r.data() + 1, a.data(), an, nat::test::TestArena());
  EXPECT_EQ(ValueOf(r.data() + 1, 2 * an), expected) << what << ", Sqr";
  EXPECT_EQ(r.front(), kGuard) << what << ", Sqr";
  EXPECT_EQ(r.back(), kGuard) << what << ", Sqr";
}

std::string ProductName(int an, int bn, int shape) {
  return std::to_string(an) + " limbs times " + std::to_string(bn) + ", shape " +
         std::to_string(shape);
}

// Every pair of lengths up to 90 limbs, across the change from schoolbook rows to splitting,
// with the shape of each pair drawn at random.
TEST(MulDivDifferentialLimbs, MulOfEveryShortLengthPair) {
  auto random = DifferentialRandom();
  for (int an = 0; an <= 90; ++an) {
    for (int bn = 0; bn <= 90; ++bn) {
      const int shape = static_cast<int>(random() % std::size(kProductShapes));
      const Limbs a = MakeFactor(random, an, kProductShapes[shape]);
      const Limbs b = MakeFactor(random, bn, kProductShapes[shape]);
      ExpectProduct(a, b, false, ProductName(an, bn, shape));
    }
  }
}

// Squares and balanced products of every length up to the longest square of the unit's numbers,
// in every shape: each threshold and each way a length halves meets all of them.
TEST(MulDivDifferentialLimbs, SqrAndBalancedMulOfEveryLength) {
  auto random = DifferentialRandom();
  for (int n = 0; n <= 2 * nat::kMaxLimbs; ++n) {
    for (int shape = 0; shape < static_cast<int>(std::size(kProductShapes)); ++shape) {
      const Limbs a = MakeFactor(random, n, kProductShapes[shape]);
      const Limbs b = MakeFactor(random, n, kProductShapes[shape]);
      ExpectProduct(a, a, true, ProductName(n, n, shape) + " (square)");
      ExpectProduct(a, b, false, ProductName(n, n, shape));
    }
  }
}

// Unbalanced products of long operands: the longer one cut into pieces of the shorter length,
// with a short last piece of every kind.
TEST(MulDivDifferentialLimbs, MulOfRandomLongLengths) {
  auto random = DifferentialRandom();
  const long cases = DifferentialCases() / 2;
  for (long c = 0; c < cases; ++c) {
    const int an = 1 + static_cast<int>(random() % (2 * nat::kMaxLimbs));
    const int bn = 1 + static_cast<int>(random() % an);
    const int shape = static_cast<int>(random() % std::size(kProductShapes));
    const Limbs a = MakeFactor(random, an, kProductShapes[shape]);
    const Limbs b = MakeFactor(random, bn, kProductShapes[shape]);
    ExpectProduct(a, b, false, ProductName(an, bn, shape));
  }
}

// Divisors of the shapes that put quotient estimates furthest off: a top limb of 1 (the largest
// normalizing shift), all ones, a lone top bit, and a top limb of 1, of a lone top bit or of all
// ones over all ones or zeros.
enum class DivisorShape {
  kRandom,
  kTopOne,
  kAllOnes,
  kTopBit,
  kTopOneOverOnes,
  kTopBitOverOnes,
  kOnesOverZeros
};
constexpr DivisorShape kDivisorShapes[] = {
    DivisorShape::kRandom,       DivisorShape::kTopOne,         DivisorShape::kAllOnes,
    DivisorShape::kTopBit,       DivisorShape::kTopOneOverOnes, DivisorShape::kTopBitOverOnes,
    DivisorShape::kOnesOverZeros};

// Dividends: random, all ones, with a remainder of d - 1, a multiple of d, d·B^j - 1 (quotient
// limbs all ones, whose remainders keep the divisor's top limbs), and zero limbs on top.
enum class DividendShape {
  kRandom,
  kAllOnes,
  kRemainderBelowDivisor,
  kMultiple,
  kAllOnesQuotient,
  kZerosOnTop
};
constexpr DividendShape kDividendShapes[] = {DividendShape::kRandom,
                                             DividendShape::kAllOnes,
                                             DividendShape::kRemainderBelowDivisor,
                                             DividendShape::kMultiple,
                                             DividendShape::kAllOnesQuotient,
                                             DividendShape::kZerosOnTop};

Limbs MakeDivisor(std::mt19937_64& random, int dn, DivisorShape shape) {
  constexpr Limb kOnes = ~Limb{0};
  Limbs d = RandomLimbs(random, dn);
  switch (shape) {
    case DivisorShape::kRandom:
      if (d.back() == 0) d.back() = 1 + random() % 7;
      break;
    case DivisorShape::kTopOne:
      d.back() = 1;
      break;
    case DivisorShape::kAllOnes:
      d.assign(d.size(), kOnes);
      break;
    case DivisorShape::kTopBit:
      d.assign(d.size(), 0);
      d.back() = Limb{1} << (nat::kLimbBits - 1);
      break;
    case DivisorShape::kTopOneOverOnes:
      d.assign(d.size(), kOnes);
      d.back() = 1;
      break;
    case DivisorShape::kTopBitOverOnes:
      d.assign(d.size(), kOnes);
      d.back() = Limb{1} << (nat::kLimbBits - 1);
      break;
    case DivisorShape::kOnesOverZeros:
      d.assign(d.size(), 0);
      d.back() = kOnes;
      break;
  }
  return d;
}

// A dividend of exactly an limbs (zero limbs on top allowed).
Limbs MakeDividend(std::mt19937_64& random, int an, const Limbs& d, DividendShape shape) {
  const mpz_class dv = ValueOf(d);
  const mpz_class top = Power2(nat::kLimbBits * an);
  mpz_class value = ValueOf(RandomLimbs(random, an));
  switch (shape) {
    case DividendShape::kRandom:
      break;
    case DividendShape::kAllOnes:
      value = top - 1;
      break;
    case DividendShape::kRemainderBelowDivisor:
      value = value / dv * dv + dv - 1;
      if (value >= top) value -= dv;
      break;
    case DividendShape::kMultiple:
      value = value / dv * dv;
      break;
    case DividendShape::kAllOnesQuotient: {
      const int dn = static_cast<int>(d.size());
      const int j = static_cast<int>(random() % static_cast<unsigned>(an - dn + 1));
      value = (dv << (nat::kLimbBits * j)) - 1 - static_cast<unsigned>(random() % 3);
      if (value < 0) value = 0;
      break;
    }
    case DividendShape::kZerosOnTop:
      value = ValueOf(RandomLimbs(random, 1 + static_cast<int>(random() % an)));
      break;
  }
  return LimbsOf(value, static_cast<std::size_t>(an));
}

// DivRem's quotient and remainder, every limb of both, against GMP.
void ExpectDivRem(const Limbs& a, const Limbs& d, const std::string& what) {
  const int an = static_cast<int>(a.size());
  const int dn = static_cast<int>(d.size());
  const Limbs a_before = a;
  const Limbs d_before = d;
  Limbs q(static_cast<std::size_t>(an - dn + 1), static_cast<Limb>(0x5A5A5A5A5A5A5A5Au));
  Limbs rem(static_cast<std::size_t>(dn), static_cast<Limb>(0xA5A5A5A5A5A5A5A5u));
  nat::DivRem(q.data(), rem.data(), a.data(), an, d.data(), dn, nat::test::TestArena());
  const mpz_class va = ValueOf(a);
  const mpz_class vd = ValueOf(d);
  EXPECT_EQ(ValueOf(q), va / vd) << what;
  EXPECT_EQ(ValueOf(rem), va % vd) << what;
  EXPECT_EQ(a, a_before) << what;
  EXPECT_EQ(d, d_before) << what;
}

std::string DivisionName(int an, int dn, int divisor_shape, int dividend_shape) {
  return std::to_string(an) + " limbs by " + std::to_string(dn) + ", divisor shape " +
         std::to_string(divisor_shape) + ", dividend shape " + std::to_string(dividend_shape);
}

// The short division on the stack, unrolled for each pair of lengths: every pair up to
// kShortLimbs limbs in every shape of divisor and dividend, with a guard limb after each result.
TEST(MulDivDifferentialLimbs, DivRemShortOfEveryLengthPairAndShape) {
  auto random = DifferentialRandom();
  for (int dn = 2; dn <= nat::kShortLimbs; ++dn) {
    for (int an = dn; an <= nat::kShortLimbs; ++an) {
      for (int divisor_shape = 0; divisor_shape < static_cast<int>(std::size(kDivisorShapes));
           ++divisor_shape) {
        // Each dividend shape eight times.
        for (int trial = 0; trial < 8 * static_cast<int>(std::size(kDividendShapes)); ++trial) {
          const int dividend_shape = trial % static_cast<int>(std::size(kDividendShapes));
          const Limbs d = MakeDivisor(random, dn, kDivisorShapes[divisor_shape]);
          const Limbs a = MakeDividend(random, an, d, kDividendShapes[dividend_shape]);
          const std::string what = DivisionName(an, dn, divisor_shape, dividend_shape);
          const int qn = an - dn + 1;
          Limbs q(static_cast<std::size_t>(qn + 1), nat::test::kGuard);
          Limbs rem(static_cast<std::size_t>(dn + 1), nat::test::kGuard);
          nat::DivRemShort(q.data(), rem.data(), a.data(), an, d.data(), dn);
          EXPECT_EQ(q.back(), nat::test::kGuard) << what;
          EXPECT_EQ(rem.back(), nat::test::kGuard) << what;
          q.pop_back();
          rem.pop_back();
          EXPECT_EQ(ValueOf(q), ValueOf(a) / ValueOf(d)) << what;
          EXPECT_EQ(ValueOf(rem), ValueOf(a) % ValueOf(d)) << what;
        }
      }
    }
  }
}

// Every divisor length and quotient length up to 72 limbs, where the division changes from one
// quotient limb at a time to splitting the quotient, with shapes drawn at random.
TEST(MulDivDifferentialLimbs, DivRemOfEveryShortLength) {
  auto random = DifferentialRandom();
  for (int dn = 2; dn <= 72; ++dn) {
    for (int qn = 1; qn <= 72; ++qn) {
      const int an = dn + qn - 1;
      const int divisor_shape = static_cast<int>(random() % std::size(kDivisorShapes));
      const int dividend_shape = static_cast<int>(random() % std::size(kDividendShapes));
      const Limbs d = MakeDivisor(random, dn, kDivisorShapes[divisor_shape]);
      const Limbs a = MakeDividend(random, an, d, kDividendShapes[dividend_shape]);
      ExpectDivRem(a, d, DivisionName(an, dn, divisor_shape, dividend_shape));
    }
  }
}

// Long divisors and dividends up to 2·kMaxLimbs limbs, balanced and not, in every shape.
TEST(MulDivDifferentialLimbs, DivRemOfLongOperandsInEveryShape) {
  auto random = DifferentialRandom();
  constexpr int kMaxDividend = 2 * nat::kMaxLimbs;
  const struct {
    int an, dn;
  } sizes[] = {
      {kMaxDividend, 2},   {kMaxDividend, 33},
      {kMaxDividend, 64},  {kMaxDividend, 125},
      {kMaxDividend, 126}, {kMaxDividend, 167},
      {kMaxDividend, 249}, {kMaxDividend, 250},
      {kMaxDividend, 251}, {kMaxDividend, 400},
      {kMaxDividend, 499}, {kMaxDividend, 500},
      {250, 125},          {249, 125},
      {251, 125},          {250, 126},
      {200, 100},          {129, 65},
      {127, 64},           {300, 97},
      {160, 33},           {97, 64},
      {257, 128},          {2 * 250 - 1, 250},
  };
  for (const auto& size : sizes) {
    for (int divisor_shape = 0; divisor_shape < static_cast<int>(std::size(kDivisorShapes));
         ++divisor_shape) {
      for (int dividend_shape = 0; dividend_shape < static_cast<int>(std::size(kDividendShapes));
           ++dividend_shape) {
        const Limbs d = MakeDivisor(random, size.dn, kDivisorShapes[divisor_shape]);
        const Limbs a = MakeDividend(random, size.an, d, kDividendShapes[dividend_shape]);
        ExpectDivRem(a, d, DivisionName(size.an, size.dn, divisor_shape, dividend_shape));
      }
    }
  }
}

}  // namespace
}  // namespace vln::test
