// The console of the three programs: console text, line input, keyboard, heap and program end,
// with the terminal's mode and the signals that end a program looked after on every way out.
//
// Everything goes through one Services object so that tests can put an in-memory double in
// place of the real terminal, heap and exit (see platform/fake_services.hpp). Once the console is
// in use it is also the unit's sink (vln/sink.hpp): the unit's text, blocks and fatal end then go
// through the same Services as the program's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace platform {

// Exit codes of every program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;     // a fatal error of the unit, output or heap failure
inline constexpr int kExitInputError = 2;  // a typed number that cannot be read

// Heap blocks taken and not yet given back.
struct HeapUse {
  std::size_t blocks = 0;
  std::size_t bytes = 0;
};

class Services {
 public:
  virtual ~Services() = default;
  // Console text output through stdout, in order with printf and std::cout: buffered to a pipe
  // or file as stdout's buffering says, and going out before input is read, before the key test
  // looks on a terminal and on every way out; to a terminal at once. Whether stdout is a terminal
  // is found once, when the services start: after a freopen of stdout onto a terminal, a text
  // shows at its line end or at the next of those points, and after one from a terminal onto a
  // file every write still goes out at once. A failed write ends the program: one line on
  // stderr, exit code 1.
  virtual void Write(std::string_view text) = 0;
  // Writes out what stdout holds so far; a failed write ends the program as in Write.
  virtual void Flush() {}
  // Reads one signed decimal integer from the console line input (see line_input.hpp); 0 at
  // end of input. A malformed or out-of-range number ends the program with exit code 2.
  virtual std::int16_t ReadInt() = 0;
  // True when a key is waiting on an interactive terminal; never waits and never consumes the
  // key, which becomes the first character of the next line read. False when input is piped.
  virtual bool KeyPressed() = 0;
  // Heap blocks of a given size; a request that cannot be met ends the program (exit code 1).
  virtual void* Take(std::size_t bytes) = 0;
  virtual void Give(void* block, std::size_t bytes) = 0;
  // The blocks taken and not given back, with their sizes as requested.
  virtual HeapUse Heap() const { return {}; }
  // Flushes output, restores the terminal and ends the program.
  [[noreturn]] virtual void Exit(int code) = 0;
};

// The services in use: the real ones unless a test has installed others. The first call starts
// the real ones when none are installed, and makes the services in use the unit's sink.
Services& Get();
// Starts the console as Get does, first thing in a program's main: the real services install
// the handlers of the signals that end the program and ignore SIGPIPE (see posix_services.cpp).
inline void StartConsole() {
  Get();
}
// The real services: the terminal or pipes of the process, malloc and exit.
Services& RealServices();
// Puts replacement in use, also as the unit's sink, and returns the previous services; nullptr
// puts the real ones back: as the unit's sink if they have started, or else the unit's own sink.
Services* Install(Services* replacement);

// The name that error reports on stderr start with. Programs set it first thing in main and
// end through Exit.
void SetProgramName(std::string_view name);
std::string_view ProgramName();
// Gives stdout a 64 KiB buffer when neither it nor stdin is a terminal (stdio's own for a pipe is
// a few KiB), for a program that writes much between two reads of a piped dialogue: its text
// then goes out in fewer writes, at the same points as before. With the keyboard on a terminal
// stdio's buffer stays, so that a listing's output still reaches a pipe as it goes. To be
// called before anything is written to stdout.
void BufferPipedOutput();
// For a program that writes stdout only through the console, with no printf, puts or std::cout
// on it and no freopen of it: when neither stdin nor stdout is a terminal, the console gathers
// its text in a 64 KiB buffer of its own and writes it to the descriptor, after what stdio holds,
// when that is full, before input is read, at Flush and on every way out, so that a listing
// costs no stdio call per piece of text. Text written to stdout in any other way would come out
// of order.
void GatherPipedOutput();
// For a program of one thread: takes stdout's lock for good, so that the console no longer takes
// and gives it back for each piece of text. No other thread may write to stdout afterwards.
void HoldOutputLock();

inline void WriteText(std::string_view text) {
  Get().Write(text);
}
void WriteChar(char c);
// Writes value in decimal, right-aligned with blanks in at least width columns.
void WriteInt(std::int32_t value, int width);
void WriteLn();
// Writes out the console's text, and the program's own printf and std::cout text with it,
// before the program goes on; needed only before writing to the descriptor itself, handing it
// to another process or waiting a long time. A failed write ends the program (exit code 1).
inline void Flush() {
  Get().Flush();
}
inline std::int16_t ReadInt() {
  return Get().ReadInt();
}
inline bool KeyPressed() {
  return Get().KeyPressed();
}
inline void* Take(std::size_t bytes) {
  return Get().Take(bytes);
}
inline void Give(void* block, std::size_t bytes) {
  Get().Give(block, bytes);
}
inline HeapUse HeapInUse() {
  return Get().Heap();
}
[[noreturn]] inline void Exit(int code) {
  Get().Exit(code);
  std::abort();  // Exit never returns; this tells the compiler so
}

}  // namespace platform
