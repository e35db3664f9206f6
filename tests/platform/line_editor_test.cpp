// The line editor on its own: keys in, the lines handed on and what is shown.
#include "platform/line_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Keys typed in advance, all at hand; what is echoed collects in shown. Before key number
// resume_at, a wait is cut short by a stop, after which shown_after_resume keys count as shown by
// the terminal meanwhile.
class TypedKeys : public Keyboard {
 public:
  explicit TypedKeys(std::string keys) : keys_(std::move(keys)) {}
  int Next() override {
    if (pos_ == resume_at && !resumed_) {
      resumed_ = pending_resume_ = true;
      pending_shown_ += shown_after_resume;
      return kInterrupted;
    }
    return pos_ < keys_.size() ? static_cast<unsigned char>(keys_[pos_++]) : kEnd;
  }
  int Peek() override {
    return pos_ < keys_.size() ? static_cast<unsigned char>(keys_[pos_]) : kEnd;
  }
  void Echo(std::string_view text) override { shown += text; }
  std::size_t TakeShownAhead() override {
    std::size_t n = pending_shown_;
    pending_shown_ = 0;
    return n;
  }
  bool TakeResumed() override {
    bool was = pending_resume_;
    pending_resume_ = false;
    return was;
  }

  std::string shown;
  std::size_t resume_at = std::string::npos;
  std::size_t shown_after_resume = 0;
  std::size_t pending_shown_ = 0;  // keys the terminal has shown before the editor began

 private:
  std::string keys_;
  std::size_t pos_ = 0;
  bool resumed_ = false;
  bool pending_resume_ = false;
};

// The lines handed on, each with its '\n', and "<end>" where the input ends.
std::string Lines(LineEditor& editor, Keyboard& keys) {
  std::string lines;
  for (int ends = 0; ends < 2;) {
    int c = editor.Next(keys);
    if (c == Keyboard::kEnd) {
      lines += "<end>";
      ++ends;
    } else {
      lines += static_cast<char>(c);
    }
  }
  return lines;
}

const EditKeys kUsualKeys = {0x7f, 0x15, 0x17, 0x04};  // DEL, Ctrl-U, Ctrl-W, Ctrl-D

struct EditCase {
  const char* what;
  std::string keys;
  std::string lines;  // up to the second end of input
  std::string shown;
};

TEST(LineEditorTest, EveryKeyOfTheTable) {
  const std::string x4096(LineEditor::kLineMax, 'x');
  const std::vector<EditCase> cases = {
      {"plain line", "12\r", "12\n<end><end>", "12\n"},
      {"LF, CR LF and CR end a line", "1\n2\r\n3\r", "1\n2\n3\n<end><end>", "1\n2\n3\n"},
      {"DEL erases",
       "12\x7f"
       "3\r",
       "13\n<end><end>", "12\b \b3\n"},
      {"Backspace erases", "12\b3\r", "13\n<end><end>", "12\b \b3\n"},
      {"erasing an empty line does nothing",
       "\b\x7f"
       "4\r",
       "4\n<end><end>", "4\n"},
      {"a UTF-8 character goes whole", "5\xc3\xa9\x7f\r", "5\n<end><end>", "5\xc3\xa9\b \b\n"},
      {"Ctrl-U erases the line", "99\x15-5\r", "-5\n<end><end>", "99\b \b\b \b-5\n"},
      {"Ctrl-W erases the last word and the blanks after it",
       "8 zz \x17"
       "9\r",
       "8 9\n<end><end>", "8 zz \b \b\b \b\b \b9\n"},
      {"Ctrl-W on blanks only",
       "  \x17"
       "7\r",
       "7\n<end><end>", "  \b \b\b \b7\n"},
      {"Ctrl-D on an empty line ends the input, and reading goes on",
       "\x04"
       "3\r\x04",
       "<end>3\n<end>", "3\n"},
      {"Ctrl-D inside a line does nothing", "1\x04\t2\r", "1\t2\n<end><end>", "1 2\n"},
      {"the input ending inside a line ends the line", "42", "42\n<end><end>", "42\n"},
      {"cursor and function keys are dropped",
       "\x1b[A\x1bOP\x1b[1;5C\x1b"
       "7\r",
       "7\n<end><end>", "7\n"},
      {"other control keys are dropped",
       "\x01\x02"
       "6\x1f\r",
       "6\n<end><end>", "6\n"},
      {"a line keeps 4096 bytes and rings for the rest", x4096 + "yz\r", x4096 + "\n<end><end>",
       x4096 + "\a\a\n"},
      {"erasing at the limit makes room again", x4096 + "y\x7fz\r",
       x4096.substr(1) + "z\n<end><end>", x4096 + "\a\b \bz\n"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    TypedKeys keys(c.keys);
    LineEditor editor(kUsualKeys);
    EXPECT_EQ(Lines(editor, keys), c.lines);
    EXPECT_EQ(keys.shown, c.shown);
  }
}

TEST(LineEditorTest, KeysOfTheTableOnlyActWhereTheTableHasThem) {
  // Printable editing keys, as some terminals have, act and are not part of the line.
  TypedKeys old_style("12#3@45\r");
  LineEditor with_printable_keys({'#', '@', EditKeys::kNone, EditKeys::kNone});
  EXPECT_EQ(Lines(with_printable_keys, old_style), "45\n<end><end>");
  EXPECT_EQ(old_style.shown, "12\b \b3\b \b\b \b45\n");

  // Without a table, Ctrl-U, Ctrl-W and Ctrl-D are plain control keys, and DEL still erases.
  TypedKeys usual(
      "1 2\x15\x17\x04"
      "3\x7f"
      "4\r");
  LineEditor without_keys({});
  EXPECT_EQ(Lines(without_keys, usual), "1 24\n<end><end>");
  EXPECT_EQ(usual.shown, "1 23\b \b4\n");
}

TEST(LineEditorTest, KeysTheTerminalShowedAreNotShownAgain) {
  const struct {
    std::string keys;
    std::size_t shown_ahead;  // typed and shown before the edit mode began
    std::string lines;
    std::string shown;
  } cases[] = {
      {"12\r3\r", 3, "12\n3\n<end><end>", "3\n"},
      // The LF of a CR LF was shown too, though the line ends at the CR.
      {"1\r\n2\r", 3, "1\n2\n<end><end>", "2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TypedKeys keys(c.keys);
    keys.pending_shown_ = c.shown_ahead;
    LineEditor editor(kUsualKeys);
    EXPECT_EQ(Lines(editor, keys), c.lines);
    EXPECT_EQ(keys.shown, c.shown);
  }
}

TEST(LineEditorTest, AStopRedrawsTheLineBeforeTheKeysTypedSince) {
  // "45" typed, a stop, and "6" shown by the terminal before the edit mode was back.
  TypedKeys keys("456\r");
  keys.resume_at = 2;
  keys.shown_after_resume = 1;
  LineEditor editor(kUsualKeys);
  EXPECT_EQ(Lines(editor, keys), "456\n<end><end>");
  EXPECT_EQ(keys.shown, "45\b \b456\n");
}

}  // namespace
}  // namespace platform
