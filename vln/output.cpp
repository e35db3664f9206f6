// Decimal output in groups of nine digits.
//
// The number is copied into ProdAcc and its groups, least significant first, are found on limbs
// all at once by the limb layer's decimal conversion (nat/decimal.cpp). The text then written is
// that of dividing the copy by 10^9 once per group: mode 0 prints the groups most significant first
// once all are known. "VLN= " and the text after it are formed in a buffer on the caller's stack
// and go to the console in one write; the same text, or plain decimal digits, can go to a caller's
// buffer instead (text.cpp).
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vln/digit_pairs.hpp"
#include "vln/internal.hpp"
#include "vln/nat/entry.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

using nat::kGroupBase;
using nat::kMaxGroups;
using nat::Limb;

static_assert(kMaxGroups == 536, "the groups of 2^16000 - 1");

// Whether the number divided by 10^(9k) is below 2^32, from its n groups: one that still has
// three groups or more is at least 10^18, as its top group is nonzero.
bool RestBelowTwoWords(const std::uint32_t* groups, int n, int k) {
  if (n - k < 2) return true;
  if (n - k > 2) return false;
  return std::uint64_t{groups[n - 1]} * kGroupBase + groups[n - 2] < (std::uint64_t{1} << 32);
}

// The number of decimal digits of value < 10^9, 1 for 0: about log10(2) times its bit length,
// and one more when it reaches the next power of ten.
int DecimalLength(std::uint32_t value) {
  static constexpr std::uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
  assert(value < kGroupBase);
  const std::uint32_t w = value | 1;
  const int guess = std::bit_width(w) * 1233 >> 12;
  return guess + (w >= kPowers[guess]);
}

// The two digits of k < 100, the first in the low byte.
std::uint64_t DigitPair(std::uint64_t k) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t pair;
    std::memcpy(&pair, kDigitPairs + 2 * k, sizeof pair);
    return pair;
  }
  return static_cast<unsigned char>(kDigitPairs[2 * k]) |
         static_cast<unsigned>(static_cast<unsigned char>(kDigitPairs[2 * k + 1])) << 8;
}

// Writes value < 10^9 in decimal at p in length digits, from its own length to 9, with leading
// zeros up to length, and up to 8 bytes more past the end that later text overwrites; returns the
// end. value / 10^8 in fixed point with 57 bits of
// fraction gives the top digit, and each product of the fraction by 100 the next two, exactly
// for every value below 2^32. The low eight digits, leading zeros included, are gathered in one
// register, first digit in the low byte, and shifted past the leading zeros, so that the text
// goes out in one store beside the top digit.
[[gnu::always_inline]] inline char* PutDigits(char* p, std::uint32_t value, int length) {
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 57) - 1;
  std::uint64_t t = value * std::uint64_t{1441151881};  // ceil(2^57 / 10^8)
  const char top = static_cast<char>('0' + (t >> 57));
  std::uint64_t digits = 0;
  for (int i = 0; i < 4; ++i) {
    t = (t & kFraction) * 100;
    digits |= DigitPair(t >> 57) << 16 * i;
  }
  assert(length >= DecimalLength(value) && length <= 9);
  const int ninth = length == 9;  // the top digit comes first; otherwise it is a leading zero
  p[0] = top;
  digits >>= 8 * (8 - length + ninth);
  for (int i = 0; i < 8; ++i) p[ninth + i] = static_cast<char>(digits >> 8 * i);
  return p + length;
}

[[gnu::always_inline]] inline char* PutDecimal(char* p, std::uint32_t value) {
  return PutDigits(p, value, DecimalLength(value));
}

// The text "[position]  " of each group k from 1, position 9·(k - 1), in 8 bytes of which
// length are the text.
struct PositionTexts {
  char text[kMaxGroups][8];
  std::uint8_t length[kMaxGroups];
};

constexpr PositionTexts MakePositionTexts() {
  PositionTexts positions = {};
  for (int k = 1; k <= kMaxGroups; ++k) {
    char* const text = positions.text[k - 1];
    int n = 0;
    text[n++] = '[';
    const int position = 9 * (k - 1);
    for (int power = 1000; power >= 1; power /= 10) {
      if (position >= power || power == 1)
        text[n++] = static_cast<char>('0' + position / power % 10);
    }
    for (char c : {']', ' ', ' '}) text[n++] = c;
    positions.length[k - 1] = static_cast<std::uint8_t>(n);
  }
  return positions;
}

