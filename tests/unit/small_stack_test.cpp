// Every public operation on operands of the largest size runs in a thread whose stack is small,
// as library users' threads and coroutines have. Each case also reports the stack it used: the
// thread's stack is painted with a pattern below the running frame, and after the operation the
// lowest byte that no longer holds the pattern marks the high-water line.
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

// The stack each operation must fit in, in every build: the sanitizer build's red zones and
// unoptimised frames take a few times the stack of the optimised one, and still well under this.
// Where the C library's smallest thread stack is larger (128 KiB on aarch64), the thread gets
// that, and the measured use is checked against this instead.
constexpr std::size_t kStackBytes = 32 * 1024;

constexpr unsigned char kPaint = 0xA5;
// Room left unpainted below the painting loop's own frame.
constexpr std::size_t kPaintMargin = 256;

struct StackRun {
  const std::function<void()>* operation;
  bool measured = false;
  std::size_t below_start = 0;  // the thread's stack above the operation's caller
  std::size_t used = 0;         // from the caller's frame down to the high-water line
};

#define VLN_NO_ASAN __attribute__((no_sanitize("address"), noinline))

// Paints [bottom, own frame - margin) and returns where the painting ends.
VLN_NO_ASAN unsigned char* Paint(unsigned char* bottom) {
  auto* end = static_cast<unsigned char*>(__builtin_frame_address(0)) - kPaintMargin;
  for (volatile unsigned char* p = bottom; p < end; ++p) *p = kPaint;
  return end;
}

// The lowest byte in [bottom, end) that no longer holds the paint, or end.
VLN_NO_ASAN const unsigned char* HighWater(const unsigned char* bottom, const unsigned char* end) {
  const volatile unsigned char* p = bottom;
  while (p < end && *p == kPaint) ++p;
  return const_cast<const unsigned char*>(p);
}

void* RunOperation(void* argument) {
  StackRun& run = *static_cast<StackRun*>(argument);
  pthread_attr_t attributes;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
  }
  auto* bottom = static_cast<unsigned char*>(low);
  auto* frame = static_cast<unsigned char*>(__builtin_frame_address(0));
  unsigned char* painted = bottom != nullptr ? Paint(bottom) : nullptr;
  (*run.operation)();
  if (bottom != nullptr) {
    run.measured = true;
    run.below_start = static_cast<std::size_t>(bottom + size - frame);
    run.used = static_cast<std::size_t>(frame - HighWater(bottom, painted));
  }
  return nullptr;
}

// Runs the operation in a thread of kStackBytes of stack, or the least the C library allows, and
// returns what it used of it.
StackRun RunOnSmallStack(const std::function<void()>& operation) {
  StackRun run{&operation};
  pthread_attr_t attributes;
  EXPECT_EQ(pthread_attr_init(&attributes), 0);
  const std::size_t least = PTHREAD_STACK_MIN;
  EXPECT_EQ(pthread_attr_setstacksize(&attributes, std::max(kStackBytes, least)), 0);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attributes, RunOperation, &run), 0);
  EXPECT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  return run;
}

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
