// The console line input, the field-width integer output and the heap counts.
#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/fake_services.hpp"
#include "platform/line_input.hpp"

namespace platform {
namespace {

// Reads numbers from text until its end; the kinds and values in order, the end included.
struct Reader {
  // The parameter hides the member of the same name, so the initializer moves from the argument,
  // not from the member itself.
  explicit Reader(std::string text) : text(std::move(text)) {}
  NumberRead Read() {
    // The lambda hands over one byte per call and captures this, so pos survives between calls of
    // Read: each read goes on where the one before stopped taking bytes. At the end of the text it
    // gives -1 however often it is asked.
    return ReadNumber([this]() -> int {
      ++bytes_read;
      // Without the cast, a byte such as 0xff would turn into -1 where char is signed and look
      // like the end of the input.
      return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : -1;
    });
  }
  std::string text;
  std::size_t pos = 0;
  std::size_t bytes_read = 0;
};

struct LineCase {
  std::string input;
  NumberRead::Kind kind;
  // Zero for each kind but kNumber, since the test compares the value in those cases too.
  std::int16_t value;
};

TEST(LineInputTest, ReadsTheFirstTokenOfTheFirstLineThatHasOne) {
  const std::vector<LineCase> cases = {
      {"5\n", NumberRead::kNumber, 5},
      {"+5\n", NumberRead::kNumber, 5},
      {"-12\n", NumberRead::kNumber, -12},
      {"-0\n", NumberRead::kNumber, 0},
      {"007\n", NumberRead::kNumber, 7},
      {"32767\n", NumberRead::kNumber, 32767},
      {"-32768\n", NumberRead::kNumber, -32768},
      {"  \t 42  \t\n", NumberRead::kNumber, 42},
      {"42\r\n", NumberRead::kNumber, 42},
      {"\n\n\r\n  \n9\n", NumberRead::kNumber, 9},
      {"12 34 junk\n", NumberRead::kNumber, 12},
      {"12\tx\n", NumberRead::kNumber, 12},
      {"8", NumberRead::kNumber, 8},  // the input ends inside the number
      {std::string(100000, '0') + "3\n", NumberRead::kNumber, 3},
      {"", NumberRead::kEnd, 0},
      {"\n \t\r\n\n", NumberRead::kEnd, 0},
      {"32768\n", NumberRead::kOutOfRange, 0},
      {"-32769\n", NumberRead::kOutOfRange, 0},
      {"70000\n", NumberRead::kOutOfRange, 0},
      {"+99999999999999999999\n", NumberRead::kOutOfRange, 0},
      {std::string(100000, '9') + "\n", NumberRead::kOutOfRange, 0},
      {"-\n", NumberRead::kMalformed, 0},
      {"+\n", NumberRead::kMalformed, 0},
      {"x\n", NumberRead::kMalformed, 0},
      {"12x\n", NumberRead::kMalformed, 0},
      {"1-2\n", NumberRead::kMalformed, 0},
      {"--5\n", NumberRead::kMalformed, 0},
      {"+-5\n", NumberRead::kMalformed, 0},
      {"1.5\n", NumberRead::kMalformed, 0},
      {"0x10\n", NumberRead::kMalformed, 0},
      {"1e3\n", NumberRead::kMalformed, 0},
      {"\v5\n", NumberRead::kMalformed, 0},  // only space, tab and CR are blanks
      {std::string("1\0", 2) + "\n", NumberRead::kMalformed, 0},
      {std::string("\0", 1) + "5\n", NumberRead::kMalformed, 0},
      {"99999999999999999999x\n", NumberRead::kMalformed, 0},
  };
  for (const LineCase& c : cases) {
    Reader reader(c.input);
    NumberRead read = reader.Read();
    // Two of the inputs hold 100000 digits, which would swamp a failure message.
    std::string shown = c.input.size() > 30 ? c.input.substr(0, 30) + "..." : c.input;
    EXPECT_EQ(read.kind, c.kind) << "input: " << shown;
    EXPECT_EQ(read.value, c.value) << "input: " << shown;
  }
}

TEST(LineInputTest, DiscardsTheRestOfTheLineAndGoesOnWithTheNext) {
  // The reads give 12, then -5 after the empty line, then one malformed token of 200002
  // characters, then 7, which the end of the input closes instead of a line end.
  Reader reader("12 34\n\n  -5 x y\n+6" + std::string(200000, 'z') + "\n7");
  std::vector<int> values;
  for (NumberRead read = reader.Read(); read.kind != NumberRead::kEnd; read = reader.Read()) {
    // An error is recorded as -99999, which no 16-bit value can equal, so it can't pass for a
    // number that was read. The loop goes on after it, as only kEnd stops it.
    values.push_back(read.kind == NumberRead::kNumber ? read.value : -99999);
  }
  EXPECT_EQ(values, (std::vector<int>{12, -5, -99999, 7}));
  // The end of input stays the end: reading on gives 0 again.
  EXPECT_EQ(reader.Read().kind, NumberRead::kEnd);
}

TEST(LineInputTest, KeepsOnlyAShortPrefixOfAnOverlongToken) {
  Reader reader(std::string(1 << 20, 'x') + "\n5\n");
  NumberRead read = reader.Read();
  EXPECT_EQ(read.kind, NumberRead::kMalformed);
  EXPECT_EQ(read.text, std::string(kTokenKept, 'x') + "...");
  EXPECT_EQ(reader.Read().value, 5);  // the whole long line was consumed
}

TEST(LineInputTest, ErrorReportShowsTheTextAsTyped) {
  struct Case {
    std::string input;
    std::string report;
  };
  // The case with a zero byte passes its length, 5, because a string built from the bare literal
  // would stop at that byte. Its literal is split after \0 because \02 would be read as a single
  // octal escape.
  const std::vector<Case> cases = {
      {"12x\n", "input error: '12x' is not a number"},
      {"-\n", "input error: '-' is not a number"},
      {"70000\n", "input error: '70000' is out of range (-32768 to 32767)"},
      {"-32769\n", "input error: '-32769' is out of range (-32768 to 32767)"},
      {std::string("4\0"
                   "2\xff\n",
                   5),
       "input error: '4\\x002\\xff' is not a number"},
      {std::string(50, '7') + "\n",
       "input error: '" + std::string(40, '7') + "...' is out of range (-32768 to 32767)"},
  };
  for (const Case& c : cases) {
    Reader reader(c.input);
    EXPECT_EQ(DescribeInputError(reader.Read()), c.report);
  }
}

TEST(LineInputTest, ErrorEndsTheProgramWithCodeTwoAndNothingOnTheOutput) {
  FakeServices fake;
  SetProgramName("probe");
  fake.input = "7\n12x\n";
  EXPECT_EQ(ReadInt(), 7);
  // On FakeServices the end of the program arrives as an ExitRequest exception, so the test can go
  // on and look at both outputs. The failure line is reached only if ReadInt returns.
  try {
    ReadInt();
    ADD_FAILURE() << "the program should have ended";
  } catch (const ExitRequest& request) {
    EXPECT_EQ(request.code, kExitInputError);
  }
  EXPECT_EQ(fake.output, "");
  EXPECT_EQ(fake.error_output, "probe: input error: '12x' is not a number\n");
}

TEST(WriteIntTest, RightAlignsInTheFieldAndNeverCutsTheNumber) {
  struct Case {
    std::int32_t value;
    int width;
    std::string text;
  };
  // The width is a minimum and the sign counts towards it: -3 in 4 gets two spaces, while -1234 in
  // 4 needs five characters and is written whole. Zero and negative widths add no padding.
  const std::vector<Case> cases = {
      {0, 0, "0"},
      {7, 0, "7"},
      {-7, 0, "-7"},
      {3, 4, "   3"},
      {-3, 4, "  -3"},
      {233, 4, " 233"},
      {1234, 4, "1234"},
      {12345, 4, "12345"},
      {-1234, 4, "-1234"},
      {5, 1, "5"},
      {5, -3, "5"},
      {1000000000, 0, "1000000000"},
      {INT32_MAX, 11, " 2147483647"},
      {INT32_MIN, 0, "-2147483648"},
      {42, 100, std::string(98, ' ') + "42"},
  };
  FakeServices fake;
  for (const Case& c : cases) {
    // One fake serves all the cases and its output accumulates, so each case starts from an empty
    // text.
    fake.output.clear();
    WriteInt(c.value, c.width);
    EXPECT_EQ(fake.output, c.text) << c.value << " in " << c.width;
  }
}

TEST(WriteTest, CharactersTextAndLineEndsKeepTheirOrder) {
  FakeServices fake;
  WriteText("VLN= ");
  WriteChar('+');
  WriteInt(1, 0);
  WriteText("[0]  ");
  WriteLn();
  EXPECT_EQ(fake.output, "VLN= +1[0]  \n");
}

TEST(HeapTest, RealHeapCountsLiveBlocksAndBytes) {
  ASSERT_EQ(Install(nullptr), nullptr) << "the real services must be in use here";
  // Blocks may already be live in this process, so the counts below are compared with this
  // starting point, not with zero.
  const HeapUse before = HeapInUse();
  void* a = Take(10);
  void* b = Take(86);
  // A block of size 0 still counts as a block and must be given back: three blocks are live here,
  // with 10 + 86 + 0 = 96 bytes.
  void* empty = Take(0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(HeapInUse().blocks, before.blocks + 3);
  EXPECT_EQ(HeapInUse().bytes, before.bytes + 96);
  // Give is told the size that was taken, and the blocks go back in another order than they came:
  // 96 - 86 leaves 10 bytes.
  Give(b, 86);
  EXPECT_EQ(HeapInUse().blocks, before.blocks + 2);
  EXPECT_EQ(HeapInUse().bytes, before.bytes + 10);
  Give(a, 10);
  Give(empty, 0);
  EXPECT_EQ(HeapInUse().blocks, before.blocks);
  EXPECT_EQ(HeapInUse().bytes, before.bytes);
}

TEST(HeapTest, FakeHeapCountsTheSame) {
  // A new fake starts with an empty heap, so the counts here are absolute: 2006 + 86 = 2092 bytes
  // in two blocks, then 86 in one.
  FakeServices fake;
  void* a = Take(2006);
  void* b = Take(86);
  EXPECT_EQ(HeapInUse().blocks, 2u);
  EXPECT_EQ(HeapInUse().bytes, 2092u);
  Give(a, 2006);
  EXPECT_EQ(HeapInUse().blocks, 1u);
  EXPECT_EQ(HeapInUse().bytes, 86u);
  Give(b, 86);
  EXPECT_EQ(HeapInUse().blocks, 0u);
}

}  // namespace
}  // namespace platform
