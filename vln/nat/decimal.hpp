// Decimal conversion: a number of 16-bit words as groups of nine decimal digits, and decimal
// digits as a number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vln/nat/nat.hpp"

namespace vln::nat {

// 10^9, the base of a group.
inline constexpr std::uint32_t kGroupBase = 1000000000;

// Digits of the longest number, kMaxWords words: 2^16000 - 1 has 4817; and its groups.
inline constexpr int kMaxDigits = kMaxWords * kWordBits * 30103 / 100000 + 1;
inline constexpr int kMaxGroups = (kMaxDigits + 8) / 9;

// Limbs of room for a number read from digits: 10^kMaxDigits < B^(kMaxLimbs + 1), and a product
// of two parts has at most one limb more than the value.
inline constexpr int kDecimalLimbs = kMaxLimbs + 2;

// groups := the groups of words[0..n), 0 < n <= kMaxWords, least significant first, the top one
// nonzero unless the number is zero; returns their count, at most kMaxGroups. The words from n
// up to readable may be read, as a short number's top limb is then loaded whole.
int DecimalGroups(std::uint32_t* groups, const std::uint16_t* words, int n, int readable,
                  Arena& arena);

// a := the value of the n decimal digits at p, most significant first, 0 < n <= kMaxDigits;
// a has room for kDecimalLimbs limbs.
void FromDecimal(Nat& a, const char* p, std::size_t n, Arena& arena);

}  // namespace vln::nat
