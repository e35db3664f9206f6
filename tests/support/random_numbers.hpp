// Random operands for the differential tests against GMP.
//
// VLN_DIFFERENTIAL_CASES sets how many cases each differential test runs (default below) and
// VLN_DIFFERENTIAL_SEED the seed (fixed by default, so CI runs are repeatable).
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "support/unit_fixture.hpp"

namespace vln::test {

inline long DifferentialCases(long fallback = 2000) {
  const char* text = std::getenv("VLN_DIFFERENTIAL_CASES");
  return text ? std::strtol(text, nullptr, 10) : fallback;
}

inline std::mt19937_64 DifferentialRandom() {
  const char* text = std::getenv("VLN_DIFFERENTIAL_SEED");
  return std::mt19937_64(text ? std::strtoull(text, nullptr, 10) : 20261222u);
}

// A word count from 0 to max_words: every size is possible, small ones more often.
inline int RandomLength(std::mt19937_64& random, int max_words) {
  switch (random() % 4) {
    case 0:
      return std::min(static_cast<int>(random() % 9), max_words);
    case 1:
      return static_cast<int>(random() % (max_words + 1));
    case 2:
      return max_words - static_cast<int>(random() % 3 % (max_words + 1));
    default: {
      int bits = static_cast<int>(random() % 11);  // 1 to 1024, log-uniform
      return static_cast<int>(random() % (1u << bits) % (max_words + 1));
    }
  }
}

// Words of a given length in one of several shapes: uniform, all ones, sparse, top word small.
inline std::vector<std::uint16_t> RandomWords(std::mt19937_64& random, int length) {
  std::vector<std::uint16_t> words(static_cast<std::size_t>(length));
  const unsigned shape = random() % 6;
  for (auto& w : words) {
    switch (shape) {
      case 0:
        w = 0xFFFF;
        break;
      case 1:
        w = random() % 8 == 0 ? static_cast<std::uint16_t>(random()) : 0;
        break;
      case 2:
        w = random() % 2 ? 0xFFFF : static_cast<std::uint16_t>(random());
        break;
      default:
        w = static_cast<std::uint16_t>(random());
    }
  }
  if (!words.empty() && random() % 4 == 0)
    words.back() = static_cast<std::uint16_t>(1 + random() % 3);
  return words;
}

struct RandomOptions {
  int max_words = kMaxCapacity;      // longest operand
  bool allow_leading_zeros = false;  // un-normalized: zero words on top
  bool allow_negative = true;
};

// A random number of capacity `capacity`: any length up to options.max_words, either sign, now
// and then a zero of Len 0 or of one zero word, and (if allowed) zero words on top.
inline Number RandomNumber(std::mt19937_64& random, const RandomOptions& options = {},
                           std::int16_t capacity = kMaxCapacity) {
  std::vector<std::uint16_t> words = RandomWords(random, RandomLength(random, options.max_words));
  const unsigned kind = random() % 16;
  if (kind == 0) words.clear();
  if (kind == 1) words.assign(1, 0);
  if (!words.empty() && kind != 1 && words.back() == 0) words.back() = 1;
  if (options.allow_leading_zeros && kind == 2) {
    while (static_cast<int>(words.size()) < options.max_words && random() % 2) words.push_back(0);
  }
  std::int16_t sign = options.allow_negative && random() % 2 ? -1 : 1;
  return MakeNumber(words, sign, capacity);
}

}  // namespace vln::test
