// The unit's shared state: working size, Billion, the work numbers, and error reporting.
#include <array>
#include <cstdlib>

#include "vln/internal.hpp"
#include "vln/sink.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

std::int16_t max_words = 100;
Vln* billion = nullptr;
// Work(1)..Work(5), RemWork, DivWork, ProdAcc, CarryAcc: the order of allocation.
std::array<Vln*, 9> work{};
enum { kRemWork = 5, kDivWork, kProdAcc, kCarryAcc };

constexpr std::size_t kBillionBytes = BlockBytes(2);

// The exit code of a fatal error.
constexpr int kExitFatal = 1;

// The sink whose heap gave the start-up its Billion: the one in use at the start-up, which lives
// for good.
Sink* startup_heap = nullptr;

// What follows a fatal error's message and what writes a warning; nullptr for the defaults.
FatalHandler fatal_handler = nullptr;
WarningHandler warning_handler = nullptr;
std::uint64_t warnings = 0;

void MakeBillion() {
  billion = static_cast<Vln*>(Take(kBillionBytes));
  billion->Len = 2;
  billion->MaxLen = 2;
  billion->Sign = 1;
  billion->Words[0] = 51712;
  billion->Words[1] = 15258;
}

}  // namespace

void Warn(std::string_view message) {
  ++warnings;
  if (warning_handler != nullptr) {
    warning_handler(message);
    return;
  }
  WriteText(message);
  WriteText("\n");
}

void Fatal(std::string_view message) {
  WriteText(message);
  WriteText("\n");
  if (fatal_handler != nullptr) fatal_handler(message);  // may throw or longjmp
  CurrentSink().Exit(kExitFatal);
  std::abort();  // a sink's Exit does not return; this tells the compiler so
}

FatalHandler SetFatalHandler(FatalHandler handler) {
  const FatalHandler previous = fatal_handler;
  fatal_handler = handler;
  return previous;
}

WarningHandler SetWarningHandler(WarningHandler handler) {
  const WarningHandler previous = warning_handler;
  warning_handler = handler;
  return previous;
}

std::uint64_t WarningCount() {
  return warnings;
}

namespace {
// Out of line and cold, so that the accessors' test costs a compare and a branch.
[[noreturn, gnu::cold, gnu::noinline]] void NoWorkNumbers() {
  Fatal("work numbers not allocated error");
}
}  // namespace

void NeedWork() {
  if (work[0] == nullptr) [[unlikely]]
    NoWorkNumbers();
}

void SetMaxWords(std::int16_t n) {
  if (n < 1 || n > kMaxCapacity) Fatal("SetMaxWords out of range error");
  if (work[0] != nullptr) Fatal("SetMaxWords after AllocWork error");
  max_words = n;
}
std::int16_t GetMaxWords() {
  return max_words;
}

// After a FreeWork the unit is made ready again, Billion included. While the work numbers exist
// it does nothing: MaxWords cannot have changed, so they are already the ones it would make.
void AllocWork() {
  if (work[0] != nullptr) return;
  if (billion == nullptr) MakeBillion();
  const std::size_t bytes = BlockBytes(max_words);
  for (Vln*& number : work) number = static_cast<Vln*>(Take(bytes));
  for (Vln* number : work) Init(0, max_words, 1, nullptr, *number);
  ForgetAccumulators();
}

void FreeWork() {
  if (work[0] == nullptr) return;  // nothing allocated, or freed already
  const std::size_t bytes = BlockBytes(max_words);
  for (Vln*& number : work) {
    Give(number, bytes);
    number = nullptr;
  }
  Give(billion, kBillionBytes);
  billion = nullptr;
}

const Vln& Billion() {
  if (billion == nullptr) [[unlikely]]
    NoWorkNumbers();
  return *billion;
}
Vln& Work(int i) {
  if (i < 1 || i > 5) [[unlikely]]
    Fatal("work number index error");
  NeedWork();
  return *work[static_cast<std::size_t>(i - 1)];
}
Vln& RemWork() {
  NeedWork();
  return *work[kRemWork];
}
Vln& DivWork() {
  NeedWork();
  return *work[kDivWork];
}
Vln& ProdAcc() {
  NeedWork();
  GiveUpAccumulators();
  return *work[kProdAcc];
}
Vln& CarryAcc() {
  NeedWork();
  GiveUpAccumulators();
  return *work[kCarryAcc];
}
Vln& OwnProdAcc() {
  NeedWork();
  return *work[kProdAcc];
}
Vln& OwnCarryAcc() {
  NeedWork();
  return *work[kCarryAcc];
}

namespace detail {

nat::Limb unit_limbs[nat::kMaxArenaLimbs];

void RestartUnit() {
  if (startup_heap != nullptr && billion != nullptr) {
    startup_heap->Give(billion, kBillionBytes);
    startup_heap = nullptr;
  }
  MakeBillion();
  WriteText("Unit Init Now!");
  WriteText("\n");
  max_words = 100;
  work.fill(nullptr);
  fatal_handler = nullptr;
  warning_handler = nullptr;
  warnings = 0;
  ForgetAccumulators();
}

bool StartUnit() {
  static const bool started = (RestartUnit(), startup_heap = &CurrentSink(), true);
  return started;
}

}  // namespace detail
}  // namespace vln
