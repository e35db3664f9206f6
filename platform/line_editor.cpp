#include "platform/line_editor.hpp"

namespace platform {
namespace {

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsKey(int c, int key) {
  return key != EditKeys::kNone && c == key;
}

}  // namespace

int LineEditor::Next(Keyboard& keyboard) {
  if (read_ == length_) {
    read_ = length_ = 0;
    if (!EditLine(keyboard)) return Keyboard::kEnd;
  }
  return static_cast<unsigned char>(line_[read_++]);
}

bool LineEditor::EditLine(Keyboard& keyboard) {
  for (;;) {
    shown_ahead_ += keyboard.TakeShownAhead();
    int c = keyboard.Next();
    if (c == Keyboard::kInterrupted) {
      if (keyboard.TakeResumed()) Redraw(keyboard);
      continue;
    }
    // A key that the terminal showed itself before the edit mode began is not shown again.
    const bool shown_already = c != Keyboard::kEnd && shown_ahead_ > 0;
    if (shown_already) --shown_ahead_;
    if (c == Keyboard::kEnd) {
      if (length_ == 0) return false;
      c = '\n';  // the input ended inside a line: the line counts
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && keyboard.Peek() == '\n') Skip(keyboard);  // a terminal that sends CR LF
      line_[length_++] = '\n';
      if (!shown_already) keyboard.Echo("\n");
      return true;
    }
    if (IsKey(c, keys_.end_of_file)) {
      if (length_ == 0) return false;
      continue;
    }
    if (c == 0x7f || c == '\b' || IsKey(c, keys_.erase)) {
      if (length_ == 0) continue;
      std::size_t keep = length_ - 1;
      while (keep > 0 && IsContinuation(line_[keep])) --keep;  // a whole UTF-8 character
      Erase(keyboard, keep);
      continue;
    }
    if (IsKey(c, keys_.kill)) {
      Erase(keyboard, 0);
      continue;
    }
    if (IsKey(c, keys_.word_erase)) {
      std::size_t keep = length_;
      while (keep > 0 && IsBlank(line_[keep - 1])) --keep;
      while (keep > 0 && !IsBlank(line_[keep - 1])) --keep;
      Erase(keyboard, keep);
      continue;
    }
    if (c == 0x1b) {
      SkipEscapeSequence(keyboard);
      continue;
    }
    if (c < 0x20 && c != '\t') continue;  // other control keys are not part of a number
    if (length_ == kLineMax) {
      keyboard.Echo("\a");
      continue;
    }
    line_[length_++] = static_cast<char>(c);
    const char shown = c == '\t' ? ' ' : static_cast<char>(c);  // one column, so erasing is simple
    if (!shown_already) keyboard.Echo(std::string_view(&shown, 1));
  }
}

// The rest of what a cursor or function key sends after ESC ("ESC [ 1 ; 5 A", "ESC O P"), so that
// such a key is ignored like the other control keys. Only bytes already read are looked at.
void LineEditor::SkipEscapeSequence(Keyboard& keyboard) {
  int c = keyboard.Peek();
  if (c != '[' && c != 'O') return;
  Skip(keyboard);
  while ((c = keyboard.Peek()) >= 0x20 && c <= 0x3f) Skip(keyboard);  // parameters, intermediates
  if (c >= 0x40 && c <= 0x7e) Skip(keyboard);                         // the final byte
}

// The line again after a stop. Keys that the terminal showed itself since the program went on
// belong after the line: they are taken off the screen first and shown as they are read.
void LineEditor::Redraw(Keyboard& keyboard) {
  for (std::size_t n = keyboard.TakeShownAhead(); n > 0; --n) keyboard.Echo("\b \b");
  keyboard.Echo(std::string_view(line_, length_));
}

void LineEditor::Skip(Keyboard& keyboard) {
  keyboard.Next();
  if (shown_ahead_ > 0) --shown_ahead_;
}

// Shortens the line to keep bytes, taking the erased characters off the screen.
void LineEditor::Erase(Keyboard& keyboard, std::size_t keep) {
  for (std::size_t end = length_; end > keep; --end) {
    if (!IsContinuation(line_[end - 1])) keyboard.Echo("\b \b");
  }
  length_ = keep;
}

}  // namespace platform
