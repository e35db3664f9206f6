// The console's own line editor, for a terminal whose echo and line editing are off.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The keys a line is edited from and the screen they are shown on.
class Keyboard {
 public:
  static constexpr int kEnd = -1;
  static constexpr int kInterrupted = -2;
  virtual ~Keyboard() = default;
  // The next byte (0..255), kEnd at end of input, or kInterrupted when a signal cut a wait short.
  virtual int Next() = 0;
  // The next byte if one is already at hand without waiting, else kEnd; it is not consumed.
  virtual int Peek() = 0;
  // Shows text on the screen; nothing where no screen is.
  virtual void Echo(std::string_view text) { (void)text; }
  // How many of the keys still to come are on the screen already; counted once.
  virtual std::size_t TakeShownAhead() { return 0; }
  // True once after the program was stopped and continued; the line is then shown again.
  virtual bool TakeResumed() { return false; }
};

// The terminal's editing keys; kNone where a key is not in use.
struct EditKeys {
  static constexpr int kNone = -1;
  int erase = kNone;  // a character; DEL and Backspace always erase one too
  int kill = kNone;   // the whole line
  int word_erase = kNone;
  int end_of_file = kNone;  // on an empty line: the input ends
};

// Reads lines from a keyboard: keys are echoed, Backspace/DEL and the erase key erase a
// character, the kill and word-erase keys their part of the line, Enter (CR or LF) ends the line,
// and the end-of-file key on an empty line ends the input. Other control keys, cursor keys
// included, are ignored. Keeps at most kLineMax bytes of a line; a key past that rings the bell.
class LineEditor {
 public:
  static constexpr std::size_t kLineMax = 4096;

  explicit LineEditor(const EditKeys& keys) : keys_(keys) {}

  // The next byte of the current line, '\n' last; Keyboard::kEnd when the input ends.
  // A new line is edited when the current one is used up.
  int Next(Keyboard& keyboard);

 private:
  bool EditLine(Keyboard& keyboard);
  void SkipEscapeSequence(Keyboard& keyboard);
  void Redraw(Keyboard& keyboard);
  void Skip(Keyboard& keyboard);  // consumes a byte that Peek has shown
  void Erase(Keyboard& keyboard, std::size_t keep);

  const EditKeys keys_;
  char line_[kLineMax + 1];
  std::size_t length_ = 0;       // bytes in line_, '\n' included once the line is done
  std::size_t read_ = 0;         // bytes already handed out
  std::size_t shown_ahead_ = 0;  // keys still to come that are on the screen already
};

}  // namespace platform
