// Numbers on several threads at once, beside one thread using the record API: each gives the
// results it gives alone, as nothing of Integer lies outside the numbers themselves.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/unit_fixture.hpp"
#include "vln/integer.hpp"

namespace vln::test {
namespace {

// A mix of every kind of operation, ending in a text that depends on all of them.
std::string Work(int seed) {
  Integer f = 1;
  for (int i = 2; i <= 300 + seed; ++i) f *= i;
  Integer x = f / (Integer(seed + 7) << 100);
  x = x % (Integer(1) << 3000) - (f >> 2000);
  x ^= Integer(seed) << 77;
  BasicInteger<256> small = BasicInteger<256>(seed) * 12345678901234567ull;
  small = small * small + 1;
  return to_string(x, 16) + "/" + to_string(small) + "/" +
         to_string(Integer(to_string(f)) % 1000003);
}

using IntegerThreadTest = UnitFixture;

TEST_F(IntegerThreadTest, ThreadsOnTheirOwnNumbersBesideTheRecordApi) {
  constexpr int kThreads = 6;
  std::vector<std::string> alone(kThreads);
  for (int t = 0; t < kThreads; ++t) alone[t] = Work(t);
  std::vector<std::string> together(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &together] {
      for (int round = 0; round < 5; ++round) together[t] = Work(t);
    });
  // The record API on this thread meanwhile: 200! by MulInt.
  Number x = MakeNumber({1});
  for (int i = 2; i <= 200; ++i) MulInt(static_cast<std::int16_t>(i), *x);
  for (std::thread& thread : threads) thread.join();
  mpz_class factorial;
  mpz_fac_ui(factorial.get_mpz_t(), 200);
  EXPECT_EQ(ToMpz(*x), factorial);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(together[t], alone[t]) << t;
}

}  // namespace
}  // namespace vln::test
