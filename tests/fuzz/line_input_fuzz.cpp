// Fuzzing of the console line input. The input's first byte picks how the keyboard behaves and
// which editing keys it has, the rest are the bytes typed. They are read three ways: by ReadNumber
// straight from the bytes, by ReadNumber behind the terminal's line editor, and, when every token
// is a number, by the real services' ReadInt from a standard input that holds the bytes. Each way
// must give, number by number, what a plain reading of the bytes by the console's rules gives.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/line_editor.hpp"
#include "platform/line_input.hpp"
#include "platform/platform.hpp"

namespace {

using platform::NumberRead;

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The reference reading of one number from bytes[pos...]: blanks and empty lines skipped, the
// token up to the next blank or line end, the rest of its line dropped.
NumberRead Reference(const std::string& bytes, std::size_t& pos) {
  NumberRead read;
  while (pos < bytes.size() && (bytes[pos] == '\n' || Blank(bytes[pos]))) ++pos;
  if (pos == bytes.size()) return read;
  const std::size_t start = pos;
  while (pos < bytes.size() && bytes[pos] != '\n' && !Blank(bytes[pos])) ++pos;
  const std::string token = bytes.substr(start, pos - start);
  while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
  if (pos < bytes.size()) ++pos;

  read.text = token.substr(0, platform::kTokenKept);
  if (token.size() > platform::kTokenKept) read.text += "...";
  std::string digits = token;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.erase(0, 1);
  }
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    read.kind = NumberRead::kMalformed;
    return read;
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  const long limit = negative ? 32768 : 32767;
  if (digits.size() > 5 || std::stol("0" + digits) > limit) {
    read.kind = NumberRead::kOutOfRange;
    return read;
  }
  read.kind = NumberRead::kNumber;
  const long value = std::stol("0" + digits);
  read.value = static_cast<std::int16_t>(negative ? -value : value);
  return read;
}

std::string Show(const NumberRead& read) {
  static const char* const kKinds[] = {"number", "end", "malformed", "out of range"};
  std::string shown = std::string(kKinds[read.kind]) + " " + std::to_string(read.value) + " '";
  for (unsigned char c : read.text) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02x", c);
    shown += escaped;
  }
  return shown + "'";
}

[[noreturn]] void Finding(const char* way, int index, const NumberRead& got,
                          const NumberRead& wanted) {
  std::fprintf(stderr, "%s, number %d: got %s, wanted %s\n", way, index, Show(got).c_str(),
               Show(wanted).c_str());
  std::abort();
}

bool Same(const NumberRead& a, const NumberRead& b) {
  return a.kind == b.kind && a.value == b.value && a.text == b.text;
}

