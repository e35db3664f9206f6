// The free functions of BasicInteger against GMP on random operands of every size up to the
// capacity, both signs, for Integer and two small capacities; their domain errors in a table, and
// aliased operands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/integer_gmp.hpp"
#include "support/random_numbers.hpp"

namespace vln::test {
namespace {

// Compares the number-theoretic, root, bit and byte functions with their GMP counterparts,
// converting operands with FromMpz and results with ToMpz. Where a result may outgrow the type,
// InRange on GMP's exact value chooses between comparing and expecting an overflow. Inputs outside
// a function's domain are kept away from GMP, which may abort on them, and are tested for
// std::domain_error instead. The last two tests use small chosen values and operands that share
// one object, where a function writing its result too early would spoil its own input.
template <class T>
class IntegerFunctionsTest : public ::testing::Test {};
using Capacities = ::testing::Types<BasicInteger<64>, BasicInteger<256>, Integer>;
TYPED_TEST_SUITE(IntegerFunctionsTest, Capacities);

// Besides the range, this bounds the random operand sizes, root degrees and bit positions below,
// so they scale with the type under test.
template <class T>
constexpr int kBits = std::numeric_limits<T>::digits;

// Only the length of the magnitude counts, so 2^kBits - 1 and its negative are in range while
// 2^kBits is not.
template <class T>
bool InRange(const mpz_class& v) {
  return mpz_sizeinbase(v.get_mpz_t(), 2) <= static_cast<std::size_t>(kBits<T>);
}

// The explicit mpz_class is needed because -v is an unevaluated GMP expression, and both branches
// of the conditional must come to one type.
mpz_class Abs(const mpz_class& v) {
  return v < 0 ? mpz_class(-v) : v;
}

// A positive modulus of up to max_bits bits.
mpz_class RandomModulus(std::mt19937_64& random, int max_bits) {
  // A random zero becomes a number from 1 to 7. This keeps the modulus valid and sometimes yields
  // 1, for which each residue is 0.
  mpz_class m = Abs(RandomValue(random, max_bits));
  return m == 0 ? mpz_class(static_cast<unsigned long>(1 + random() % 7)) : m;
}

TYPED_TEST(IntegerFunctionsTest, DivisionGcdAndInverseMatchGmp) {
  using T = TypeParam;
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases(600);
  for (long i = 0; i < cases; ++i) {
    const mpz_class a = RandomValue(random, kBits<T>);
    // Half the time b gets a random smaller size limit, so that short, medium and long quotients
    // all occur.
    const mpz_class b = RandomValue(random, random() % 2 ? kBits<T> : 1 + random() % kBits<T>);
    SCOPED_TRACE(a.get_str(16) + " and " + b.get_str(16));
    const T x = FromMpz<T>(a);
    const T y = FromMpz<T>(b);
    if (b != 0) {
      mpz_class q, r;
      mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
      const auto [quot, rem] = div_rem(x, y);
      EXPECT_EQ(ToMpz(quot), q);
      EXPECT_EQ(ToMpz(rem), r);
    }
    mpz_class g, l;
    mpz_gcd(g.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    EXPECT_EQ(ToMpz(gcd(x, y)), g);
    mpz_lcm(l.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    // The least common multiple of two coprime numbers is their product and can need twice the
    // bits of either, so this result alone in the test has an overflow branch.
    if (InRange<T>(l)) {
      EXPECT_EQ(ToMpz(lcm(x, y)), l);
    } else {
      EXPECT_THROW(lcm(x, y), std::overflow_error);
    }
    // invert refuses a modulus of zero or below, which DomainErrors covers, so only positive ones
    // are compared here.
    if (b > 0) {
      mpz_class inverse;
      // mpz_invert returns 0 when no inverse exists, as for 4 modulo 10, and leaves nothing to
      // compare.
      if (mpz_invert(inverse.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t()) != 0) {
        EXPECT_EQ(ToMpz(invert(x, y)), inverse);
      } else {
        EXPECT_THROW(invert(x, y), std::domain_error);
      }
    }
    // GMP promises only the sign of its comparison, while cmpabs must give exactly -1, 0 or 1, so
    // the reference is normalised first.
    EXPECT_EQ(cmpabs(x, y), mpz_cmpabs(a.get_mpz_t(), b.get_mpz_t()) < 0   ? -1
                            : mpz_cmpabs(a.get_mpz_t(), b.get_mpz_t()) > 0 ? 1
                                                                           : 0);
    EXPECT_EQ(sign(x), mpz_sgn(a.get_mpz_t()));
    EXPECT_EQ(is_zero(x), a == 0);
    // Both operands as they were.
    EXPECT_EQ(ToMpz(x), a);
    EXPECT_EQ(ToMpz(y), b);
  }
}

TYPED_TEST(IntegerFunctionsTest, PowersMatchGmp) {
  using T = TypeParam;
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases(300);
  for (long i = 0; i < cases; ++i) {
    // Bases of every size, exponents that bring the power near the capacity and past it.
    const mpz_class a = RandomValue(
        random, random() % 3 == 0 ? kBits<T> : std::min<int>(kBits<T>, 1 + random() % 200));
    const std::size_t bits = a == 0 ? 1 : mpz_sizeinbase(a.get_mpz_t(), 2);
    // Spreads the exponents to about twice what fits. For 256 bits and a 10-bit base, 512 / 10 + 2
    // is 53, so e runs from 0 to 52 and the overflow begins about halfway.
    const unsigned e = static_cast<unsigned>(random() % (2 * kBits<T> / bits + 2));
    SCOPED_TRACE(a.get_str(16) + " ^ " + std::to_string(e));
    const T x = FromMpz<T>(a);
    mpz_class p;
    mpz_pow_ui(p.get_mpz_t(), a.get_mpz_t(), e);
    if (InRange<T>(p)) {
      EXPECT_EQ(ToMpz(pow(x, e)), p);
    } else {
      EXPECT_THROW(pow(x, e), std::overflow_error);
    }

    // Modular powers: full-size exponents on the small capacities, shorter ones on Integer.
    const mpz_class m = RandomModulus(random, random() % 2 ? kBits<T> : 1 + random() % kBits<T>);
    // The cost of a modular power grows with the bits of its exponent. Three quarters of the cases
    // stop at 300 bits and the rest at 1100, both cut to the capacity on the small types.
    const mpz_class k = Abs(RandomValue(random, std::min(kBits<T>, random() % 4 ? 300 : 1100)));
    mpz_class expected;
    mpz_powm(expected.get_mpz_t(), a.get_mpz_t(), k.get_mpz_t(), m.get_mpz_t());
    EXPECT_EQ(ToMpz(powm(x, FromMpz<T>(k), FromMpz<T>(m))), expected)
        << "mod " << m.get_str(16) << " exp " << k.get_str(16);
  }
}

TYPED_TEST(IntegerFunctionsTest, RootsMatchGmp) {
  using T = TypeParam;
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases(600);
  for (long i = 0; i < cases; ++i) {
    mpz_class a = RandomValue(random, kBits<T>);
    // Squares and their neighbours too, where a correction step goes wrong.
    if (random() % 3 == 0) {
      // Half the capacity for h keeps its square within the range.
      mpz_class h = Abs(RandomValue(random, kBits<T> / 2));
      // Gives h * h - 1, h * h or h * h + 1. For h = 10 these are 99, 100 and 101, whose integer
      // roots are 9, 10 and 10.
      a = h * h + static_cast<long>(random() % 3) - 1;
      // h = 0 with the offset -1 would give -1, so the case falls back to h itself.
      if (!InRange<T>(a) || a < 0) a = h;
    }
    SCOPED_TRACE(a.get_str(16));
    const T x = FromMpz<T>(a);
    // The square root functions get the magnitude, while is_square and the n-th roots below keep
    // the sign, since odd roots of negative numbers exist.
    const mpz_class m = Abs(a);
    const T y = FromMpz<T>(m);
    mpz_class s, r;
    mpz_sqrtrem(s.get_mpz_t(), r.get_mpz_t(), m.get_mpz_t());
    EXPECT_EQ(ToMpz(isqrt(y)), s);
    const auto [root, rem] = sqrtrem(y);
    EXPECT_EQ(ToMpz(root), s);
    EXPECT_EQ(ToMpz(rem), r);
    EXPECT_EQ(is_square(x), mpz_perfect_square_p(a.get_mpz_t()) != 0);

    // Degrees small and large, some past the radicand's bits.
    const unsigned n = random() % 4 == 0 ? 1 + static_cast<unsigned>(random() % (kBits<T> + 5))
                                         : 1 + static_cast<unsigned>(random() % 12);
    SCOPED_TRACE("degree " + std::to_string(n));
    // GMP has no answer here either and would abort, so the case ends before mpz_rootrem.
    if (a < 0 && n % 2 == 0) {
      EXPECT_THROW(iroot(x, n), std::domain_error);
      EXPECT_THROW(rootrem(x, n), std::domain_error);
      continue;
    }
    mpz_class nth, nth_rem;
    // Roots are cut toward zero and the remainder keeps the sign of a. Once the degree exceeds the
    // bits the root is 1, 0 or -1: the 10th root of 100 is 1 with remainder 99.
    mpz_rootrem(nth.get_mpz_t(), nth_rem.get_mpz_t(), a.get_mpz_t(), n);
    EXPECT_EQ(ToMpz(iroot(x, n)), nth);
    const auto [root_n, rem_n] = rootrem(x, n);
    EXPECT_EQ(ToMpz(root_n), nth);
    EXPECT_EQ(ToMpz(rem_n), nth_rem);
  }
}

TYPED_TEST(IntegerFunctionsTest, BitsAndBytesMatchGmp) {
  using T = TypeParam;
  std::mt19937_64 random = DifferentialRandom();
  const long cases = DifferentialCases(1000);
  for (long i = 0; i < cases; ++i) {
    const mpz_class a = RandomValue(random, kBits<T>);
    SCOPED_TRACE(a.get_str(16));
    const T x = FromMpz<T>(a);
    const mpz_class m = Abs(a);
    // mpz_sizeinbase reports 1 for zero, but bit_length must be 0, hence the separate case.
    EXPECT_EQ(bit_length(x), a == 0 ? 0 : static_cast<int>(mpz_sizeinbase(a.get_mpz_t(), 2)));
    // Counted on the magnitude, because a negative number in two's complement has endless one bits
    // and GMP returns no useful count for it.
    EXPECT_EQ(popcount(x), static_cast<int>(mpz_popcount(m.get_mpz_t())));
    // Zero has no set bit to find, so kBits is expected for it. For other values the sign makes no
    // difference: 12 and -12 both end in two zero bits.
    EXPECT_EQ(countr_zero(x), a == 0 ? kBits<T> : static_cast<int>(mpz_scan1(a.get_mpz_t(), 0)));

    // Single bits below, at and above the magnitude's, in two's complement.
    for (int k = 0; k < 4; ++k) {
      const unsigned bit = static_cast<unsigned>(random() % (kBits<T> + 70));
      SCOPED_TRACE("bit " + std::to_string(bit));
      EXPECT_EQ(test_bit(x, bit), mpz_tstbit(a.get_mpz_t(), bit) != 0);
      mpz_class set = a;
      mpz_setbit(set.get_mpz_t(), bit);
      mpz_class cleared = a;
      mpz_clrbit(cleared.get_mpz_t(), bit);
      T y = x;
      T z = x;
      // Setting a high bit of a non-negative number can overflow. In a negative one the bits above
      // the magnitude are set already, so the same call changes nothing.
      if (InRange<T>(set)) {
        set_bit(y, bit);
        EXPECT_EQ(ToMpz(y), set);
      } else {
        EXPECT_THROW(set_bit(y, bit), std::overflow_error);
        EXPECT_EQ(ToMpz(y), a);
      }
      // Here the negative numbers are the ones that grow: clearing bit 4 of -1 subtracts 16 and
      // gives -17.
      if (InRange<T>(cleared)) {
        clear_bit(z, bit);
        EXPECT_EQ(ToMpz(z), cleared);
      } else {
        EXPECT_THROW(clear_bit(z, bit), std::overflow_error);
        EXPECT_EQ(ToMpz(z), a);
      }
    }

    // Bytes of the magnitude both ways, as mpz_export and mpz_import with bytes of one.
    for (const int order : {1, -1}) {
      const std::endian endian = order == 1 ? std::endian::big : std::endian::little;
      // Rounds the bits up to whole bytes. Zero still gets one byte here, but mpz_export then
      // reports a count of 0, so the resize leaves the empty vector expected for zero.
      std::vector<std::uint8_t> expected((mpz_sizeinbase(m.get_mpz_t(), 2) + 7) / 8);
      std::size_t count = 0;
      mpz_export(expected.data(), &count, order, 1, 0, 0, m.get_mpz_t());
      expected.resize(count);
      const std::vector<std::uint8_t> bytes = to_bytes(x, endian);
      EXPECT_EQ(bytes, expected);
      // The bytes carry no sign, so reading them back gives the magnitude m and not a.
      EXPECT_EQ(ToMpz(from_bytes<T>(bytes, endian)), m);
      // Leading zero bytes change nothing.
      std::vector<std::uint8_t> padded = bytes;
      // The zeros go to the most significant end, the front for big endian and the back for
      // little. With a full-size number the input is then longer than the capacity, so from_bytes
      // has to judge the value and not the length.
      padded.insert(order == 1 ? padded.begin() : padded.end(), 3, 0);
      EXPECT_EQ(ToMpz(from_bytes<T>(padded, endian)), m);
    }
  }
}

TYPED_TEST(IntegerFunctionsTest, FactorialsAndFibonacciNumbersUpToTheCapacity) {
  using T = TypeParam;
  // The loop needs no limit, because factorials grow until one leaves the range, and that n ends
  // it after checking the throw.
  for (unsigned n = 0;; ++n) {
    mpz_class f;
    mpz_fac_ui(f.get_mpz_t(), n);
    SCOPED_TRACE(n);
    if (!InRange<T>(f)) {
      EXPECT_THROW(factorial<T>(n), std::overflow_error);
      EXPECT_THROW(factorial<T>(n + 1000), std::overflow_error);
      break;
    }
    EXPECT_EQ(ToMpz(factorial<T>(n)), f);
  }
  for (unsigned n = 0;; ++n) {
    mpz_class f;
    mpz_fib_ui(f.get_mpz_t(), n);
    SCOPED_TRACE(n);
    if (!InRange<T>(f)) {
      EXPECT_THROW(fibonacci<T>(n), std::overflow_error);
      // This index is above the largest 32-bit signed int, so an index narrowed to int on the way
      // would turn negative.
      EXPECT_THROW(fibonacci<T>(4000000000u), std::overflow_error);
      break;
    }
    EXPECT_EQ(ToMpz(fibonacci<T>(n)), f);
  }
  EXPECT_THROW(factorial<T>(4000000000u), std::overflow_error);
}

// Every domain error, its operands unchanged.
TYPED_TEST(IntegerFunctionsTest, DomainErrors) {
  using T = TypeParam;
  const T a = -12;
  const T m = 10;
  const T zero = 0;
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"powm, negative exponent", [&] { powm(a, T(-1), m); }},
      {"powm, zero modulus", [&] { powm(a, T(3), zero); }},
      {"powm, negative modulus", [&] { powm(a, T(3), T(-7)); }},
      {"invert, no inverse", [&] { invert(T(4), m); }},
      {"invert, zero", [&] { invert(zero, m); }},
      {"invert, zero modulus", [&] { invert(T(3), zero); }},
      {"invert, negative modulus", [&] { invert(T(3), T(-7)); }},
      {"div_rem by zero", [&] { div_rem(a, zero); }},
      {"isqrt of a negative", [&] { isqrt(a); }},
      {"sqrtrem of a negative", [&] { sqrtrem(a); }},
      {"iroot of degree 0", [&] { iroot(m, 0); }},
      {"rootrem of degree 0", [&] { rootrem(m, 0); }},
      {"even iroot of a negative", [&] { iroot(a, 4); }},
      {"even rootrem of a negative", [&] { rootrem(a, 2); }},
      {"test_bit at a negative index", [&] { test_bit(a, -1); }},
      {"set_bit at a negative index",
       [&] {
         // a is const and shared by the whole table, so the calls that modify their argument work
         // on a copy.
         T x = a;
         set_bit(x, -1);
       }},
      {"clear_bit at a negative index",
       [&] {
         T x = a;
         clear_bit(x, -1);
       }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(call(), std::domain_error);
  }
  // The calls above captured these operands by reference, so one look after the loop covers all of
  // them.
  EXPECT_EQ(a, -12);
  EXPECT_EQ(m, 10);
  // The edges that are no errors.
  EXPECT_EQ(powm(a, zero, T(1)), 0);
  // An exponent of zero gives 1, which modulus 10 leaves as it is. In the line above, modulus 1
  // reduces that same 1 to 0.
  EXPECT_EQ(powm(a, zero, m), 1);
  EXPECT_EQ(powm(a, T(3), m), 2);  // -1728 mod 10
  EXPECT_EQ(invert(T(5), T(1)), 0);
  EXPECT_EQ(pow(zero, 0u), 1);
  EXPECT_EQ(iroot(T(-27), 3), -3);
  // The root is cut to -3, and -28 - (-27) leaves -1.
  EXPECT_EQ(rootrem(T(-28), 3).rem, -1);
  EXPECT_EQ(gcd(zero, zero), 0);
  EXPECT_EQ(lcm(a, zero), 0);
  EXPECT_TRUE(is_square(zero));
  EXPECT_FALSE(is_square(T(-4)));
}

// A target that is an operand, and operands that are one number.
TYPED_TEST(IntegerFunctionsTest, Aliasing) {
  using T = TypeParam;
  std::mt19937_64 random = DifferentialRandom();
  for (int i = 0; i < 200; ++i) {
    // The 16 spare bits leave room for a + 12345 below, since 12345 needs 14 bits. The cap of 400
    // bits keeps the powers short on the widest type.
    const mpz_class a = RandomValue(random, std::min(kBits<T>, 400) - 16);
    // a serves as a modulus below, so zero and negative values are passed over.
    if (a <= 0) continue;
    SCOPED_TRACE(a.get_str(16));
    const mpz_class e = Abs(RandomValue(random, 64));
    T x = FromMpz<T>(a);
    x = powm(x, FromMpz<T>(e), x);
    // A positive power of a is divisible by a, which leaves 0. With e = 0 the power is 1, and this
    // stays 1 unless the modulus is 1.
    EXPECT_EQ(x, a == 1 || e > 0 ? 0 : 1);
    x = FromMpz<T>(a);
    const T m = FromMpz<T>(a + 12345);
    // Now the target, the base and the exponent are one object, and only the modulus is separate.
    x = powm(x, x, m);
    mpz_class expected;
    mpz_powm(expected.get_mpz_t(), a.get_mpz_t(), a.get_mpz_t(), mpz_class(a + 12345).get_mpz_t());
    EXPECT_EQ(ToMpz(x), expected);
    x = FromMpz<T>(a);
    x = gcd(x, x);
    EXPECT_EQ(ToMpz(x), a);
    x = FromMpz<T>(-a);
    const auto [q, r] = div_rem(x, x);
    EXPECT_EQ(q, 1);
    EXPECT_EQ(r, 0);
    // x still holds -a here, so x * 0 also checks that a zero made from a negative number adds
    // like any other.
    x = isqrt(x * 0 + FromMpz<T>(a));
    EXPECT_EQ(ToMpz(x), mpz_class(sqrt(a)));
  }
}

}  // namespace
}  // namespace vln::test
