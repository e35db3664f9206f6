// BasicInteger's construction, conversions, built-in operands, edge values, text and streams,
// and the table of every throwing case with its operands unchanged.
#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>

#include "support/integer_gmp.hpp"

namespace vln::test {
namespace {

using I256 = BasicInteger<256>;

// Constructibility: every built-in integer implicitly, never a bool or a pointer; narrower
// capacities implicitly, wider ones and floating-point values and text explicitly.
static_assert(std::is_convertible_v<int, Integer> && std::is_convertible_v<char, Integer> &&
              std::is_convertible_v<unsigned long long, I256>);
static_assert(!std::is_constructible_v<Integer, int*> &&
              !std::is_convertible_v<const char*, Integer>);
static_assert(!std::is_constructible_v<Integer, bool>);
static_assert(!std::is_constructible_v<Integer, void*>);
static_assert(std::is_convertible_v<I256, Integer> && !std::is_convertible_v<Integer, I256> &&
              std::is_constructible_v<I256, Integer>);
static_assert(!std::is_convertible_v<double, Integer> && std::is_constructible_v<Integer, double>);
static_assert(std::is_nothrow_move_constructible_v<Integer> &&
              std::is_nothrow_swappable_v<Integer>);
// The range is symmetric, ±(2^digits - 1), so negation and abs have no value that overflows,
// unlike INT_MIN for int. noexcept does not evaluate its operand, which is why std::declval may
// stand here.
static_assert(
    noexcept(-std::declval<Integer>()) && noexcept(abs(std::declval<Integer>())) && noexcept(
        std::declval<Integer>() < 3) && noexcept(std::declval<Integer>() == std::declval<I256>()));
// 16000 bits take 2000 bytes, so at most 16 more are left for whatever else the object holds,
// padding included.
static_assert(sizeof(Integer) <= 2000 + 16);
static_assert(std::numeric_limits<Integer>::digits == 16000 &&
              std::numeric_limits<I256>::is_bounded);

template <class T>
mpz_class FromBuiltin(T v) {
  const bool neg = v < 0;
  using U = detail::Unsigned<T>;
  // Negating in the unsigned type gives the magnitude of the lowest value without signed overflow:
  // for a signed char of -128 the cast gives 128, and 0 - 128 taken modulo 256 is 128 again.
  U m = neg ? U(0) - static_cast<U>(v) : static_cast<U>(v);
  mpz_class r = 0;
  // The magnitude goes over in 32-bit pieces, as unsigned long may be no wider than that. Two
  // shifts by 16 replace one by 32, which would be undefined where U itself has 32 bits. For zero
  // the loop does not run and r stays 0.
  for (int shift = 0; m != 0; shift += 32, m >>= 16, m >>= 16)
    r += mpz_class(static_cast<unsigned long>(m & 0xFFFFFFFFu)) << shift;
  return neg ? mpz_class(-r) : r;
}

// Every built-in width and signedness, as operand and as comparand: by value.
template <class T>
void CheckBuiltin(T v) {
  // std::to_string has no overload for the 128-bit types, so the label goes through long double;
  // rounding there changes only the trace, not a check.
  SCOPED_TRACE(std::to_string(static_cast<long double>(v)));
  const mpz_class value = FromBuiltin(v);
  // Copy-initialization, so this compiles only while the conversion from T is implicit.
  const I256 x = v;
  EXPECT_EQ(ToMpz(x), value);
  EXPECT_TRUE(x == v && v == x && !(x < v) && !(x > v));
  EXPECT_TRUE(x.template fits<T>());
  EXPECT_EQ(x.template to<T>(), v);
  // 7 << 100 has 103 bits: wider than a 64-bit operand, yet its product with a 128-bit one needs
  // at most 231 bits and stays inside I256.
  const I256 big = I256(7) << 100;
  EXPECT_EQ(ToMpz(big + v), (mpz_class(7) << 100) + value);
  EXPECT_EQ(ToMpz(v - big), value - (mpz_class(7) << 100));
  EXPECT_EQ(ToMpz(big * v), (mpz_class(7) << 100) * value);
  // 133 bits, beyond the magnitude of every built-in, the 128-bit ones included, so the order
  // depends on huge's sign alone and -huge can fit no T.
  const I256 huge = I256(7) << 130;
  EXPECT_TRUE(huge > v && v < huge && -huge < v);
  EXPECT_FALSE((-huge).template fits<T>());
  EXPECT_THROW((-huge).template to<T>(), std::overflow_error);
  // Zero is left out because dividing by it throws std::domain_error, which the table of throwing
  // cases covers.
  if (v != 0) {
    mpz_class q, r;
    const mpz_class seven = mpz_class(7) << 100;
    // GMP's tdiv rounds the quotient toward zero and gives the remainder the dividend's sign, the
    // same rule as / and % here.
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), seven.get_mpz_t(), value.get_mpz_t());
    EXPECT_EQ(ToMpz(big / v), q);
    EXPECT_EQ(ToMpz(big % v), r);
  }
}