// The report of an unreadable number is one short line of printable text.
void CheckReport(const NumberRead& read) {
  if (read.kind != NumberRead::kMalformed && read.kind != NumberRead::kOutOfRange) return;
  const std::string report = platform::DescribeInputError(read);
  const bool printable = std::all_of(report.begin(), report.end(),
                                     [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
  if (!printable || report.size() > 4 * platform::kTokenKept + 80) {
    std::fprintf(stderr, "input error report not one short printable line: %s\n", report.c_str());
    std::abort();
  }
}

// ReadNumber again and again on the bytes themselves, until the input ends.
void CheckRaw(const std::string& bytes) {
  std::size_t pos = 0;
  std::size_t ref_pos = 0;
  for (int index = 0;; ++index) {
    const NumberRead got = platform::ReadNumber([&]() -> int {
      return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1;
    });
    const NumberRead wanted = Reference(bytes, ref_pos);
    if (!Same(got, wanted) || pos != ref_pos) Finding("raw bytes", index, got, wanted);
    CheckReport(got);
    if (got.kind == NumberRead::kEnd) return;
  }
}

// The keys of a terminal. Every interrupt_every-th wait (from 2 on) is cut short by a signal,
// and the retry then gets the key; peek_sees says whether a byte typed right after another is
// already at hand (a CR LF terminal, the rest of an escape sequence). A byte that Peek has shown
// is at hand, so taking it involves no wait that a signal could cut short.
class Keys : public platform::Keyboard {
 public:
  Keys(const std::string& bytes, unsigned interrupt_every, bool peek_sees)
      : bytes_(bytes), interrupt_every_(interrupt_every), peek_sees_(peek_sees) {}
  int Next() override {
    const bool waits = !peeked_;
    peeked_ = false;
    if (waits && interrupt_every_ >= 2 && ++calls_ % interrupt_every_ == 0) return kInterrupted;
    return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : kEnd;
  }
  int Peek() override {
    peeked_ = peek_sees_ && pos_ < bytes_.size();
    return peeked_ ? static_cast<unsigned char>(bytes_[pos_]) : kEnd;
  }

 private:
  const std::string& bytes_;
  unsigned interrupt_every_;
  bool peek_sees_;
  bool peeked_ = false;
  unsigned calls_ = 0;
  std::size_t pos_ = 0;
};

// The editing keys of a terminal: none, the usual control keys, or the old printable ones.
platform::EditKeys KeyTable(unsigned choice) {
  platform::EditKeys keys;
  if (choice == 1) keys = {0x7f, 0x15, 0x17, 0x04};  // DEL, Ctrl-U, Ctrl-W, Ctrl-D
  if (choice >= 2) keys = {'#', '@', 0x17, 0x04};
  return keys;
}

bool IsKey(unsigned char c, int key) {
  return key != platform::EditKeys::kNone && c == key;
}

// What the line editor hands on for these keys: each line as edited, with '\n' at its end, in
// parts that each end where the end-of-file key ends the input. CR and LF end a line, DEL,
// Backspace and the erase key erase one UTF-8 character, the kill key the line, the word-erase
// key the last word and the blanks after it; the escape sequence of a cursor or function key is
// dropped as far as it is at hand, other control bytes but tab are dropped, and a line keeps at
// most kLineMax bytes.
std::vector<std::string> Edited(const std::string& keys, bool peek_sees,
                                const platform::EditKeys& table) {
  std::vector<std::string> parts(1);
  std::string line;
  for (std::size_t i = 0; i < keys.size();) {
    const unsigned char c = static_cast<unsigned char>(keys[i++]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && peek_sees && i < keys.size() && keys[i] == '\n') ++i;
      parts.back() += line + '\n';
      line.clear();
    } else if (IsKey(c, table.end_of_file)) {
      if (line.empty()) parts.emplace_back();
    } else if (c == 0x7f || c == '\b' || IsKey(c, table.erase)) {
      if (line.empty()) continue;
      std::size_t keep = line.size() - 1;
      while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
      line.resize(keep);
    } else if (IsKey(c, table.kill)) {
      line.clear();
    } else if (IsKey(c, table.word_erase)) {
      const std::size_t word_end = line.find_last_not_of(" \t");
      const std::size_t blank =
          word_end == std::string::npos ? std::string::npos : line.find_last_of(" \t", word_end);
      line.resize(blank == std::string::npos ? 0 : blank + 1);
    } else if (c == 0x1b) {  // a cursor or function key: ESC [ or ESC O, parameters, final byte
      if (!peek_sees || i == keys.size() || (keys[i] != '[' && keys[i] != 'O')) continue;
      ++i;
      while (i < keys.size() && keys[i] >= 0x20 && keys[i] <= 0x3f) ++i;
      if (i < keys.size() && keys[i] >= 0x40 && keys[i] <= 0x7e) ++i;
    } else if ((c >= 0x20 || c == '\t') && line.size() < platform::LineEditor::kLineMax) {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) parts.back() += line + '\n';
  return parts;
}

// Each part reads as its numbers and then the end of input, as a terminal's reads go on after
// the end-of-file key.
void CheckEditor(const std::string& bytes, unsigned interrupt_every, bool peek_sees,
                 unsigned table_choice) {
  Keys keys(bytes, interrupt_every, peek_sees);
  const platform::EditKeys table = KeyTable(table_choice);
  platform::LineEditor editor(table);
  int index = 0;
  for (const std::string& edited : Edited(bytes, peek_sees, table)) {
    std::size_t ref_pos = 0;
    for (;; ++index) {
      const NumberRead got = platform::ReadNumber([&] { return editor.Next(keys); });
      const NumberRead wanted = Reference(edited, ref_pos);
      if (!Same(got, wanted)) Finding("line editor", index, got, wanted);
      if (got.kind == NumberRead::kEnd) break;
    }
  }
}

// The real services read standard input; it is made a file holding the bytes up to the end of
// the last line that still gives a number, since a token that is no number ends the program.
void CheckRealServices(const std::string& input) {
  std::vector<std::int16_t> numbers;
  std::size_t pos = 0;
  std::size_t readable = 0;
  while (numbers.size() < 2000) {
    const NumberRead read = Reference(input, pos);
    if (read.kind != NumberRead::kNumber) break;
    numbers.push_back(read.value);
    readable = pos;
  }
  const std::string bytes = input.substr(0, numbers.size() == 0 ? 0 : readable);
  static const int file = memfd_create("stdin", 0);
  if (file < 0 || ftruncate(file, 0) != 0 ||
      pwrite(file, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
      lseek(file, 0, SEEK_SET) != 0 || dup2(file, STDIN_FILENO) != STDIN_FILENO) {
    std::perror("standard input from memory");
    std::abort();
  }
  for (std::size_t i = 0; i <= numbers.size(); ++i) {
    const std::int16_t wanted = i < numbers.size() ? numbers[i] : 0;
    const std::int16_t got = platform::ReadInt();
    if (got != wanted) {
      std::fprintf(stderr, "real ReadInt, number %zu: got %d, wanted %d\n", i, got, wanted);
      std::abort();
    }
  }
  if (platform::ReadInt() != 0) {
    std::fprintf(stderr, "real ReadInt: no 0 after the end of input\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned options = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckRaw(bytes);
  CheckEditor(bytes, options & 7, (options & 8) != 0, (options >> 4) & 3);
  CheckRealServices(bytes);
  return 0;
}
