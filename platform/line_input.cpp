/*
 * Builds the error text for a token that ReadNumber rejected, escaping bytes outside printable
 * ASCII.
 */
#include "platform/line_input.hpp"

#include <cstdio>

namespace platform {

std::string DescribeInputError(const NumberRead& read) {
  std::string shown;
  for (unsigned char c : read.text) {
    if (c >= 0x20 && c < 0x7f) {
      shown.push_back(static_cast<char>(c));
    } else {
      // As c is unsigned, 0xe9 gives \xe9: four characters and the terminator.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  if (read.kind == NumberRead::kOutOfRange) {
    return "input error: '" + shown + "' is out of range (-32768 to 32767)";
  }
  return "input error: '" + shown + "' is not a number";
}

}  // namespace platform