template <class T>
void CheckBuiltinType() {
  using L = std::numeric_limits<T>;
  // The casts keep every element a T: arithmetic on narrow types promotes to int, and a braced
  // list needs a single type to be deduced. For an unsigned T, L::min() + 1 is just 1 again; for a
  // signed one it is -max.
  for (T v : {T(0), T(1), L::max(), L::min(), T(L::max() / 3), T(L::min() + 1)}) CheckBuiltin(v);
  // For an unsigned T this would only repeat L::max().
  if constexpr (detail::kSigned<T>) CheckBuiltin(T(-1));
}

TEST(IntegerBuiltinTest, EveryWidthAndSignednessByValue) {
  CheckBuiltinType<signed char>();
  CheckBuiltinType<unsigned char>();
  CheckBuiltinType<char>();
  CheckBuiltinType<short>();
  CheckBuiltinType<unsigned short>();
  CheckBuiltinType<int>();
  CheckBuiltinType<unsigned>();
  CheckBuiltinType<long>();
  CheckBuiltinType<unsigned long>();
  CheckBuiltinType<long long>();
  CheckBuiltinType<unsigned long long>();
  CheckBuiltinType<char16_t>();
  CheckBuiltinType<char32_t>();
#if defined(__SIZEOF_INT128__)
  // The bounds are built from bits, as std::numeric_limits need not cover this type: 1 << 127 is
  // the lowest value and its complement the highest.
  for (__int128 v : {__int128(0), ~(__int128(1) << 127), __int128(1) << 127, __int128(-1)})
    CheckBuiltin(v);
  CheckBuiltin(~static_cast<unsigned __int128>(0));
  // 128 bits do not fit 64.
  EXPECT_THROW(BasicInteger<64>(static_cast<unsigned __int128>(1) << 64), std::overflow_error);
  // 64 one bits are exactly the largest value of a 64-bit capacity, the neighbour of the 2^64 that
  // has just thrown.
  EXPECT_EQ(ToMpz(BasicInteger<64>(~std::uint64_t{0})), Ones(64));
#endif
  // By value, not by the built-in conversions.
  EXPECT_FALSE(Integer(-1) == UINT64_MAX);
  // With built-in operands -1 would become UINT_MAX and this would be false.
  EXPECT_TRUE(Integer(-1) < 0u);
  EXPECT_TRUE(Integer(UINT64_MAX) > INT64_MIN);
  EXPECT_FALSE(Integer(0).fits<unsigned>() == false);
  EXPECT_FALSE(Integer(-1).fits<unsigned>());
  EXPECT_FALSE(Integer(256).fits<std::uint8_t>());
  // A built-in's range is lopsided: magnitude 128 fits int8_t only when negative. fits must
  // therefore weigh the sign together with the magnitude, as the next two checks confirm from both
  // sides.
  EXPECT_TRUE(Integer(-128).fits<std::int8_t>());
  EXPECT_FALSE(Integer(-129).fits<std::int8_t>());
  EXPECT_FALSE(Integer(128).fits<std::int8_t>());
}

