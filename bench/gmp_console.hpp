// Console helpers of the GMP counterparts of the programs: the same line input and the same
// decimal text as the unit's programs, output kept in one buffer and written at the end.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gmp_bench {

inline std::string out;

inline void Flush() {
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  out.clear();
}

inline bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// One signed integer from the line input, the rest of its line discarded; 0 at end of input.
inline std::int16_t ReadInt() {
  int c = std::getchar();
  while (c == '\n' || IsBlank(c)) c = std::getchar();
  if (c == EOF) return 0;
  std::string token;
  for (; c != EOF && c != '\n' && !IsBlank(c); c = std::getchar()) token.push_back(char(c));
  while (c != EOF && c != '\n') c = std::getchar();
  char* end = nullptr;
  long value = std::strtol(token.c_str(), &end, 10);
  if (*end != '\0' || value < -32768 || value > 32767) {
    Flush();
    std::fprintf(stderr, "bad number: %s\n", token.c_str());
    std::exit(2);
  }
  return static_cast<std::int16_t>(value);
}

inline void WriteInt(long value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*ld", width, value);
  out += text;
}

// The unit's mode-0 text of |x|: "VLN= ", one "+" per group of nine digits, then the groups
// most significant first, four a line, each as value[position] and two blanks.
inline void WriteVln(mpz_srcptr x) {
  static std::string digits;
  digits.resize(mpz_sizeinbase(x, 10) + 2);
  mpz_get_str(digits.data(), 10, x);
  const char* text = digits.c_str();
  if (*text == '-') ++text;
  const long length = static_cast<long>(std::char_traits<char>::length(text));
  const long groups = (length + 8) / 9;
  out += "VLN= ";
  out.append(static_cast<std::size_t>(groups), '+');
  for (long j = groups; j >= 1; --j) {
    if (j % 4 == groups % 4) out += "\n --- ";
    long begin = length - 9 * j, end = begin + 9;
    if (begin < 0) begin = 0;
    while (begin < end - 1 && text[begin] == '0') ++begin;
    out.append(text + begin, static_cast<std::size_t>(end - begin));
    out += '[';
    WriteInt(9 * (j - 1), 0);
    out += "]  ";
  }
}

}  // namespace gmp_bench
