// A program of another project that uses the installed unit: it reads 12345 from text, prints
// its 16th power on the console and as plain digits from a buffer, and turns a misuse of the
// unit into an exception of its own that it catches and reports.
// With the argument "exit" it ends through exit, otherwise it returns from main. It ends with
// exit code 6 if the unit has installed a handler of a signal that ends a program.
#include <signal.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vln/vln.hpp"

namespace {

struct UnitError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool AnyEndingSignalCaught() {
#if defined(_WIN32)
  // Windows' C runtime has only these, read back by setting them.
  for (int signal : {SIGINT, SIGTERM, SIGBREAK}) {
    void (*previous)(int) = std::signal(signal, SIG_DFL);
    std::signal(signal, previous);
    if (previous != SIG_DFL && previous != SIG_IGN) return true;
  }
#else
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGCONT}) {
    struct sigaction action = {};
    if (sigaction(signal, nullptr, &action) != 0) return true;
    if (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN) return true;
  }
#endif
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  vln::SetFatalHandler([](std::string_view message) { throw UnitError(std::string(message)); });
  vln::SetMaxWords(40);
  vln::AllocWork();
  const std::int16_t capacity = 20;
  auto* x = static_cast<vln::Vln*>(vln::Take(vln::BlockBytes(capacity)));
  vln::Init(0, capacity, 1, nullptr, *x);

  if (!vln::ParseVln("+012345", *x)) return 3;
  for (int i = 0; i < 4; ++i) vln::Multiply(*x, *x);  // x := x^2
  vln::WriteVln(0, *x);
  std::printf("\n");

  char digits[vln::kMaxDecimalText + 1];
  const std::size_t length = vln::FormatDecimal(*x, digits, sizeof digits);
  std::printf("digits: %.*s\n", static_cast<int>(length), digits);

  try {
    vln::SetMaxWords(100);  // refused: the work numbers exist
    return 4;
  } catch (const UnitError& error) {
    std::printf("caught: %s\n", error.what());
  }
  if (vln::Compare(*x, *x) != 0) return 5;

  vln::Give(x, vln::BlockBytes(capacity));
  vln::FreeWork();
  if (AnyEndingSignalCaught()) return 6;
  if (argc > 1 && std::string_view(argv[1]) == "exit") std::exit(0);
  return 0;
}