// The edges of the range: ±(2^Bits - 1), the results exactly at it and one past it.
template <class T>
void CheckEdges() {
  // digits is the capacity in bits, so every expected value below follows from it.
  constexpr int bits = std::numeric_limits<T>::digits;
  const T max = std::numeric_limits<T>::max();
  const T min = std::numeric_limits<T>::min();
  EXPECT_EQ(ToMpz(max), Ones(bits));
  EXPECT_EQ(ToMpz(min), -Ones(bits));
  EXPECT_EQ(ToMpz(max - 1 + 1), Ones(bits));
  EXPECT_THROW(max + 1, std::overflow_error);
  EXPECT_THROW(min - 1, std::overflow_error);
  EXPECT_THROW(max * 2, std::overflow_error);
  // ~x is -x - 1, so ~max is -2^bits, one past the range, while ~min is 2^bits - 2 and fits.
  EXPECT_THROW(~max, std::overflow_error);
  EXPECT_EQ(ToMpz(~min), Ones(bits) - 1);
  EXPECT_EQ(ToMpz(-max), -Ones(bits));
  EXPECT_EQ(ToMpz(max + min), 0);
  EXPECT_EQ(ToMpz(T(1) << (bits - 1)), mpz_class(1) << (bits - 1));
  EXPECT_THROW(T(1) << bits, std::overflow_error);
  // Subtracting 1 before the second addition keeps every intermediate in range; the two halves
  // added directly would reach 2^bits and throw.
  EXPECT_EQ(ToMpz((T(1) << (bits - 1)) - 1 + (T(1) << (bits - 1))), Ones(bits));
  EXPECT_THROW((T(1) << (bits - 1)) * 2, std::overflow_error);
  EXPECT_EQ(ToMpz(max >> (bits - 1)), 1);
  // >> rounds toward minus infinity, so a negative value settles at -1 however far it is shifted,
  // where a positive one reaches 0.
  EXPECT_EQ(ToMpz(min >> bits), -1);
  EXPECT_EQ(ToMpz(min >> 100000), -1);
  EXPECT_EQ(ToMpz(max >> 100000), 0);
  // Zero stays zero at any distance, so a large count alone must not count as overflow.
  EXPECT_EQ(ToMpz(T(0) << 100000), 0);
  EXPECT_EQ(ToMpz(max / min), -1);
  EXPECT_EQ(ToMpz(max % min), 0);
  // The bitwise operators act as on two's complement with endless sign bits. With 4 bits, max is
  // 15 (...01111) and min is -15 (...10001): & gives 1, | gives all ones, which is -1, and ^ gives
  // ...11110, which is -2.
  EXPECT_EQ(ToMpz(max & min), 1);
  EXPECT_EQ(ToMpz(max | min), -1);
  EXPECT_EQ(ToMpz(max ^ min), -2);
  EXPECT_EQ(ToMpz(T(-1) & min), ToMpz(min));
  // 2^(bits/2) squared is one past the range; one less squared fits.
  const T root = T(1) << (bits / 2);
  EXPECT_THROW(root * root, std::overflow_error);
  // (root - 1)(root + 1) is root² - 1, which is max itself: for 64 bits, (2^32 - 1)(2^32 + 1) =
  // 2^64 - 1.
  EXPECT_EQ(ToMpz((root - 1) * (root + 1)), Ones(bits));
}

TEST(IntegerEdgeTest, EdgesOfEveryCapacity) {
  CheckEdges<BasicInteger<64>>();
  CheckEdges<BasicInteger<128>>();
  CheckEdges<I256>();
  CheckEdges<BasicInteger<960>>();
  CheckEdges<Integer>();
}

