// The unit's shared state: working size, Billion, the work numbers, and error reporting.
#include <array>

#include "platform/platform.hpp"
#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

std::int16_t max_words = 100;
Vln* billion = nullptr;
// Work(1)..Work(5), RemWork, DivWork, ProdAcc, CarryAcc: the order of allocation.
std::array<Vln*, 9> work{};
enum { kRemWork = 5, kDivWork, kProdAcc, kCarryAcc };

constexpr std::size_t kBillionBytes = BlockBytes(2);

// The services whose heap gave the start-up its Billion (the real ones: they live for good).
platform::Services* startup_heap = nullptr;

}  // namespace

void Warn(std::string_view message) {
  platform::WriteText(message);
  platform::WriteLn();
}

void Fatal(std::string_view message) {
  platform::WriteText(message);
  platform::WriteLn();
  platform::Exit(platform::kExitFailure);
}

void SetMaxWords(std::int16_t n) {
  max_words = n;
}
std::int16_t GetMaxWords() {
  return max_words;
}

void AllocWork() {
  const std::size_t bytes = BlockBytes(max_words);
  for (Vln*& number : work) number = static_cast<Vln*>(platform::Take(bytes));
  for (Vln* number : work) Init(0, max_words, 1, nullptr, *number);
}

void FreeWork() {
  const std::size_t bytes = BlockBytes(max_words);
  for (Vln*& number : work) {
    platform::Give(number, bytes);
    number = nullptr;
  }
  platform::Give(billion, kBillionBytes);
  billion = nullptr;
}

const Vln& Billion() {
  return *billion;
}
Vln& Work(int i) {
  return *work[static_cast<std::size_t>(i - 1)];
}
Vln& RemWork() {
  return *work[kRemWork];
}
Vln& DivWork() {
  return *work[kDivWork];
}
Vln& ProdAcc() {
  return *work[kProdAcc];
}
Vln& CarryAcc() {
  return *work[kCarryAcc];
}

namespace detail {

void RestartUnit() {
  if (startup_heap != nullptr && billion != nullptr) {
    startup_heap->Give(billion, kBillionBytes);
    startup_heap = nullptr;
  }
  billion = static_cast<Vln*>(platform::Take(kBillionBytes));
  platform::WriteText("Unit Init Now!");
  platform::WriteLn();
  billion->Len = 2;
  billion->MaxLen = 2;
  billion->Sign = 1;
  billion->Words[0] = 51712;
  billion->Words[1] = 15258;
  max_words = 100;
  work.fill(nullptr);
}

bool StartUnit() {
  static const bool started = (RestartUnit(), startup_heap = &platform::Get(), true);
  return started;
}

}  // namespace detail
}  // namespace vln