constexpr PositionTexts kPositions = MakePositionTexts();
static_assert(9 * (kMaxGroups - 1) < 10000, "positions of four digits at most");

char* PutText(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// Group k (from 1) as "value[position]  ", position being the power of ten of its lowest digit;
// up to 8 bytes past the end are overwritten.
char* PutGroup(char* p, std::uint32_t value, int k) {
  p = PutDecimal(p, value);
  std::memcpy(p, kPositions.text[k - 1], sizeof kPositions.text[k - 1]);
  return p + kPositions.length[k - 1];
}

char* PutBreak(char* p) {
  return PutText(p, "\n --- ");
}

// The text of the n groups in the given mode, at text; returns its end.
char* PutGroups(char* p, std::int16_t mode, const std::uint32_t* groups, int n) {
  switch (mode) {
    case 0:
      std::memset(p, '+', static_cast<std::size_t>(n));
      p += n;
      // Most significant first, four to a line, so that the last line holds one to four groups.
      for (int j = n; j >= 1; --j) {
        if (j % 4 == n % 4) p = PutBreak(p);
        p = PutGroup(p, groups[j - 1], j);
      }
      break;
    case 1:
      for (int k = 1; k <= n; ++k) {
        p = PutGroup(p, groups[k - 1], k);
        if (k % 4 == 0) p = PutBreak(p);
      }
      break;
    case 2:
      for (int k = 1; k <= n; ++k) {
        *p++ = '+';
        if (RestBelowTwoWords(groups, n, k)) p = PutGroup(p, groups[k - 1], k);
      }
      break;
    default:
      break;
  }
  return p;
}

// room.groups := the groups of x, which has words, reading no word of it from readable on;
// returns their count.
int GroupsOf(TextRoom& room, const Vln& x, int readable) {
  assert(0 < x.Len && x.Len <= readable && x.Len <= kMaxCapacity);
  const int n = nat::DecimalGroups(room.groups, x.Words, x.Len, readable, UnitScratch());
  assert(0 < n && n <= kMaxGroups);
  return n;
}

std::string_view TextUpTo(const TextRoom& room, const char* end) {
  // with the bytes a group's text may write past its end
  assert(end + 8 <= room.text + TextRoom::kMaxText);
  return std::string_view(room.text, static_cast<std::size_t>(end - room.text));
}

}  // namespace

std::string_view VlnText(std::int16_t mode, const Vln& x, int& count, std::uint32_t& top,
                         TextRoom& room) {
  count = 0;
  top = 0;
  if (x.Len == 0) return "VLN=   -000- ";
  if (x.Len < 0) return "VLN= ";  // no words and no groups
  // WriteVln's copy has just been stored: loads that also took the words above it would wait
  // for those stores to be done, so only the number's own words are read.
  count = GroupsOf(room, x, x.Len);
  top = room.groups[count - 1];
  return TextUpTo(room, PutGroups(PutText(room.text, "VLN= "), mode, room.groups, count));
}

std::string_view DecimalText(const Vln& x, TextRoom& room) {
  if (x.Len <= 0) return "0";
  const int n = GroupsOf(room, x, std::max(x.Len, x.MaxLen));
  if (n == 1 && room.groups[0] == 0) return "0";
  char* p = room.text;
  if (x.Sign < 0) *p++ = '-';
  p = PutDecimal(p, room.groups[n - 1]);
  for (int k = n - 2; k >= 0; --k) p = PutDigits(p, room.groups[k], 9);
  return TextUpTo(room, p);
}

// Both refusals come before the copy into ProdAcc, so that a fatal handler that takes control
// back finds ProdAcc and the record of its words as they were.
void WriteVln(std::int16_t mode, const Vln& x) {
  Vln& rest = OwnProdAcc();
  const Vln& billion = Billion();
  Vln& divisor = DivWork();
  if (x.Len > rest.MaxLen) Fatal("copy too big error");
  if (x.Len > 0 && divisor.MaxLen < billion.Len) {
    // A unit too small for 10^9, whose copy for the first division ends the program after this.
    WriteText("VLN= ");
    Fatal("copy too big error");
  }
  Copy(x, rest);
  NoteProdAccWords(rest.Len);
  int n;
  std::uint32_t top;
  TextRoom room;
  const std::string_view written = VlnText(mode, rest, n, top, room);
  if (n > 0) LeaveLastDivision(rest, billion, divisor, n > 1, top);
  WriteText(written);
}

}  // namespace vln