TEST(IntegerEdgeTest, IncrementsDecrementsAndTruncation) {
  // Starting at -1 takes the increments, and then the decrements, through zero, where the sign
  // changes.
  Integer x = -1;
  EXPECT_EQ(++x, 0);
  EXPECT_EQ(x++, 0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(x--, 1);
  EXPECT_EQ(--x, -1);
  // / truncates and % takes the dividend's sign, as for built-in integers.
  for (int a : {7, -7, 6, -6, 0})
    for (int b : {2, -2, 3, -3, 7, 8, -8}) {
      EXPECT_EQ(Integer(a) / b, a / b) << a << " / " << b;
      EXPECT_EQ(Integer(a) % b, a % b) << a << " % " << b;
      // Shifting and dividing differ for odd negatives: -7 >> 1 is -4, but -7 / 2 is -3.
      EXPECT_EQ(Integer(a) >> 1, a >> 1);
      EXPECT_EQ(~Integer(a), ~a);
      EXPECT_EQ(Integer(a) & b, a & b);
      EXPECT_EQ(Integer(a) | b, a | b);
      EXPECT_EQ(Integer(a) ^ b, a ^ b);
    }
}

// x itself, as an operand of an operation on x, without the compiler's warning of a
// self-assignment.
template <class T>
const T& Same(const T& x) {
  return x;
}

// Every throwing operation, with its operands unchanged afterwards.
TEST(IntegerThrowTest, EveryThrowingCaseLeavesItsOperands) {
  using T = I256;
  const T max = std::numeric_limits<T>::max();
  const T min = std::numeric_limits<T>::min();
  const T zero = 0;
  // Each case owns its operands, so no case sees what another has done. Two of the bitwise cases
  // are less plain: min is odd and negative, so & -2 clears its lowest bit and gives -2^256; max ^
  // -1 is ~max, the same value.
  struct Case {
    const char* name;
    T x;
    T y;
    // It receives the case's own x and y by reference, so a partial write made before the throw
    // shows up in the comparison afterwards.
    std::function<void(T&, T&)> op;
    // True where the operation has no meaningful result (zero divisor, negative shift count, NaN,
    // infinity) and std::domain_error is due; false where the result exists but does not fit and
    // std::overflow_error is due.
    bool domain;
  } cases[] = {
      {"max + 1", max, 1, [](T& x, T&) { x += 1; }, false},
      {"max + max", max, max, [](T& x, T& y) { x += y; }, false},
      {"max += max, aliased", max, 0, [](T& x, T&) { x += x; }, false},
      {"min - 1", min, 1, [](T& x, T&) { x -= 1; }, false},
      {"min - max", min, max, [](T& x, T& y) { x -= y; }, false},
      {"max * 2", max, 2, [](T& x, T& y) { x *= y; }, false},
      {"x *= x", T(1) << 128, 0, [](T& x, T&) { x *= x; }, false},
      {"min * min", min, min, [](T& x, T& y) { x *= y; }, false},
      {"++max", max, 0, [](T& x, T&) { ++x; }, false},
      {"max++", max, 0, [](T& x, T&) { x++; }, false},
      {"--min", min, 0, [](T& x, T&) { --x; }, false},
      {"min--", min, 0, [](T& x, T&) { x--; }, false},
      {"~max", max, 0, [](T& x, T&) { x = ~x; }, false},
      {"1 << 256", 1, 0, [](T& x, T&) { x <<= 256; }, false},
      {"max << 1", max, 0, [](T& x, T&) { x <<= 1; }, false},
      {"x << huge", 3, 0, [](T& x, T&) { x <<= ~0ull; }, false},
      {"x << -1", 3, 0, [](T& x, T&) { x <<= -1; }, true},
      {"x >> -1", 3, 0, [](T& x, T&) { x >>= -1; }, true},
      {"x / 0", 5, 0, [](T& x, T& y) { x /= y; }, true},
      {"x % 0", 5, 0, [](T& x, T& y) { x %= y; }, true},
      {"x / 0 builtin", 5, 0, [](T& x, T&) { x /= 0; }, true},
      {"0 / 0 aliased", zero, 0, [](T& x, T&) { x /= Same(x); }, true},
      {"min & -2", min, -2, [](T& x, T& y) { x &= y; }, false},
      {"max ^ -1", max, -1, [](T& x, T& y) { x ^= y; }, false},
      {"min | min - 1", min, 0, [](T& x, T&) { x = (x | Same(x)) - 1; }, false},
      {"to<int>", max, 0, [](T& x, T&) { (void)x.to<int>(); }, false},
      {"narrowing", 0, 0,
       [](T& x, T&) { x = T(BasicInteger<512>(std::numeric_limits<T>::max()) * 2); }, false},
      {"from NaN", 4, 0, [](T& x, T&) { x = T(std::nan("")); }, true},
      {"from inf", 4, 0, [](T& x, T&) { x = T(-HUGE_VAL); }, true},
      {"from 2^256 as double", 4, 0, [](T& x, T&) { x = T(std::ldexp(1.0, 256)); }, false},
      {"text too large", 4, 0,
       [](T& x, T&) {
         // This is 2^256 in decimal, one more than the largest I256.
         x = T("115792089237316195423570985008687907853269984665640564039457584007913129639936");
       },
       false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The values before the operation are kept as GMP numbers, apart from the objects under test.
    const mpz_class x = ToMpz(c.x);
    const mpz_class y = ToMpz(c.y);
    if (c.domain) {
      // std::domain_error is a logic_error and std::overflow_error a runtime_error, so neither can
      // pass for the other.
      EXPECT_THROW(c.op(c.x, c.y), std::domain_error);
    } else {
      EXPECT_THROW(c.op(c.x, c.y), std::overflow_error);
    }
    EXPECT_EQ(ToMpz(c.x), x);
    EXPECT_EQ(ToMpz(c.y), y);
  }
  EXPECT_EQ(ToMpz(max & min), 1);
}

TEST(IntegerAliasTest, OperandsThatAreTheTarget) {
  Integer x = Integer("123456789012345678901234567890");
  const mpz_class a("123456789012345678901234567890");
  Integer y = x;
  // Were the target written while its digits were still being read as an operand, the product
  // would differ from a * a.
  y *= y;
  EXPECT_EQ(ToMpz(y), a * a);
  y = x;
  y /= Same(y);
  EXPECT_EQ(y, 1);
  y = x;
  y = y - Same(y);
  EXPECT_EQ(y, 0);
  y = x;
  y %= Same(y);
  EXPECT_EQ(y, 0);
  y = -x;
  // A negative operand, so the two's complement path meets aliasing too; y & y must give y back.
  y &= Same(y);
  EXPECT_EQ(ToMpz(y), -a);
  // y is negative here, so the zero result must also lose its sign to compare equal to 0.
  y ^= Same(y);
  EXPECT_EQ(y, 0);
}

TEST(IntegerConversionTest, FloatingPointBothWays) {
  EXPECT_EQ(Integer(2.9), 2);
  EXPECT_EQ(Integer(-2.9), -2);
  EXPECT_EQ(Integer(-0.5), 0);
  // mpz_class(1e300) is the exact value of the nearest double, not 10^300, and the conversion must
  // reproduce all its digits.
  EXPECT_EQ(ToMpz(Integer(1e300)), mpz_class(1e300));
  EXPECT_EQ(ToMpz(Integer(-DBL_MAX)), -mpz_class(DBL_MAX));
  EXPECT_EQ(Integer(3.0f), 3);
  EXPECT_EQ(ToMpz(Integer(std::ldexp(1.0L, 100))), mpz_class(1) << 100);
  // to_double: nearest, ties to even, against GMP's truncation and the next double up.
  std::mt19937_64 random(7);
  for (int i = 0; i < 3000; ++i) {
    const mpz_class v = RandomValue(random, 1100);
    const Integer x = FromMpz<Integer>(v);
    const mpz_class m = abs(v);
    // The largest double, DBL_MAX, has 1024 bits, so a longer magnitude is at least 2^1024 and no
    // rounding brings it back.
    if (mpz_sizeinbase(m.get_mpz_t(), 2) > 1024) {
      EXPECT_THROW(x.to_double(), std::overflow_error);
      continue;
    }
    // The doubles below and above m, and which one is nearer; a tie to the even mantissa.
    const double low = mpz_get_d(m.get_mpz_t());
    // mpz_get_d cuts toward zero, so low is at most m and m lies below high.
    const double high = std::nextafter(low, HUGE_VAL);
    double expected = low;
    if (std::isinf(high)) {
      // low is DBL_MAX here, 2^1024 - 2^971. The next step would be 2^1024, and half that step is
      // 2^970. From the halfway point on, rounding goes up and out of range, the tie included,
      // since DBL_MAX has an odd mantissa; below it the result stays DBL_MAX.
      if (m >= mpz_class(low) + (mpz_class(1) << 970)) {
        EXPECT_THROW(x.to_double(), std::overflow_error);
        continue;
      }
    } else if (mpz_class(low) != m) {
      // Comparing 2m with low + high finds the nearer neighbour in whole numbers, without a
      // midpoint that might be fractional.
      const int side = cmp(2 * m, mpz_class(low) + mpz_class(high));
      std::uint64_t bits;
      std::memcpy(&bits, &low, sizeof bits);
      // Neighbouring doubles have consecutive bit patterns, so exactly one of low and high ends in
      // a 0 bit, and a tie goes to that one.
      expected = side < 0 || (side == 0 && bits % 2 == 0) ? low : high;
    }
    EXPECT_EQ(x.to_double(), v < 0 ? -expected : expected) << v.get_str(16);
  }
  // A tie: 2^53 + 1 goes to 2^53, 2^53 + 3 to 2^53 + 4.
  EXPECT_EQ((Integer(1) << 53 | 1).to_double(), std::ldexp(1.0, 53));
  EXPECT_EQ(((Integer(1) << 53) + 3).to_double(), std::ldexp(1.0, 53) + 4);
  EXPECT_EQ(Integer(0).to_double(), 0.0);
}

TEST(IntegerTextTest, ToStringAndBackInEveryBase) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 150; ++i) {
    const mpz_class v = RandomValue(random, 16000);
    const Integer x = FromMpz<Integer>(v);
    for (int base = 2; base <= 36; ++base) {
      const std::string text = to_string(x, base);
      // GMP writes lower-case letters for bases up to 36, so this also fixes the case of the
      // digits.
      ASSERT_EQ(text, v.get_str(base)) << base;
      EXPECT_EQ(Integer(text, base), x);
      Integer y = 5;
      const std::from_chars_result r = from_chars(text.data(), text.data() + text.size(), y, base);
      EXPECT_EQ(r.ec, std::errc{});
      EXPECT_EQ(r.ptr, text.data() + text.size());
      EXPECT_EQ(y, x);
    }
  }
}

