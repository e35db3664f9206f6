// Every operation of Integer on operands of the largest size runs on a small thread stack; each
// case reports what it used, the figures the README states.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "support/integer_gmp.hpp"
#include "support/small_stack.hpp"

namespace vln::test {
namespace {

// The most any operation of Integer may take, in every build (the sanitizer build's frames
// included).
constexpr std::size_t kIntegerStackBytes = 64 * 1024;

// Builds a number of exactly the given bit length. The loop appends 32-bit pieces and may
// overshoot: for 7990 bits it makes 250 pieces, 8000 bits. The reduction then cuts it back to the
// length, and setting the top bit keeps a random leading zero from shortening it.
Integer Full(std::mt19937_64& random, int bits) {
  mpz_class v = 0;
  for (int i = 0; i < bits; i += 32)
    v = (v << 32) + static_cast<unsigned long>(random() & 0xFFFFFFFF);
  mpz_fdiv_r_2exp(v.get_mpz_t(), v.get_mpz_t(), bits);
  mpz_setbit(v.get_mpz_t(), bits - 1);
  return FromMpz<Integer>(v);
}

TEST(IntegerStackTest, EveryOperationOfTheLargestSizeRunsOnASmallStack) {
  // A constant seed gives the same operands on each run, so the printed stack figures can be
  // compared between builds.
  std::mt19937_64 random(5);
  const Integer full = Full(random, 16000);
  const Integer half = Full(random, 8000);
  // 8000 and 7990 bits make a product of at most 15990, inside the 16000 used for the largest
  // operand. Being negative, this operand also keeps full + other from overflowing.
  const Integer other = -Full(random, 7990);
  const Integer divisor = Full(random, 15000);
  // The texts are made before the measured runs, so the parsing cases do not include the cost of
  // producing their input.
  const std::string decimal = to_string(full);
  const std::string binary = to_string(full, 2);
  // Results go to variables of this frame, where they can still be compared once the run is over.
  Integer r;
  std::string text;
  // Each operation leaves its number in r, and expected computes the same with GMP outside the
  // measured run. The return type mpz_class is spelled out because a GMP product is an unevaluated
  // expression that refers to its operands, and the temporaries from ToMpz are gone when the
  // lambda returns.
  const struct {
    const char* name;
    std::function<void()> operation;
    std::function<mpz_class()> expected;
  } cases[] = {
      {"a * b", [&] { r = half * other; },
       [&]() -> mpz_class { return ToMpz(half) * ToMpz(other); }},
      {"a * a", [&] { r = half * half; }, [&]() -> mpz_class { return ToMpz(half) * ToMpz(half); }},
      {"a / b", [&] { r = full / half; },
       [&]() -> mpz_class { return mpz_class(ToMpz(full) / ToMpz(half)); }},
      {"a % b", [&] { r = full % divisor; },
       [&]() -> mpz_class { return mpz_class(ToMpz(full) % ToMpz(divisor)); }},
      {"a + b", [&] { r = full + other; },
       [&]() -> mpz_class { return ToMpz(full) + ToMpz(other); }},
      {"a & b", [&] { r = full & other; },
       [&]() -> mpz_class { return mpz_class(ToMpz(full) & ToMpz(other)); }},
      {"a << s", [&] { r = half << 7000; },
       [&]() -> mpz_class { return mpz_class(ToMpz(half) << 7000); }},
      {"to_string",
       [&] {
         text = to_string(full);
         // The common check after the run compares r, so a case that produces text also has to
         // store a number there.
         r = full;
       },
       [&]() -> mpz_class { return ToMpz(full); }},
      {"to_string(2)",
       [&] {
         text = to_string(full, 2);
         r = full;
       },
       [&]() -> mpz_class { return ToMpz(full); }},
      {"to_string(36)",
       [&] {
         text = to_string(full, 36);
         r = full;
       },
       [&]() -> mpz_class { return ToMpz(full); }},
      {"from decimal", [&] { r = Integer(decimal); }, [&]() -> mpz_class { return ToMpz(full); }},
      {"from binary", [&] { r = Integer(binary, 2); }, [&]() -> mpz_class { return ToMpz(full); }},
      {"operator<<",
       [&] {
         // Writes in octal and parses the digits back in base 8, so the measured run covers both
         // the stream output and the parsing.
         std::ostringstream os;
         os << std::oct << full;
         r = Integer(os.str(), 8);
       },
       [&]() -> mpz_class { return ToMpz(full); }},
      {"operator>>",
       [&] {
         std::istringstream is(decimal);
         is >> r;
       },
       [&]() -> mpz_class { return ToMpz(full); }},
      {"to_double", [&] { r = Integer((half >> 7000).to_double()); },
       [&]() -> mpz_class { return mpz_class(ToMpz(half >> 7000).get_d()); }},
  };
  for (const auto& c : cases) {
    const StackRun run = RunOnSmallStack(c.operation, kIntegerStackBytes);
    // Has to follow the run, which is what fills r for this case.
    EXPECT_EQ(ToMpz(r), c.expected()) << c.name;
    // Without a valid measurement the comparison of run.used below would say nothing, so a run
    // that could not be measured fails the test.
    EXPECT_TRUE(run.measured) << c.name;
    EXPECT_LE(run.used, kIntegerStackBytes) << c.name;
    std::cout << c.name << ": " << run.used << " bytes of stack\n";
  }
}

// The free functions at the largest sizes.
TEST(IntegerStackTest, EveryFunctionOfTheLargestSizeRunsOnASmallStack) {
  std::mt19937_64 random(6);
  const Integer full = Full(random, 16000);
  // Half the size lets pow(half, 2) fit. It also suits lcm(half, half + 1): neighbouring numbers
  // share no factor, so the result is their full product, still below 2^16000.
  const Integer half = Full(random, 8000);
  // The loop below raises this number until it has no common factor with full, since invert would
  // otherwise throw. The 10 bits left free keep those steps far from the capacity.
  Integer modulus = Full(random, 15990);
  while (gcd(full, modulus) != 1) modulus += 1;
  // The modulus already makes powm work at full width, so 40 bits of exponent are enough and keep
  // the number of squarings small.
  const Integer exponent = Full(random, 40);
  const mpz_class f = ToMpz(full), h = ToMpz(half), m = ToMpz(modulus), e = ToMpz(exponent);
  Integer r;
  const struct {
    const char* name;
    std::function<void()> operation;
    std::function<mpz_class()> expected;
  } cases[] = {
      {"powm", [&] { r = powm(full, exponent, modulus); },
       [&] {
         mpz_class x;
         mpz_powm(x.get_mpz_t(), f.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
         return x;
       }},
      {"pow", [&] { r = pow(half, 2); }, [&]() -> mpz_class { return h * h; }},
      {"sqrtrem", [&] { r = sqrtrem(full).rem; },
       [&] {
         mpz_class s, x;
         mpz_sqrtrem(s.get_mpz_t(), x.get_mpz_t(), f.get_mpz_t());
         return x;
       }},
      {"iroot", [&] { r = iroot(full, 3); },
       [&] {
         mpz_class x;
         mpz_root(x.get_mpz_t(), f.get_mpz_t(), 3);
         return x;
       }},
      {"gcd", [&] { r = gcd(full, modulus); },
       [&] {
         mpz_class x;
         mpz_gcd(x.get_mpz_t(), f.get_mpz_t(), m.get_mpz_t());
         return x;
       }},
      {"invert", [&] { r = invert(full, modulus); },
       [&] {
         mpz_class x;
         mpz_invert(x.get_mpz_t(), f.get_mpz_t(), m.get_mpz_t());
         return x;
       }},
      {"lcm", [&] { r = lcm(half, half + 1); }, [&]() -> mpz_class { return h * (h + 1); }},
      {"fibonacci", [&] { r = fibonacci(23000); },
       [&] {
         mpz_class x;
         // The 23000th Fibonacci number has about 15970 bits, close to the capacity without
         // passing it.
         mpz_fib_ui(x.get_mpz_t(), 23000);
         return x;
       }},
      {"factorial", [&] { r = factorial(1700); },
       [&] {
         mpz_class x;
         // 1700! has about 15800 bits, again just under the limit.
         mpz_fac_ui(x.get_mpz_t(), 1700);
         return x;
       }},
  };
  for (const auto& c : cases) {
    const StackRun run = RunOnSmallStack(c.operation, kIntegerStackBytes);
    // The value is checked along with the stack use, so a function cannot pass by stopping early.
    EXPECT_EQ(ToMpz(r), c.expected()) << c.name;
    EXPECT_TRUE(run.measured) << c.name;
    EXPECT_LE(run.used, kIntegerStackBytes) << c.name;
    std::cout << c.name << ": " << run.used << " bytes of stack\n";
  }
}

}  // namespace
}  // namespace vln::test
