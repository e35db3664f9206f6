// The keyboard of an interactive terminal on standard input.
//
// To see a single key without Enter, the terminal runs in non-canonical mode without echo from
// the first console read or key test on; the console then reads lines through LineEditor, which
// echoes and edits them itself. The mode found at that point is put back on every way out.
#pragma once

#include <cstddef>

namespace platform {

// A source of input bytes: the next byte (0..255), kEnd at end of input, or kInterrupted when a
// signal cut a wait short.
class ByteSource {
 public:
  static constexpr int kEnd = -1;
  static constexpr int kInterrupted = -2;
  virtual ~ByteSource() = default;
  virtual int Next() = 0;
  // The next byte if one is already at hand without waiting, else kEnd; it is not consumed.
  virtual int Peek() = 0;
};

namespace terminal {

// True when standard input is an interactive terminal.
bool Interactive();

// Switches the terminal to the line editor's mode, saving the mode in force the first time;
// false when standard input is no terminal. Leaves the mode alone in the background, where the
// terminal still edits lines itself until the program is continued in the foreground.
bool EnterEditMode();

// Puts back the saved mode if the edit mode is on. Safe to call from a signal handler.
void Restore();

// True once since the program was stopped and continued (the edited line is then redrawn).
bool TakeResumed();

// How many of the keys waiting when the edit mode first began the terminal has already shown;
// counted once.
std::size_t TakeEchoedAhead();

// Where the line editor echoes while the edit mode is on: the terminal itself; else -1.
int EchoDescriptor();

}  // namespace terminal

// Reads lines from a terminal in edit mode: keys are echoed, Backspace/DEL erase a character,
// the kill and word-erase keys their part of the line, Enter (CR or LF) ends the line, and the
// end-of-file key on an empty line ends the input. Other control keys, cursor keys included, are
// ignored. Keeps at most kLineMax bytes of a line.
class LineEditor {
 public:
  static constexpr std::size_t kLineMax = 4096;

  // The next byte of the current line, '\n' last; ByteSource::kEnd when the input ends.
  // A new line is edited when the current one is used up.
  int Next(ByteSource& keys);

 private:
  bool EditLine(ByteSource& keys);
  void SkipEscapeSequence(ByteSource& keys);
  void Skip(ByteSource& keys);  // consumes a byte that Peek has shown
  void Erase(std::size_t keep);
  void Echo(const char* text, std::size_t size);

  char line_[kLineMax + 1];
  std::size_t length_ = 0;        // bytes in line_, '\n' included once the line is done
  std::size_t read_ = 0;          // bytes already handed out
  std::size_t echoed_ahead_ = 0;  // keys still to come that are on the screen already
};

}  // namespace platform
