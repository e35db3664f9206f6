// Runs an operation on a thread whose stack is small, as library users' threads and coroutines
// have, and reports the stack it used: the thread's stack is painted with a pattern below the
// running frame, and after the operation the lowest byte that no longer holds the pattern marks
// the high-water line.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <functional>

namespace vln::test {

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
inline VLN_NO_ASAN unsigned char* Paint(unsigned char* bottom) {
  auto* end = static_cast<unsigned char*>(__builtin_frame_address(0)) - kPaintMargin;
  for (volatile unsigned char* p = bottom; p < end; ++p) *p = kPaint;
  return end;
}

// The lowest byte in [bottom, end) that no longer holds the paint, or end.
inline VLN_NO_ASAN const unsigned char* HighWater(const unsigned char* bottom,
                                                  const unsigned char* end) {
  const volatile unsigned char* p = bottom;
  while (p < end && *p == kPaint) ++p;
  return const_cast<const unsigned char*>(p);
}

inline void* RunOperation(void* argument) {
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

// Runs the operation in a thread of `bytes` of stack, or the least the C library allows, and
// returns what it used of it.
inline StackRun RunOnSmallStack(const std::function<void()>& operation,
                                std::size_t bytes = kStackBytes) {
  StackRun run{&operation};
  pthread_attr_t attributes;
  EXPECT_EQ(pthread_attr_init(&attributes), 0);
  const std::size_t least = PTHREAD_STACK_MIN;
  EXPECT_EQ(pthread_attr_setstacksize(&attributes, std::max(bytes, least)), 0);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attributes, RunOperation, &run), 0);
  EXPECT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  return run;
}

}  // namespace vln::test
