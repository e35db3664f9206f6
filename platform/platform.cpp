#include "platform/platform.hpp"

#include <cstdio>
#include <string>

#include "platform/line_input.hpp"

namespace platform {

Services& RealServices();  // posix_services.cpp

namespace {
Services* installed = nullptr;
std::string& Name() {
  static std::string name = "vln";
  return name;
}
}  // namespace

Services& Get() { return installed ? *installed : RealServices(); }

Services* Install(Services* replacement) {
  Services* previous = installed;
  installed = replacement;
  return previous;
}

void SetProgramName(std::string_view name) { Name() = name; }
std::string_view ProgramName() { return Name(); }

void WriteChar(char c) { Get().Write(std::string_view(&c, 1)); }

void WriteInt(std::int32_t value, int width) {
  char digits[16];
  int n = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  for (int pad = width - n; pad > 0; --pad) WriteChar(' ');
  Get().Write(std::string_view(digits, static_cast<std::size_t>(n)));
}

void WriteLn() { WriteChar('\n'); }

std::string DescribeInputError(const NumberRead& read) {
  std::string shown;
  for (unsigned char c : read.text) {
    if (c >= 0x20 && c < 0x7f) {
      shown.push_back(static_cast<char>(c));
    } else {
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
