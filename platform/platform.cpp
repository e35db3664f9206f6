#include "platform/platform.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "vln/digit_pairs.hpp"
#include "vln/sink.hpp"

namespace platform {

namespace {
Services* installed = nullptr;
// The services Get returns: the installed ones, or the real ones once asked for.
Services* current = nullptr;
bool real_started = false;

// The unit's sink while the console is in use: whatever services are in use at each call.
class ConsoleSink final : public vln::Sink {
 public:
  constexpr ConsoleSink() = default;
  void Write(std::string_view text) override { Get().Write(text); }
  void* Take(std::size_t bytes) override { return Get().Take(bytes); }
  void Give(void* block, std::size_t bytes) override { Get().Give(block, bytes); }
  [[noreturn]] void Exit(int code) override { platform::Exit(code); }
};
constinit ConsoleSink console_sink;
// Plain storage, so that error reports during the program's exit still find the name.
char name[64] = "vln";
std::size_t name_length = 3;
}  // namespace

Services& Get() {
  if (current == nullptr) [[unlikely]] {
    real_started = real_started || installed == nullptr;
    current = installed ? installed : &RealServices();
    vln::SetSink(&console_sink);
  }
  return *current;
}

Services* Install(Services* replacement) {
  Services* previous = installed;
  installed = replacement;
  current = replacement;
  vln::SetSink(replacement != nullptr || real_started ? &console_sink : nullptr);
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
  // Two digits a step, from the table of the pairs below 100.
  while (magnitude >= 100) {
    first -= 2;
    std::memcpy(first, vln::kDigitPairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, vln::kDigitPairs + 2 * magnitude, 2);
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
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
