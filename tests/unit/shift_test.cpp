/*
 * Runs the word shift, the bit shift, the one-bit doubling and halving, and the powers of two
 * against literal expected words, listed lowest first. Most tests hand a table of rows to
 * ExpectShifts, which builds a fresh number for each row, applies its shift and compares the whole
 * visible state. A shift that is too large ends in one of two ways: whole words that do not fit
 * draw a warning and that step is not done, while bits leaving a full number are fatal and are
 * tested apart from the tables.
 */
#include <functional>

#include "support/unit_fixture.hpp"

namespace vln::test {
namespace {

using ShiftTest = UnitFixture;
using Words = std::vector<std::uint16_t>;

constexpr char kTooFar[] = "Shift Left too far, beyond max word size.\n";

// One shift applied to a number, and what it must leave: the words up to Len, Len, and the
// warning line it writes (empty for none).
struct ShiftCase {
  const char* name;
  Words words;
  std::int16_t sign;
  std::int16_t capacity;
  std::function<void(Vln&)> shift;
  Words expected;
  std::int16_t len;
  std::string output;
};

void ExpectShifts(platform::FakeServices& fake, const std::vector<ShiftCase>& cases) {
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fake, so a warning left by the row before would otherwise be compared
    // here too.
    fake.output.clear();
    Number x = MakeNumber(c.words, c.sign, c.capacity);
    c.shift(*x);
    EXPECT_EQ(x->Len, c.len);
    EXPECT_EQ(WordsOf(*x), c.expected);
    // Sign and capacity are compared with the inputs because a shift must keep both, even the sign
    // -1 of a zero.
    EXPECT_EQ(x->Sign, c.sign);
    EXPECT_EQ(x->MaxLen, c.capacity);
    EXPECT_EQ(fake.output, c.output);
    // Nothing is ever written beyond the capacity.
    if (c.capacity < kMaxCapacity) {
      // This is the first word past the capacity, still poison if the shift stayed inside; at
      // kMaxCapacity the index would pass the largest capacity.
      EXPECT_EQ(x->Words[c.capacity], kPoison);
    }
  }
}

auto WordShift(int count) {
  return [count](Vln& x) { ShiftLeftWords(static_cast<std::int16_t>(count), x); };
}
// The cast wraps a negative count, so BitShift(-1) asks for 65535 bits.
auto BitShift(int count) {
  return [count](Vln& x) { ShlBits(static_cast<std::uint16_t>(count), x); };
}

// Len grows by the count whatever the words hold: a zero of Len 0 moved by two becomes two zero
// words. Two words in a capacity of 5 can move by 3, but by 4 they would need 6 and stay put.
TEST_F(ShiftTest, ShiftLeftWordsMovesWholeWordsWithoutNormalizing) {
  ExpectShifts(fake, {
                         {"by two", {5}, 1, 3, WordShift(2), {0, 0, 5}, 3, ""},
                         {"zero of Len 0", {}, -1, 5, WordShift(2), {0, 0}, 2, ""},
                         {"leading zeros move up", {7, 0}, 1, 4, WordShift(1), {0, 7, 0}, 3, ""},
                         {"to the capacity", {1, 2}, -1, 5, WordShift(3), {0, 0, 0, 1, 2}, 5, ""},
                         {"one word too far", {1, 2}, -1, 5, WordShift(4), {1, 2}, 2, kTooFar},
                         {"by nothing", {4, 0}, 1, 2, WordShift(0), {4, 0}, 2, ""},
                     });
}

// The count splits into count % 16 bits, shifted first, and count / 16 words, moved after
// normalizing. So {3, 0} moved by 16 fits a capacity of 2, since its zero top word is dropped
// first. With 33 the single bit turns 1 into 2, then the two words are refused and the 2 remains.
TEST_F(ShiftTest, ShlBitsShiftsAndNormalizes) {
  ExpectShifts(fake,
               {
                   {"17 bits", {1}, 1, 5, BitShift(17), {0, 2}, 2, ""},
                   {"bits cross words", {40960, 61440}, -1, 5, BitShift(4), {0, 10, 15}, 3, ""},
                   {"by nothing", {3, 0}, 1, 5, BitShift(0), {3, 0}, 2, ""},
                   {"a whole word normalizes first", {3, 0}, 1, 5, BitShift(16), {0, 3}, 2, ""},
                   {"a whole word, full", {3, 0}, 1, 2, BitShift(16), {0, 3}, 2, ""},
                   {"bits normalize too", {1, 0, 0}, 1, 5, BitShift(1), {2}, 1, ""},
                   {"full, nothing leaves", {1, 0x7FFF}, 1, 2, BitShift(1), {2, 0xFFFE}, 2, ""},
                   {"zero of Len 0", {}, -1, 5, BitShift(5), {}, 0, ""},
                   // Normalized to Len 0 by the bits, then given one word by the word shift.
                   {"zero of one word", {0}, 1, 5, BitShift(20), {0}, 1, ""},
                   {"top bit into a new word", {16384}, 1, 1, BitShift(1), {32768}, 1, ""},
                   // 65535 bits: 15 of them fit, the 4095 words that follow do not.
                   {"count taken as unsigned", {1}, 1, 5, BitShift(-1), {32768}, 1, kTooFar},
                   {"words refused, bits kept", {1}, 1, 2, BitShift(33), {2}, 1, kTooFar},
                   {"largest shift that fits",
                    {1},
                    1,
                    kMaxCapacity,
                    BitShift(15999),
                    [] {
                      // 15999 is 999 * 16 + 15, so only the top bit of the last word is set.
                      Words w(kMaxCapacity, 0);
                      w.back() = 32768;
                      return w;
                    }(),
                    kMaxCapacity,
                    ""},
               });
}

// A new word is added only when the top bit is set, and zero top words stay: {5, 0} gives {10, 0}
// with Len 2.
TEST_F(ShiftTest, Shl1DoublesWithoutNormalizing) {
  auto shl1 = [](Vln& x) { Shl1(x); };
  ExpectShifts(fake,
               {
                   {"top bit into a new word", {32768}, 1, 2, shl1, {0, 1}, 2, ""},
                   {"carries across words", {0x8000, 0x8001, 1}, -1, 3, shl1, {0, 3, 3}, 3, ""},
                   {"zero top word absorbs the bit", {5, 0}, 1, 2, shl1, {10, 0}, 2, ""},
                   {"full, nothing leaves", {16384}, 1, 1, shl1, {32768}, 1, ""},
                   {"zero of Len 0", {}, -1, 2, shl1, {}, 0, ""},
               });
}

// The low bit of each word becomes the top bit of the word below, so the 3 in {1, 3, 0xFFFF} turns
// word 0 into 0x8000. Only the magnitude is halved, which takes -3 to -1.
TEST_F(ShiftTest, Shr1HalvesTowardsZeroAndKeepsLen) {
  auto shr1 = [](Vln& x) { Shr1(x); };
  ExpectShifts(fake,
               {
                   {"one", {1}, 1, 1, shr1, {0}, 1, ""},
                   {"bit moves into the word below", {0, 1}, 1, 2, shr1, {32768, 0}, 2, ""},
                   {"negative", {3}, -1, 1, shr1, {1}, 1, ""},
                   {"across words", {1, 3, 0xFFFF}, 1, 3, shr1, {0x8000, 0x8001, 0x7FFF}, 3, ""},
                   {"zero of Len 0", {}, 1, 2, shr1, {}, 0, ""},
               });
}

TEST_F(ShiftTest, BitsLeavingAFullNumberAreFatal) {
  // A lambda and a plain function differ in type, so both are wrapped to share one list.
  for (auto shift : {std::function<void(Vln&)>(BitShift(1)), std::function<void(Vln&)>(Shl1)}) {
    Number x = MakeNumber({32768}, 1, 1);
    EXPECT_FATAL(fake, shift(*x), "shl too big error");
    EXPECT_EQ(x->Words[1], kPoison);
  }
  // 20 is one word and 4 bits. The bits go first and already overflow the top word, so the outcome
  // is the fatal error and not the word shift's warning.
  Number x = MakeNumber({1, 0x8000}, 1, 2);
  EXPECT_FATAL(fake, ShlBits(20, *x), "shl too big error");
}

TEST_F(ShiftTest, TwoNthMakesAPositivePowerOfTwo) {
  struct Case {
    std::uint16_t n;
    Words expected;
  } cases[] = {{0, {1}}, {15, {32768}}, {16, {0, 1}}, {47, {0, 0, 32768}}};
  for (const Case& c : cases) {
    // Old words and a negative sign are there to be replaced.
    Number x = MakeNumber({9, 9, 9, 9}, -1, 3);
    TwoNth(c.n, *x);
    EXPECT_EQ(x->Len, static_cast<std::int16_t>(c.expected.size())) << c.n;
    EXPECT_EQ(WordsOf(*x), c.expected) << c.n;
    EXPECT_EQ(x->Sign, 1) << c.n;
  }
  EXPECT_EQ(fake.output, "");
}

TEST_F(ShiftTest, TwoNthBeyondTheCapacityWarnsAndChangesNothing) {
  // Three words hold bits 0 to 47, so 48 is the first refused. 32768 and 65535 would be negative
  // as signed 16-bit values and slip past a signed comparison.
  for (std::uint16_t n : {std::uint16_t{48}, std::uint16_t{65535}, std::uint16_t{32768}}) {
    fake.output.clear();
    Number x = MakeNumber({9, 8}, -1, 3);
    TwoNth(n, *x);
    EXPECT_EQ(fake.output, "Two Big in TwoNth\n") << n;
    EXPECT_EQ(x->Len, 2);
    EXPECT_EQ(x->Sign, -1);
    EXPECT_EQ(WordsOf(*x), (Words{9, 8}));
    EXPECT_EQ(x->Words[2], kPoison);
  }
}

}  // namespace
}  // namespace vln::test
