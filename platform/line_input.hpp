// Reading one signed decimal integer from line-oriented input.
//
// Blanks (space, tab, CR) and empty lines before the number are skipped, the number ends at the
// next blank or line end, and the rest of that line is discarded. Input that ends before any
// number gives kEnd. Only a short prefix of an overlong token is kept, so memory stays bounded.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct NumberRead {
  enum Kind { kNumber, kEnd, kMalformed, kOutOfRange };
  Kind kind = kEnd;
  std::int16_t value = 0;
  std::string text;  // the token as typed (a prefix of it when long), for error reports
};

// How much of a token is kept for the error report.
inline constexpr std::size_t kTokenKept = 40;

inline bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// next() returns the next byte (0..255) or -1 at end of input.
template <class NextByte>
NumberRead ReadNumber(NextByte&& next) {
  NumberRead result;
  int c = next();
  while (c == '\n' || IsBlank(c)) c = next();
  if (c < 0) return result;

  bool negative = false;
  bool digits_only = true;
  std::size_t length = 0;
  std::size_t digits = 0;
  std::int32_t magnitude = 0;  // saturates just above 32768
  for (; c >= 0 && c != '\n' && !IsBlank(c); c = next(), ++length) {
    if (result.text.size() < kTokenKept) result.text.push_back(static_cast<char>(c));
    if (length == 0 && (c == '+' || c == '-')) {
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      ++digits;
      magnitude = magnitude * 10 + (c - '0');
      if (magnitude > 32768) magnitude = 32769;
    } else {
      digits_only = false;
    }
  }
  if (length > kTokenKept) result.text += "...";
  while (c >= 0 && c != '\n') c = next();

  if (!digits_only || digits == 0) {
    result.kind = NumberRead::kMalformed;
  } else if (magnitude > (negative ? 32768 : 32767)) {
    result.kind = NumberRead::kOutOfRange;
  } else {
    result.kind = NumberRead::kNumber;
    result.value = static_cast<std::int16_t>(negative ? -magnitude : magnitude);
  }
  return result;
}

// The one-line report of a number that cannot be read, without the program name.
std::string DescribeInputError(const NumberRead& read);

}  // namespace platform
