// Decimal conversion: a number of 16-bit words as groups of nine decimal digits.
#pragma once

#include <cstdint>

#include "vln/nat/nat.hpp"

namespace vln::nat {

// 10^9, the base of a group.
inline constexpr std::uint32_t kGroupBase = 1000000000;

// Groups of the longest number, kMaxWords words: 2^16000 - 1 has 4817 digits.
inline constexpr int kMaxGroups = (kMaxWords * kWordBits * 30103 / 100000 + 1 + 8) / 9;

// groups := the groups of words[0..n), 0 < n <= kMaxWords, least significant first, the top one
// nonzero unless the number is zero; returns their count, at most kMaxGroups.
int DecimalGroups(std::uint32_t* groups, const std::uint16_t* words, int n);

}  // namespace vln::nat
