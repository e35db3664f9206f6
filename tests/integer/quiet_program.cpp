// A program that uses Integer alone: it must print nothing and leave the disposition of every
// standard signal as it found it (the unit's start-up does neither, and nothing of it may come
// along). The real-time signals are the C library's and the sanitizers' own.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "vln/integer.hpp"

// Signals 1 to 31; those above are the real-time ones, two of which the C library takes for itself.
constexpr int kStandardSignals = 32;

int main() {
  struct sigaction before[kStandardSignals];
  for (int s = 1; s < kStandardSignals; ++s) sigaction(s, nullptr, &before[s]);
  vln::Integer x = 1;
  for (int i = 2; i <= 100; ++i) x *= i;
  const bool right = to_string(x).size() == 158 && x % 101 != 0;
  for (int s = 1; s < kStandardSignals; ++s) {
    struct sigaction after;
    sigaction(s, nullptr, &after);
    if (after.sa_handler != before[s].sa_handler) {
      std::fprintf(stderr, "signal %d changed\n", s);
      return 1;
    }
  }
  return right ? 0 : 1;
}
