// A program that uses Integer alone: it must print nothing and leave the disposition of every
// standard signal as it found it (the unit's start-up does neither, and nothing of it may come
// along). The real-time signals are the C library's and the sanitizers' own.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "vln/integer.hpp"

#if defined(_WIN32)
// The C runtime's signals, read through signal(), which sets a handler as it reads one.
using Handler = void (*)(int);
constexpr int kSignals[] = {SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGBREAK, SIGABRT};
Handler Disposition(int s) {
  Handler handler = std::signal(s, SIG_DFL);
  std::signal(s, handler);
  return handler;
}
#else
// Signals 1 to 31; those above are the real-time ones, two of which the C library takes for
// itself.
using Handler = void (*)(int);
constexpr int kSignals[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
Handler Disposition(int s) {
  struct sigaction action;
  sigaction(s, nullptr, &action);
  return action.sa_handler;
}
#endif

int main() {
  constexpr int kCount = sizeof kSignals / sizeof kSignals[0];
  Handler before[kCount];
  for (int i = 0; i < kCount; ++i) before[i] = Disposition(kSignals[i]);
  vln::Integer x = 1;
  for (int i = 2; i <= 100; ++i) x *= i;
  const bool right = to_string(x).size() == 158 && x % 101 != 0;
  for (int i = 0; i < kCount; ++i) {
    if (Disposition(kSignals[i]) != before[i]) {
      std::fprintf(stderr, "signal %d changed\n", kSignals[i]);
      return 1;
    }
  }
  return right ? 0 : 1;
}