// from_chars and to_chars as <charconv>'s for a built-in integer, on the same texts.
TEST(IntegerTextTest, CharconvGrammarAndResults) {
  // from_chars takes a minus but neither a plus nor leading space, knows no 0x prefix, and stops
  // at the first character that is no digit of the base: "0x1f" in base 16 yields 0 and stops at
  // the x.
  const char* texts[] = {
      "",       "-",     "+1",        " 1",          "0",          "-0",
      "00012x", "-12-",  "9z",        "0x1f",        "abc",        "-ABC",
      "zz",     "1_000", "123456789", "-2147483648", "2147483648", "99999999999999999999",
      "-"};
  for (const char* text : texts) {
    for (int base : {2, 8, 10, 16, 36}) {
      const char* end = text + std::strlen(text);
      long long builtin = 77;
      const std::from_chars_result expected = std::from_chars(text, end, builtin, base);
      BasicInteger<64> x = 77;
      const std::from_chars_result got = from_chars(text, end, x, base);
      SCOPED_TRACE(std::string(text) + " base " + std::to_string(base));
      EXPECT_EQ(got.ptr, expected.ptr);
      // When long long overflows, only ptr is compared: a magnitude from 2^63 up to 2^64 - 1 can
      // be out of range for long long and still fit BasicInteger<64>.
      if (expected.ec == std::errc{}) {
        EXPECT_EQ(got.ec, std::errc{});
        EXPECT_EQ(x, builtin);
      } else if (expected.ec == std::errc::invalid_argument) {
        EXPECT_EQ(got.ec, std::errc::invalid_argument);
        EXPECT_EQ(x, 77);
      }
    }
  }
  // Valid text past the capacity: result_out_of_range, the whole digit run consumed, x unchanged.
  const std::string big = "-" + std::string(5000, '7') + "!";
  // 5000 decimal digits need about 16,610 bits, more than the 16,000 available.
  Integer x = 3;
  const std::from_chars_result r = from_chars(big.data(), big.data() + big.size(), x);
  EXPECT_EQ(r.ec, std::errc::result_out_of_range);
  // The minus and the 5000 digits are passed over, and ptr rests on the '!'.
  EXPECT_EQ(r.ptr, big.data() + 5001);
  EXPECT_EQ(x, 3);
  // A long run of leading zeros is no trouble.
  const std::string zeros = std::string(20000, '0') + "42";
  // The text has 20002 characters, while the largest Integer has 4817 digits, so capacity must be
  // judged by value and not by length.
  EXPECT_EQ(Integer(zeros), 42);
  // to_chars: value_too_large with ptr = last when the room is short.
  char room[4];
  EXPECT_EQ(to_chars(room, room + 4, Integer(-1234)).ec, std::errc::value_too_large);
  EXPECT_EQ(to_chars(room, room + 4, Integer(-1234)).ptr, room + 4);
  // Four characters fill the room exactly. to_chars writes no terminator, so the string is built
  // from the range up to ptr.
  const std::to_chars_result ok = to_chars(room, room + 4, Integer(-123));
  EXPECT_EQ(std::string(room, ok.ptr), "-123");
  EXPECT_EQ(to_string(Integer(0)), "0");
  EXPECT_EQ(to_string(Integer(-255), 16), "-ff");
  EXPECT_THROW(to_string(Integer(1), 37), std::invalid_argument);
  EXPECT_THROW(to_string(Integer(1), 1), std::invalid_argument);
}

