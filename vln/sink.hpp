// Where the unit's text goes, where its numbers' blocks come from, and how a fatal error ends the
// program: the unit's one boundary to the process it runs in.
//
// By default the text goes into C stdio's stdout, in order with the program's own printf and
// std::cout; the blocks come from malloc; the end is exit. The unit installs no signal handler
// and leaves the terminal and every signal's disposition as the program has them. A program may
// put a sink of its own in place of the default one (the three console programs put their console
// there). One thread only: the unit and its sink keep global state without locks.
#pragma once

#include <cstddef>
#include <string_view>

namespace vln {

class Sink {
 public:
  // Writes text on the console. A write that fails ends the program.
  virtual void Write(std::string_view text) = 0;
  // A block of the given size, which the caller gives back with the same size; a request that
  // cannot be met ends the program.
  virtual void* Take(std::size_t bytes) = 0;
  virtual void Give(void* block, std::size_t bytes) = 0;
  // Writes out what was written and ends the program with the exit code.
  [[noreturn]] virtual void Exit(int code) = 0;

 protected:
  // The unit never deletes a sink: it stays its owner's.
  ~Sink() = default;
};

// The default sink. Text goes into stdout's buffer as fwrite puts it there, and to a terminal out
// at once; it goes out at exit at the latest. A failed write, also one found when the text goes
// out at exit, writes one line on stderr ("vln: write error: " and the reason) and ends the
// program with exit code 1. So does a closed pipe when the program ignores SIGPIPE; otherwise
// SIGPIPE ends it, as it ends any program that writes into a pipe whose reader has gone. A block
// that malloc cannot give ends the program with "vln: out of memory (N bytes)" and exit code 1.
// Exit writes out stdout and calls exit.
Sink& DefaultSink();
// The sink in use: the one last installed, or the default one.
Sink& CurrentSink();
// Puts sink in use and returns the previous one, nullptr for the default; nullptr puts the
// default back. The sink must outlive its use.
Sink* SetSink(Sink* sink);

// A block from the sink in use, for a number of the unit (vln::BlockBytes gives the size), and
// its return with the same size.
inline void* Take(std::size_t bytes) {
  return CurrentSink().Take(bytes);
}
inline void Give(void* block, std::size_t bytes) {
  CurrentSink().Give(block, bytes);
}

}  // namespace vln
