#include "platform/platform.hpp"

#include <algorithm>
#include <cstddef>

namespace platform {

namespace {
Services* installed = nullptr;
// Plain storage, so that error reports during the program's exit still find the name.
char name[64] = "vln";
std::size_t name_length = 3;
}  // namespace

Services& Get() {
  return installed ? *installed : RealServices();
}

Services* Install(Services* replacement) {
  Services* previous = installed;
  installed = replacement;
  return previous;
}

void SetProgramName(std::string_view text) {
  name_length = std::min(text.size(), sizeof name);
  std::copy_n(text.data(), name_length, name);
}
std::string_view ProgramName() {
  return std::string_view(name, name_length);
}

void WriteChar(char c) {
  Get().Write(std::string_view(&c, 1));
}

void WriteInt(std::int32_t value, int width) {
  // Digits are formed right to left at the end of text; the blanks of a usual field width go
  // in front of them, so the whole field is one write.
  char text[32];
  char* const end = text + sizeof text;
  char* first = end;
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';

  std::ptrdiff_t blanks = static_cast<std::ptrdiff_t>(width) - (end - first);
  for (; blanks > 0 && first > text; --blanks) *--first = ' ';
  static constexpr char kBlanks[] = "                                ";
  while (blanks > 0) {
    std::ptrdiff_t n = std::min<std::ptrdiff_t>(blanks, sizeof kBlanks - 1);
    Get().Write(std::string_view(kBlanks, static_cast<std::size_t>(n)));
    blanks -= n;
  }
  Get().Write(std::string_view(first, static_cast<std::size_t>(end - first)));
}

void WriteLn() {
  WriteChar('\n');
}

}  // namespace platform
