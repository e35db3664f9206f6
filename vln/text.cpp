// Numbers as text in memory: reading a signed decimal, and the text of WriteVln or plain decimal
// digits written into a caller's buffer.
//
// The digits are read into limbs by the limb layer (nat/decimal.cpp). The texts written are those
// that output.cpp forms for WriteVln, so that the console and a buffer get the same bytes.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "vln/internal.hpp"
#include "vln/nat/entry.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

static_assert(nat::kMaxDigits == kMaxDecimalText - 1, "the digits of the largest number");

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Copies text and a terminating NUL into buffer when both fit its size; returns the text's length.
std::size_t Deliver(std::string_view text, char* buffer, std::size_t size) {
  if (text.size() < size) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
  }
  return text.size();
}

}  // namespace

bool ParseVln(std::string_view text, Vln& x) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  if (i == text.size() || !std::all_of(text.begin() + i, text.end(), IsDigit)) {
    Warn("ParseVln not a number error");
    return false;
  }
  while (i + 1 < text.size() && text[i] == '0') ++i;  // leading zeros, the last digit kept
  const std::string_view digits = text.substr(i);
  if (digits.size() > kMaxDecimalText - 1) {  // beyond the digits of the largest number
    Warn("ParseVln too big error");
    return false;
  }

  const int words =
      nat::ParseDecimal({x.Words, x.MaxLen}, digits.data(), digits.size(), UnitScratch());
  if (words < 0) {
    Warn("ParseVln too big error");
    return false;
  }
  x.Len = static_cast<std::int16_t>(words);
  x.Sign = static_cast<std::int16_t>(negative && words > 0 ? -1 : 1);
  return true;
}

std::size_t FormatVln(std::int16_t mode, const Vln& x, char* buffer, std::size_t size) {
  if (x.Len > kMaxCapacity) Fatal("FormatVln too big error");
  int groups;
  std::uint32_t top;
  TextRoom room;
  return Deliver(VlnText(mode, x, groups, top, room), buffer, size);
}

std::size_t FormatDecimal(const Vln& x, char* buffer, std::size_t size) {
  if (x.Len > kMaxCapacity) Fatal("FormatDecimal too big error");
  TextRoom room;
  return Deliver(DecimalText(x, room), buffer, size);
}

}  // namespace vln