TEST(IntegerTextTest, TextConstructor) {
  // The constructor accepts a leading plus, which from_chars refuses.
  EXPECT_EQ(Integer("+17"), 17);
  EXPECT_EQ(Integer("-17"), -17);
  EXPECT_EQ(Integer("ff", 16), 255);
  EXPECT_EQ(Integer("-0"), 0);
  // The whole text must be a number: "1x", of which from_chars would read the 1, is refused here.
  for (const char* bad : {"", "+", "-", "+-1", "--1", "1 ", " 1", "1x", "0x10", "++1", "1.5"})
    EXPECT_THROW(Integer{std::string_view(bad)}, std::invalid_argument) << bad;
  // Well-formed text for 2^64, one past the capacity, so the error is overflow and not invalid
  // text.
  EXPECT_THROW(BasicInteger<64>("18446744073709551616"), std::overflow_error);
  EXPECT_EQ(BasicInteger<64>("18446744073709551615"), UINT64_MAX);
  // The negative bound mirrors the positive one, though no built-in 64-bit type holds this value.
  EXPECT_EQ(BasicInteger<64>("-18446744073709551615"), -BasicInteger<64>(UINT64_MAX));
}

TEST(IntegerStreamTest, FlagsAsForBuiltinIntegers) {
  const long values[] = {0, 1, 255, 123456789, -1, -255};
  const std::function<void(std::ostream&)> formats[] = {
      [](std::ostream&) {},
      [](std::ostream& os) { os << std::hex; },
      [](std::ostream& os) { os << std::oct; },
      [](std::ostream& os) { os << std::hex << std::showbase << std::uppercase; },
      [](std::ostream& os) { os << std::oct << std::showbase; },
      [](std::ostream& os) { os << std::showpos; },
      [](std::ostream& os) { os << std::setw(12); },
      [](std::ostream& os) { os << std::setw(12) << std::left << std::setfill('*'); },
      [](std::ostream& os) { os << std::setw(12) << std::internal << std::showpos; },
      [](std::ostream& os) { os << std::setw(12) << std::internal << std::hex << std::showbase; },
  };
  for (long v : values) {
    for (const auto& format : formats) {
      // Both streams are new for each pair of value and format, as flags and fill would otherwise
      // carry over.
      std::ostringstream expected;
      std::ostringstream got;
      format(expected);
      format(got);
      // Built-in hex and oct print a negative's two's complement; a number prints '-' and its
      // magnitude, as GMP does.
      if (v < 0 && (expected.flags() & std::ios_base::basefield) != std::ios_base::dec &&
          (expected.flags() & std::ios_base::basefield) != 0)
        continue;
      // The '|' directly after the number shows that the field width was spent on it and reset to
      // 0, as built-in output does.
      expected << v << '|';
      got << Integer(v) << '|';
      EXPECT_EQ(got.str(), expected.str()) << v;
    }
  }
  std::ostringstream hex;
  hex << std::hex << std::showbase << Integer(-255);
  EXPECT_EQ(hex.str(), "-0xff");
}

