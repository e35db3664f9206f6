// Every operator of BasicInteger against GMP on random operands of every size up to the
// capacity, both signs, for Integer and two small capacities: the exact result where it lies in
// the range, std::overflow_error and every operand unchanged where it does not.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/integer_gmp.hpp"
#include "support/random_numbers.hpp"

namespace vln::test {
namespace {

// Draws random GMP integers, converts them with FromMpz, applies an operator and brings the result
// back through ToMpz to compare it with GMP's own answer. GMP has no fixed width, so its exact
// result goes through InRange first, and that decides whether the test expects a value or an
// overflow. CheckBinary carries this scheme for the two-operand operators, and a local lambda does
// the same for the unary ones and the shifts. The typed suite repeats the tests for each listed
// capacity, while the mixed-capacity test stands apart and picks operand sizes whose results fit.
template <class T>
class IntegerDifferentialTest : public ::testing::Test {};
using Capacities = ::testing::Types<BasicInteger<64>, BasicInteger<256>, Integer>;
TYPED_TEST_SUITE(IntegerDifferentialTest, Capacities);

// One bound serves both the operand generator and InRange, so the random sizes and the expected
// overflow point move together when a capacity changes.
template <class T>
constexpr int kBits = std::numeric_limits<T>::digits;

// mpz_sizeinbase ignores the sign, so the accepted range is symmetric: with 4 bits, -15 to 15 pass
// and both 16 and -16 fail. Zero counts as one bit and passes.
template <class T>
bool InRange(const mpz_class& v) {
  return mpz_sizeinbase(v.get_mpz_t(), 2) <= static_cast<std::size_t>(kBits<T>);
}

// Checks one binary operation: op on the numbers, the same on GMP (nullopt for a domain error),
// the result or the throw, and that a throwing operation changed neither operand. Also checks the
// compound form, x op= y, and its aliased form x op= x.
template <class T>
void CheckBinary(const std::string& name, const mpz_class& a, const mpz_class& b,
                 const std::function<T(const T&, const T&)>& op,
                 const std::function<void(T&, const T&)>& compound,
                 const std::function<mpz_class(const mpz_class&, const mpz_class&)>& reference,
                 bool divides = false) {
  const T x = FromMpz<T>(a);
  const T y = FromMpz<T>(b);
  SCOPED_TRACE(name + " of " + a.get_str(16) + " and " + b.get_str(16));
  // This case must return before the reference is called, because GMP raises a fatal error on a
  // zero divisor.
  if (divides && b == 0) {
    T target = x;
    EXPECT_THROW(op(x, y), std::domain_error);
    EXPECT_THROW(compound(target, y), std::domain_error);
    EXPECT_EQ(ToMpz(target), a);
    return;
  }
  const mpz_class expected = reference(a, b);
  // The compound form works on a copy, so x keeps the original value for the plain form and for
  // the checks at the end.
  T target = x;
  if (InRange<T>(expected)) {
    EXPECT_EQ(ToMpz(op(x, y)), expected);
    compound(target, y);
    EXPECT_EQ(ToMpz(target), expected);
  } else {
    EXPECT_THROW(op(x, y), std::overflow_error);
    EXPECT_THROW(compound(target, y), std::overflow_error);
    EXPECT_EQ(ToMpz(target), a);
  }
  EXPECT_EQ(ToMpz(x), a);
  EXPECT_EQ(ToMpz(y), b);
  // x op= x.
  T self = x;
  // Here b is not zero but a may be, and x op= x then divides 0 by 0. It needs its own exit for
  // the same reason as above.
  if (divides && a == 0) {
    EXPECT_THROW(compound(self, self), std::domain_error);
    EXPECT_EQ(ToMpz(self), a);
    return;
  }
  // The name fits multiplication only: the value is a op a for whichever operator is under test.
  // For a = -6 that is 36 for *, 1 for / and 0 for -, % and ^.
  const mpz_class squared = reference(a, a);
  if (InRange<T>(squared)) {
    compound(self, self);
    EXPECT_EQ(ToMpz(self), squared);
  } else {
    EXPECT_THROW(compound(self, self), std::overflow_error);
    EXPECT_EQ(ToMpz(self), a);
  }
}

// Rounds toward zero as C++ integer division does: -7 / 2 gives -3, where a floor division would
// give -4.
mpz_class Tdiv(const mpz_class& a, const mpz_class& b) {
  mpz_class q;
  mpz_tdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return q;
}
// The remainder that belongs to Tdiv takes the sign of the dividend: -7 % 2 is -1, so -3 * 2 + -1
// gives -7 again.
mpz_class Trem(const mpz_class& a, const mpz_class& b) {
  mpz_class r;
  mpz_tdiv_r(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}

TYPED_TEST(IntegerDifferentialTest, BinaryOperatorsMatchGmp) {
  using T = TypeParam;
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases(1500);
  for (long i = 0; i < cases; ++i) {
    const mpz_class a = RandomValue(random, kBits<T>);
    // Products near the capacity as often as far inside it: the second operand of a size that
    // leaves room for the first, now and then.
    const int room =
        std::max<int>(1, kBits<T> - static_cast<int>(mpz_sizeinbase(a.get_mpz_t(), 2)));
    // With 256 bits and an a of 200 bits, room is 56 and b has up to 57 bits. A full 57-bit b
    // makes a product of 256 or 257 bits, just inside or just outside the range.
    const mpz_class b = RandomValue(random, random() % 2 ? kBits<T> : room + 1);
    CheckBinary<T>(
        "+", a, b, std::plus<T>(), [](T& x, const T& y) { x += y; },
        [](const mpz_class& p, const mpz_class& q) -> mpz_class { return p + q; });
    CheckBinary<T>(
        "-", a, b, std::minus<T>(), [](T& x, const T& y) { x -= y; },
        [](const mpz_class& p, const mpz_class& q) -> mpz_class { return p - q; });
    CheckBinary<T>(
        "*", a, b, std::multiplies<T>(), [](T& x, const T& y) { x *= y; },
        [](const mpz_class& p, const mpz_class& q) -> mpz_class { return p * q; });
    // A quotient is never larger in magnitude than a, and the range is symmetric, so even a
    // division by -1 stays inside it.
    CheckBinary<T>(
        "/", a, b, std::divides<T>(), [](T& x, const T& y) { x /= y; }, Tdiv, true);
    CheckBinary<T>(
        "%", a, b, std::modulus<T>(), [](T& x, const T& y) { x %= y; }, Trem, true);
    // GMP treats negative numbers as two's complement with endless sign bits, so the result can
    // need one bit more than the operands: with 4 bits, -15 & -2 is -16, which must throw.
    CheckBinary<T>(
        "&", a, b, std::bit_and<T>(), [](T& x, const T& y) { x &= y; },
        [](const mpz_class& p, const mpz_class& q) -> mpz_class { return p & q; });
    CheckBinary<T>(
        "|", a, b, std::bit_or<T>(), [](T& x, const T& y) { x |= y; },
        [](const mpz_class& p, const mpz_class& q) -> mpz_class { return p | q; });
    // Xor can leave the range too: with 4 bits, 15 ^ -1 is -16.
    CheckBinary<T>(
        "^", a, b, std::bit_xor<T>(), [](T& x, const T& y) { x ^= y; },
        [](const mpz_class& p, const mpz_class& q) -> mpz_class { return p ^ q; });
    // Stops at the first failing pair, whose values the trace shows, instead of repeating the
    // failure for the remaining cases.
    if (::testing::Test::HasFailure()) return;
  }
}

TYPED_TEST(IntegerDifferentialTest, ComparisonsMatchGmp) {
  using T = TypeParam;
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases(1500);
  for (long i = 0; i < cases; ++i) {
    const mpz_class a = RandomValue(random, kBits<T>);
    // Two independent wide numbers are almost never equal, so about a quarter of the cases copy a
    // to reach the equal branch.
    const mpz_class b = random() % 4 == 0 ? mpz_class(a) : RandomValue(random, kBits<T>);
    const T x = FromMpz<T>(a);
    const T y = FromMpz<T>(b);
    const int order = cmp(a, b);
    EXPECT_EQ(x == y, order == 0);
    EXPECT_EQ(x != y, order != 0);
    EXPECT_EQ(x < y, order < 0);
    EXPECT_EQ(x <= y, order <= 0);
    EXPECT_EQ(x > y, order > 0);
    EXPECT_EQ((x <=> y) == 0, order == 0);
    // Equal numbers must hash alike for unordered containers to work. Unequal ones may collide, so
    // nothing is asked of them.
    if (order == 0) {
      EXPECT_EQ(std::hash<T>()(x), std::hash<T>()(y));
    }
  }
}

TYPED_TEST(IntegerDifferentialTest, UnaryOperatorsAndShiftsMatchGmp) {
  using T = TypeParam;
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases(1500);
  for (long i = 0; i < cases; ++i) {
    const mpz_class a = RandomValue(random, kBits<T>);
    const T x = FromMpz<T>(a);
    SCOPED_TRACE(a.get_str(16));
    EXPECT_EQ(ToMpz(-x), -a);
    EXPECT_EQ(ToMpz(abs(x)), abs(a));
    // op returns its result by value and must leave x alone, which is checked after a throw as
    // well as after a result.
    auto check = [&](const std::string& name, const mpz_class& expected, auto op) {
      SCOPED_TRACE(name);
      if (InRange<T>(expected)) {
        EXPECT_EQ(ToMpz(op()), expected);
      } else {
        EXPECT_THROW(op(), std::overflow_error);
      }
      EXPECT_EQ(ToMpz(x), a);
    };
    // ~a equals -a - 1, so it overflows exactly when a is the largest positive value.
    check("~", ~a, [&] { return ~x; });
    check("++", a + 1, [&] {
      T t = x;
      return ++t;
    });
    check("--", a - 1, [&] {
      T t = x;
      return --t;
    });
    // A third of the shifts stay below 70 and the rest run up to 69 past the capacity, so counts
    // that move out the whole number occur too.
    const unsigned s = random() % 3 == 0 ? static_cast<unsigned>(random() % 70)
                                         : static_cast<unsigned>(random() % (kBits<T> + 70));
    mpz_class left;
    mpz_mul_2exp(left.get_mpz_t(), a.get_mpz_t(), s);
    mpz_class right;
    // The right shift rounds down, not toward zero: -5 >> 1 is -3, and a negative number shifted
    // past its length ends at -1.
    mpz_fdiv_q_2exp(right.get_mpz_t(), a.get_mpz_t(), s);
    check("<<", left, [&] { return x << s; });
    check(">>", right, [&] { return x >> s; });
    check("<<=", left, [&] {
      T t = x;
      // The inner catch looks at the target while it is still in scope, then rethrows so that
      // check still sees the overflow.
      try {
        t <<= s;
      } catch (const std::overflow_error&) {
        EXPECT_EQ(ToMpz(t), a);
        throw;
      }
      return t;
    });
    check(">>=", right, [&] {
      T t = x;
      t >>= s;
      return t;
    });
  }
}

// Mixed capacities: the result has the wider one.
TEST(IntegerMixedCapacityTest, ResultsOfTheWiderCapacity) {
  std::mt19937_64 random = DifferentialRandom();
  for (int i = 0; i < 500; ++i) {
    const mpz_class a = RandomValue(random, 256);
    // 256 bits are left free so that the product with a fits in 16000 bits. That is why the
    // results below need no range check.
    const mpz_class b = RandomValue(random, 16000 - 256);
    const BasicInteger<256> x = FromMpz<BasicInteger<256>>(a);
    const Integer y = FromMpz<Integer>(b);
    static_assert(std::is_same_v<decltype(x + y), Integer>);
    static_assert(std::is_same_v<decltype(y * x), Integer>);
    EXPECT_EQ(ToMpz(x + y), a + b);
    EXPECT_EQ(ToMpz(y - x), b - a);
    EXPECT_EQ(ToMpz(x * y), a * b);
    EXPECT_EQ(x == y, a == b);
    EXPECT_EQ(x < y, a < b);
    Integer wide = x;  // narrower converts implicitly
    EXPECT_EQ(ToMpz(wide), a);
    if (InRange<BasicInteger<256>>(b)) {
      EXPECT_EQ(ToMpz(BasicInteger<256>(y)), b);
    } else {
      // The braces matter: written with parentheses, this statement would declare a new variable y
      // instead of converting the existing one.
      EXPECT_THROW(BasicInteger<256>{y}, std::overflow_error);
    }
  }
}

}  // namespace
}  // namespace vln::test
