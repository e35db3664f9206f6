// Every public operation on operands of the largest size runs in a thread whose stack is small,
// as library users' threads and coroutines have. Each case also reports the stack it used: the
// thread's stack is painted with a pattern below the running frame, and after the operation the
// lowest byte that no longer holds the pattern marks the high-water line.
#include "support/small_stack.hpp"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <string>

#include "support/unit_fixture.hpp"
#include "vln/nat/nat.hpp"

namespace vln::test {
namespace {

using SmallStackTest = UnitFixture;

// A number of `words` words, all of them random but the top one, which is set.
Number LongNumber(std::mt19937_64& random, int words, std::uint16_t top, std::int16_t sign = 1) {
  std::vector<std::uint16_t> w(static_cast<std::size_t>(words));
  for (auto& word : w) word = static_cast<std::uint16_t>(random());
  w.back() = top;
  return MakeNumber(w, sign);
}

TEST_F(SmallStackTest, EveryOperationOfTheLargestSizeRunsOnASmallStack) {
  std::mt19937_64 random(20261222u);
  // The largest radicand and dividend; its top word keeps the divisor copy of decimal output
  // within the working size.
  const Number full = LongNumber(random, kMaxCapacity, 0x7FFF);
  const Number half = LongNumber(random, kMaxCapacity / 2, 0xFFFF, -1);
  const Number other_half = LongNumber(random, kMaxCapacity / 2, 0x8001);
  const Number nearly_full = LongNumber(random, kMaxCapacity - 1, 0xFFFF);
  const Number long_divisor = LongNumber(random, kMaxCapacity - 3, 0x1234);
  const Number ten = MakeNumber({10});
  const Number billion = MakeNumber({51712, 15258});

  Number x;
  Number y;
  Number r = MakeNumber({});
  std::vector<char> text(kMaxVlnText + 1);  // the text calls' buffer, off the thread's stack
  auto target = [&](const Number& from) { x = MakeNumber(WordsOf(*from), from->Sign); };
  const struct {
    std::string name;
    std::function<void()> prepare;
    std::function<void()> operation;
    std::function<mpz_class()> expected;  // of x afterwards
  } cases[] = {
      {"Root(2)", [&] { target(full); }, [&] { Root(2, *x); },
       [&]() -> mpz_class { return sqrt(ToMpz(*full)); }},
      {"Root(3)", [&] { target(full); }, [&] { Root(3, *x); },
       [&]() -> mpz_class {
         mpz_class root;
         mpz_root(root.get_mpz_t(), ToMpz(*full).get_mpz_t(), 3);
         return root;
       }},
      {"Root(7)", [&] { target(full); }, [&] { Root(7, *x); },
       [&]() -> mpz_class {
         mpz_class root;
         mpz_root(root.get_mpz_t(), ToMpz(*full).get_mpz_t(), 7);
         return root;
       }},
      {"Power(4810) of 10", [&] { target(ten); }, [&] { Power(4810, *x); },
       [&]() -> mpz_class {
         mpz_class power;
         mpz_ui_pow_ui(power.get_mpz_t(), 10, 4810);
         return power;
       }},
      {"Power(2) of 500 words", [&] { target(half); }, [&] { Power(2, *x); },
       [&]() -> mpz_class { return ToMpz(*half) * ToMpz(*half); }},
      {"Multiply 500 by 500 words", [&] { target(half); }, [&] { Multiply(*other_half, *x); },
       [&]() -> mpz_class { return ToMpz(*half) * ToMpz(*other_half); }},
      {"Multiply 500 words by itself", [&] { target(half); }, [&] { Multiply(*x, *x); },
       [&]() -> mpz_class { return ToMpz(*half) * ToMpz(*half); }},
      {"Divide 1000 by 500 words", [&] { target(full); }, [&] { Divide(*other_half, *r, *x); },
       [&]() -> mpz_class { return ToMpz(*full) / ToMpz(*other_half); }},
      {"Divide 1000 by 997 words", [&] { target(full); }, [&] { Divide(*long_divisor, *r, *x); },
       [&]() -> mpz_class { return ToMpz(*full) / ToMpz(*long_divisor); }},
      {"Divide 1000 by 10^9", [&] { target(full); }, [&] { Divide(*billion, *r, *x); },
       [&]() -> mpz_class { return ToMpz(*full) / ToMpz(*billion); }},
      {"WriteVln(0)", [&] { target(full); }, [&] { WriteVln(0, *x); },
       [&]() -> mpz_class { return ToMpz(*full); }},
      {"WriteVln(1)", [&] { target(full); }, [&] { WriteVln(1, *x); },
       [&]() -> mpz_class { return ToMpz(*full); }},
      {"WriteVln(2)", [&] { target(full); }, [&] { WriteVln(2, *x); },
       [&]() -> mpz_class { return ToMpz(*full); }},
      {"WriteVln(3)", [&] { target(full); }, [&] { WriteVln(3, *x); },
       [&]() -> mpz_class { return ToMpz(*full); }},
      {"FormatVln(0)", [&] { target(full); }, [&] { FormatVln(0, *x, text.data(), text.size()); },
       [&]() -> mpz_class { return ToMpz(*full); }},
      {"FormatDecimal", [&] { target(full); }, [&] { FormatDecimal(*x, text.data(), text.size()); },
       [&]() -> mpz_class { return mpz_class(std::string(text.data())); }},
      {"ParseVln", [&] { target(full); }, [&] { ParseVln(text.data(), *x); },
       [&]() -> mpz_class { return ToMpz(*full); }},
      {"Add 999 words", [&] { target(nearly_full); }, [&] { Add(*nearly_full, *x); },
       [&]() -> mpz_class { return 2 * ToMpz(*nearly_full); }},
      {"Sub 999 words",
       [&] {
         target(nearly_full);
         y = MakeNumber(WordsOf(*half), 1);
       },
       [&] { Sub(*y, *x); }, [&]() -> mpz_class { return ToMpz(*nearly_full) - ToMpz(*y); }},
  };
  for (const auto& c : cases) {
    c.prepare();
    fake.output.clear();
    const StackRun run = RunOnSmallStack(c.operation);
    EXPECT_EQ(ToMpz(*x), c.expected()) << c.name;
    if (c.name.rfind("WriteVln", 0) == 0) {
      EXPECT_FALSE(fake.output.empty()) << c.name;
    }
    EXPECT_TRUE(run.measured) << c.name;
    EXPECT_LE(run.below_start + run.used, kStackBytes) << c.name;
    std::cout << c.name << ": " << run.used << " bytes of stack (the thread's start took "
              << run.below_start << " of " << kStackBytes << ")\n";
  }
}

}  // namespace
}  // namespace vln::test
