// A program that uses the record API as any host program would, with the unit's own sink and no
// console: host_test.py checks what it prints, how it ends, and that the signal dispositions it
// was started with are still the same after the unit's start-up and work.
//
//   host_probe work      numbers, a warning and a caught fatal error beside printf, then the
//                        dispositions: "ignored: N ..." and "caught: N ..." (signal numbers)
//   host_probe fatal     a fatal error under the default fatal action
//   host_probe flood     many lines of the unit's, more than stdio's buffer holds
//   host_probe take      a block of SIZE_MAX bytes from the unit's sink
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vln/vln.hpp"

namespace {

struct UnitError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Signals that a fault raises in the thread that caused it; the sanitizers and debuggers handle
// them, the unit has no business with them.
bool Synchronous(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL ||
         signal == SIGTRAP || signal == SIGABRT || signal == SIGSYS;
}

// The dispositions of the standard signals that are not synchronous ones, as two lines.
void WriteDispositions() {
  std::string ignored = "ignored:", caught = "caught:";
  for (int signal = 1; signal < 32; ++signal) {
    struct sigaction action = {};
    if (Synchronous(signal) || sigaction(signal, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_IGN) {
      ignored += " " + std::to_string(signal);
    } else if (action.sa_handler != SIG_DFL) {
      caught += " " + std::to_string(signal);
    }
  }
  std::printf("%s\n%s\n", ignored.c_str(), caught.c_str());
}

vln::Vln* NewNumber(std::int16_t capacity) {
  auto* x = static_cast<vln::Vln*>(vln::Take(vln::BlockBytes(capacity)));
  vln::Init(0, capacity, 1, nullptr, *x);
  return x;
}

void Work() {
  vln::SetMaxWords(40);
  vln::AllocWork();
  vln::Vln* x = NewNumber(20);
  vln::SetInt(12345, *x);
  vln::Power(4, *x);
  std::printf("power: ");
  vln::WriteVln(0, *x);
  std::printf("\nroot: ");
  vln::Root(2, *x);
  vln::WriteVln(0, *x);
  std::printf("\n");
  vln::Root(1, *x);  // the warning "Illegal Root parameter"
  vln::SetFatalHandler([](std::string_view message) { throw UnitError(std::string(message)); });
  try {
    vln::SetMaxWords(100);
  } catch (const UnitError& error) {
    std::printf("caught: %s\n", error.what());
  }
  vln::SetFatalHandler(nullptr);
  vln::Give(x, vln::BlockBytes(20));
  vln::FreeWork();
  WriteDispositions();
}

void Flood() {
  vln::SetMaxWords(40);
  vln::AllocWork();
  vln::Vln* x = NewNumber(20);
  vln::TwoNth(300, *x);
  for (int i = 0; i < 2000; ++i) vln::WriteVln(0, *x);
  std::printf("\nflooded\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "work") {
    Work();
  } else if (mode == "fatal") {
    vln::SetMaxWords(0);  // "SetMaxWords out of range error"
    return 3;
  } else if (mode == "flood") {
    Flood();
  } else if (mode == "take") {
    vln::Give(vln::Take(SIZE_MAX), SIZE_MAX);
    std::printf("taken\n");
  } else {
    return 2;
  }
  return 0;
}
