// Decimal output in groups of nine digits.
//
// The number is copied into ProdAcc and divided by 10^9 until nothing is left; each remainder
// is one group, least significant first. Mode 0 keeps the groups in a table on the stack and
// prints them most significant first once all are known.
#include <cstdint>

#include "platform/platform.hpp"
#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

// Groups of the largest number a record holds: 2^16000 - 1 has 4817 digits.
constexpr int kMaxGroups = (kMaxCapacity * 16 * 30103 / 100000 + 1 + 8) / 9;
static_assert(kMaxGroups == 536);

// The value of a remainder below 10^9, which has at most two words.
std::uint32_t GroupValue(const Vln& r) {
  if (r.Len <= 0) return 0;
  std::uint32_t value = r.Words[0];
  if (r.Len >= 2) value |= static_cast<std::uint32_t>(r.Words[1]) << 16;
  return value;
}

// Group k (from 1) as "value[position]  ", position being the power of ten of its lowest digit.
void WriteGroup(std::uint32_t value, int k) {
  platform::WriteInt(static_cast<std::int32_t>(value), 0);
  platform::WriteChar('[');
  platform::WriteInt(9 * (k - 1), 0);
  platform::WriteText("]  ");
}

void WriteBreak() {
  platform::WriteLn();
  platform::WriteText(" --- ");
}

}  // namespace

void WriteVln(std::int16_t mode, const Vln& x) {
  Vln& rest = ProdAcc();
  Vln& rem = RemWork();
  Copy(x, rest);
  platform::WriteText("VLN= ");
  if (rest.Len == 0) {
    platform::WriteText("  -000- ");
    return;
  }

  std::uint32_t groups[kMaxGroups];
  int k = 1;
  for (; rest.Len > 0; ++k) {
    Divide(Billion(), rem, rest);
    const std::uint32_t value = GroupValue(rem);
    switch (mode) {
      case 0:
        groups[k - 1] = value;
        platform::WriteChar('+');
        break;
      case 1:
        WriteGroup(value, k);
        if (k % 4 == 0) WriteBreak();
        break;
      case 2:
        platform::WriteChar('+');
        if (rest.Len < 3) WriteGroup(value, k);
        break;
      default:
        break;
    }
  }

  if (mode != 0) return;
  // Most significant first, four to a line, so that the last line holds one to four groups.
  const int n = k - 1;
  for (int j = n; j >= 1; --j) {
    if (j % 4 == n % 4) WriteBreak();
    WriteGroup(groups[j - 1], j);
  }
}

}  // namespace vln