TEST(IntegerStreamTest, ReadingAsForBuiltinIntegers) {
  std::istringstream in("  42 -17 +5 ff 0777 x 99999999999999999999999 12");
  Integer a, b, c;
  in >> a >> b >> c;
  EXPECT_EQ(a, 42);
  EXPECT_EQ(b, -17);
  EXPECT_EQ(c, 5);
  in >> std::hex >> a >> std::oct >> b >> std::dec;
  EXPECT_EQ(a, 255);
  EXPECT_EQ(b, 0777);
  // A known value, so that the failed read of "x" can be seen to leave it alone.
  c = 3;
  in >> c;
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(c, 3);
  in.clear();
  // The failed read left the x in the stream; this drops it and the space behind it.
  in.ignore(2);
  BasicInteger<64> d = 8;
  in >> d;
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(d, 8);
  // The next read gives 12 only if the overlarge digits were consumed although they did not fit.
  in.clear();
  in >> d;
  EXPECT_EQ(d, 12);
  // The last digits run to the end of the text, so reading them sets eofbit without failbit.
  EXPECT_TRUE(in.eof());
}

// Prefixes and bases as a long long reads them: under each base flag, and none, the success, the
// value and what is left unread; a failed read leaves the number as it was.
TEST(IntegerStreamTest, PrefixesAndBasesAsForBuiltinIntegers) {
  const char* const texts[] = {"0x1f",  "0X1F",
                               "1f",    "0x",
                               "0X",    "0xg",
                               "-0x10", "+0x10",
                               "010",   "-010",
                               "08",    "0",
                               "-0",    "00x1",
                               "x1",    "0x-1",
                               "0x 1",  "-",
                               "0x0",   "0x00f",
                               "0777",  "0xFFFFFFFFFFFFFFF"};
  const std::pair<const char*, std::ios_base::fmtflags> bases[] = {
      {"dec", std::ios_base::dec},
      {"hex", std::ios_base::hex},
      {"oct", std::ios_base::oct},
      {"none", std::ios_base::fmtflags{}}};
  for (const auto& [name, basefield] : bases) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(name) + " [" + text + "]");
      std::istringstream builtin_in(text), integer_in(text);
      // The mask clears the other base flags first. With none set, the prefix decides the base:
      // "010" reads as 8 and "0x1f" as 31.
      builtin_in.setf(basefield, std::ios_base::basefield);
      integer_in.setf(basefield, std::ios_base::basefield);
      long long builtin = 77;
      Integer x = 77;
      builtin_in >> builtin;
      integer_in >> x;
      EXPECT_EQ(integer_in.fail(), builtin_in.fail());
      EXPECT_EQ(integer_in.eof(), builtin_in.eof());
      // The built-in cannot serve as the expected value after a failure, since operator>> stores 0
      // in it then; Integer keeps its 77.
      EXPECT_EQ(x, integer_in.fail() ? 77 : builtin);
      // std::getline extracts nothing from a stream in a failed or end-of-file state, so both are
      // cleared before the remainders are compared.
      builtin_in.clear();
      integer_in.clear();
      std::string builtin_rest, integer_rest;
      std::getline(builtin_in, builtin_rest);
      std::getline(integer_in, integer_rest);
      EXPECT_EQ(integer_rest, builtin_rest);
    }
  }
}

// What operator<< writes under showbase, read back under the same base.
TEST(IntegerStreamTest, ShowbaseTextReadsBack) {
  const Integer values[] = {Integer(0), Integer(-31), Integer(1) << 300,
                            -(Integer(1) << 300) + 12345};
  for (const Integer& x : values) {
    for (const auto base : {std::ios_base::dec, std::ios_base::hex, std::ios_base::oct}) {
      std::stringstream io;
      io.setf(base, std::ios_base::basefield);
      // The space ends the number, so the read stops at a character and not at the end of the
      // stream.
      io << std::showbase << std::uppercase << x << ' ';
      // 5 is none of the values, so a read that stored nothing would be noticed.
      Integer y = 5;
      io >> y;
      EXPECT_FALSE(io.fail()) << io.str();
      EXPECT_EQ(y, x) << io.str();
    }
  }
}

TEST(IntegerHashTest, EqualValuesHashAlikeAcrossCapacities) {
  std::unordered_set<Integer> set;
  // The low 100 bits of every element are zero, so the values differ only above them and in sign;
  // -50 to 49 gives 100 distinct ones, zero among them.
  for (int i = -50; i < 50; ++i) set.insert(Integer(i) << 100);
  EXPECT_EQ(set.size(), 100u);
  EXPECT_TRUE(set.count(Integer(-3) << 100));
  EXPECT_EQ(std::hash<Integer>()(Integer(12345)), std::hash<I256>()(I256(12345)));
  // Unequal values may in general share a hash; this pair checks that the sign takes part in it.
  EXPECT_NE(std::hash<Integer>()(Integer(5)), std::hash<Integer>()(Integer(-5)));
}

}  // namespace
}  // namespace vln::test
