// Misuse of the unit by a library caller: each case ends through Fatal with its message before
// anything changes, by default with exit code 1, or through a replaced fatal handler that hands
// control back to the caller, after which the unit still works. Also the warning handler.
#include <csetjmp>
#include <cstring>
#include <functional>
#include <limits>

#include "support/unit_fixture.hpp"

// LeakSanitizer comes with AddressSanitizer here (g++ names it __SANITIZE_ADDRESS__).
#if defined(__SANITIZE_ADDRESS__)
#define VLN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLN_LEAK_CHECK 1
#endif
#endif
#if VLN_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace vln::test {
namespace {

// Where the unit stands when the misuse happens.
enum class Phase { kStarted, kReady, kFreed };

struct Misuse {
  const char* name;
  Phase phase;
  std::function<void(Vln& x, Vln& y)> call;
  const char* message;
};

const Misuse kMisuses[] = {
    {"Multiply before AllocWork", Phase::kStarted, [](Vln& x, Vln& y) { Multiply(y, x); },
     "work numbers not allocated error"},
    {"MulInt before AllocWork", Phase::kStarted, [](Vln& x, Vln&) { MulInt(3, x); },
     "work numbers not allocated error"},
    {"Power before AllocWork", Phase::kStarted, [](Vln& x, Vln&) { Power(3, x); },
     "work numbers not allocated error"},
    {"SubInt before AllocWork", Phase::kStarted, [](Vln& x, Vln&) { SubInt(1, x); },
     "work numbers not allocated error"},
    {"Divide before AllocWork", Phase::kStarted, [](Vln& x, Vln& y) { Divide(y, y, x); },
     "work numbers not allocated error"},
    {"WriteVln before AllocWork", Phase::kStarted, [](Vln& x, Vln&) { WriteVln(0, x); },
     "work numbers not allocated error"},
    {"Root before AllocWork", Phase::kStarted, [](Vln& x, Vln&) { Root(2, x); },
     "work numbers not allocated error"},
    {"ProdAcc before AllocWork", Phase::kStarted, [](Vln&, Vln&) { ProdAcc().Len = 0; },
     "work numbers not allocated error"},
    {"Multiply after FreeWork", Phase::kFreed, [](Vln& x, Vln& y) { Multiply(y, x); },
     "work numbers not allocated error"},
    {"WriteVln after FreeWork", Phase::kFreed, [](Vln& x, Vln&) { WriteVln(1, x); },
     "work numbers not allocated error"},
    {"Divide after FreeWork", Phase::kFreed, [](Vln& x, Vln& y) { Divide(y, y, x); },
     "work numbers not allocated error"},
    {"Billion after FreeWork", Phase::kFreed, [](Vln& x, Vln&) { Copy(Billion(), x); },
     "work numbers not allocated error"},
    {"Work(0)", Phase::kReady, [](Vln& x, Vln&) { Copy(Work(0), x); }, "work number index error"},
    {"Work(6)", Phase::kReady, [](Vln& x, Vln&) { Copy(Work(6), x); }, "work number index error"},
    {"Init capacity 1001", Phase::kReady, [](Vln& x, Vln&) { Init(0, 1001, 1, nullptr, x); },
     "Init capacity out of range error"},
    {"Init capacity 2000", Phase::kReady, [](Vln& x, Vln&) { Init(0, 2000, 1, nullptr, x); },
     "Init capacity out of range error"},
    {"Init capacity -1", Phase::kReady, [](Vln& x, Vln&) { Init(0, -1, 1, nullptr, x); },
     "Init capacity out of range error"},
    {"Init count above capacity", Phase::kReady, [](Vln& x, Vln& y) { Init(4, 3, 1, y.Words, x); },
     "Init word count out of range error"},
    {"Init count -1", Phase::kReady, [](Vln& x, Vln& y) { Init(-1, 3, 1, y.Words, x); },
     "Init word count out of range error"},
    {"SetWords above capacity", Phase::kReady,
     [](Vln& x, Vln& y) { SetWords(static_cast<std::int16_t>(x.MaxLen + 1), 1, y.Words, x); },
     "SetWords too big error"},
    {"SetInt on capacity 0", Phase::kReady,
     [](Vln&, Vln&) {
       static Vln none;
       Init(0, 0, 1, nullptr, none);
       SetInt(5, none);
     },
     "SetInt too big error"},
    {"SetInt64 above capacity", Phase::kReady,
     [](Vln& x, Vln&) { SetInt64(std::numeric_limits<std::int64_t>::min(), x); },
     "SetInt64 too big error"},
    {"SetUint64 above capacity", Phase::kReady,
     [](Vln& x, Vln&) { SetUint64(std::uint64_t{1} << 48, x); }, "SetUint64 too big error"},
    {"SetMaxWords(0)", Phase::kStarted, [](Vln&, Vln&) { SetMaxWords(0); },
     "SetMaxWords out of range error"},
    {"SetMaxWords(-5)", Phase::kStarted, [](Vln&, Vln&) { SetMaxWords(-5); },
     "SetMaxWords out of range error"},
    {"SetMaxWords(1001)", Phase::kStarted, [](Vln&, Vln&) { SetMaxWords(1001); },
     "SetMaxWords out of range error"},
    {"SetMaxWords(2000)", Phase::kStarted, [](Vln&, Vln&) { SetMaxWords(2000); },
     "SetMaxWords out of range error"},
    {"SetMaxWords after AllocWork", Phase::kReady, [](Vln&, Vln&) { SetMaxWords(20); },
     "SetMaxWords after AllocWork error"},
};

// The numbers a misuse is given: x of capacity 3 holding -(1 + 2·65536 + 3·65536^2), y of
// capacity 1000 holding 5 + 7·65536; and the unit in the misuse's phase, sized to 40 words.
class MisuseTest : public ::testing::Test {
 protected:
  void Prepare(Phase phase) {
    detail::RestartUnit();
    SetMaxWords(40);
    if (phase != Phase::kStarted) AllocWork();
    if (phase == Phase::kFreed) FreeWork();
    x = MakeNumber({1, 2, 3}, -1, 3);
    y = MakeNumber({5, 7});
    std::memcpy(&x_before, x.get(), sizeof x_before);
    fake.output.clear();
  }

  // Whether the misuse left the numbers and the working size as they were.
  void ExpectNothingChanged() {
    EXPECT_EQ(std::memcmp(&x_before, x.get(), sizeof x_before), 0) << "x changed";
    EXPECT_EQ(ToMpz(*y), 5 + 7 * 65536);
    EXPECT_EQ(GetMaxWords(), 40);
  }

  platform::FakeServices fake;
  Number x, y;
  Vln x_before;
};

TEST_F(MisuseTest, EachMisuseEndsThroughFatalBeforeAnythingChanges) {
  for (const Misuse& m : kMisuses) {
    SCOPED_TRACE(m.name);
    Prepare(m.phase);
    EXPECT_FATAL(fake, m.call(*x, *y), m.message);
    ExpectNothingChanged();
  }
}

// Every count of the public operations, negative and too large, as vln.hpp's table of counts
// gives it: a refusal through Fatal with its message, x unchanged, or its meaning, with what x
// then holds and what was written. x has capacity 10 and holds 1 + 2·65536 + 3·65536^2.
TEST_F(MisuseTest, EveryCountOutsideItsRangeEndsInItsMessageOrItsMeaning) {
  struct Case {
    const char* name;
    std::function<void(Vln& x)> call;
    const char* fatal;   // the refusal's message; nullptr when the call has a meaning
    std::string output;  // what the call writes when it returns
    mpz_class x_after;
    int len_after;
  };
  const mpz_class x0 = 1 + (mpz_class(2) << 16) + (mpz_class(3) << 32);
  const std::string shift_warning = "Shift Left too far, beyond max word size.\n";
  const std::string two_nth_warning = "Two Big in TwoNth\n";
  const std::string root_warning = "Illegal Root parameter\n";
  std::string power_warnings;
  for (int i = 0; i < 32763; ++i) power_warnings += "multiply result - too big error\n";
  const std::uint16_t words[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  const auto format = [](std::int16_t mode, const Vln& x) {
    char buffer[kMaxVlnText + 1];
    FormatVln(mode, x, buffer, sizeof buffer);
    platform::WriteText(buffer);  // what it wrote into the buffer, for the comparison below
  };
  const Case cases[] = {
      {"SetWords(-1)", [&](Vln& x) { SetWords(-1, 1, words, x); },
       "SetWords word count out of range error", "", x0, 3},
      {"SetWords(-32768)", [&](Vln& x) { SetWords(-32768, 1, words, x); },
       "SetWords word count out of range error", "", x0, 3},
      {"SetWords(MaxLen + 1)", [&](Vln& x) { SetWords(11, 1, words, x); }, "SetWords too big error",
       "", x0, 3},
      {"SetWords(32767)", [&](Vln& x) { SetWords(32767, 1, words, x); }, "SetWords too big error",
       "", x0, 3},
      {"Clear(-1)", [](Vln& x) { Clear(-1, x); }, nullptr, "", 0, 0},
      {"Clear(-32768)", [](Vln& x) { Clear(-32768, x); }, nullptr, "", 0, 0},
      {"Clear(MaxLen + 1)", [](Vln& x) { Clear(11, x); }, "Clear too big error", "", x0, 3},
      {"Clear(32767)", [](Vln& x) { Clear(32767, x); }, "Clear too big error", "", x0, 3},
      {"ShiftLeftWords(-1)", [](Vln& x) { ShiftLeftWords(-1, x); }, nullptr, "", x0, 3},
      {"ShiftLeftWords(-32768)", [](Vln& x) { ShiftLeftWords(-32768, x); }, nullptr, "", x0, 3},
      {"ShiftLeftWords(MaxLen - Len + 1)", [](Vln& x) { ShiftLeftWords(8, x); }, nullptr,
       shift_warning, x0, 3},
      {"ShiftLeftWords(32767)", [](Vln& x) { ShiftLeftWords(32767, x); }, nullptr, shift_warning,
       x0, 3},
      // Taken as unsigned: -1 is 65535 = 4095 words and 15 bits, of which only the bits fit.
      {"ShlBits(-1)", [](Vln& x) { ShlBits(static_cast<std::uint16_t>(-1), x); }, nullptr,
       shift_warning, x0 << 15, 4},
      {"ShlBits(-32768)", [](Vln& x) { ShlBits(static_cast<std::uint16_t>(-32768), x); }, nullptr,
       shift_warning, x0, 3},
      {"TwoNth(-1)", [](Vln& x) { TwoNth(static_cast<std::uint16_t>(-1), x); }, nullptr,
       two_nth_warning, x0, 3},
      {"TwoNth(-32768)", [](Vln& x) { TwoNth(static_cast<std::uint16_t>(-32768), x); }, nullptr,
       two_nth_warning, x0, 3},
      {"TwoNth(16 MaxLen)", [](Vln& x) { TwoNth(160, x); }, nullptr, two_nth_warning, x0, 3},
      {"TwoNth(16 MaxLen - 1)", [](Vln& x) { TwoNth(159, x); }, nullptr, "", mpz_class(1) << 159,
       10},
      {"Complement(-1)", [](Vln& x) { Complement(-1, x); }, nullptr, "", x0, 3},
      {"Complement(-32768)", [](Vln& x) { Complement(-32768, x); }, nullptr, "", x0, 3},
      // Cut to the capacity: the value is that of the complement of its Len words.
      {"Complement(32767)", [](Vln& x) { Complement(32767, x); }, nullptr, "",
       (mpz_class(1) << 48) - x0, 3},
      {"SubInt(-32768)", [](Vln& x) { SubInt(-32768, x); }, nullptr, "", x0 + 32768, 3},
      {"SubInt(32767)", [](Vln& x) { SubInt(32767, x); }, nullptr, "", x0 - 32767, 3},
      {"MulInt(-32768)", [](Vln& x) { MulInt(-32768, x); }, nullptr, "", x0 * -32768, 4},
      {"MulInt(32767)", [](Vln& x) { MulInt(32767, x); }, nullptr, "", x0 * 32767, 4},
      {"Power(-1)", [](Vln& x) { Power(-1, x); }, nullptr, "", x0, 3},
      {"Power(-32768)", [](Vln& x) { Power(-32768, x); }, nullptr, "", x0, 3},
      // x^4 is the highest power that fits; each of the 32763 multiplications after it warns.
      {"Power(32767)", [](Vln& x) { Power(32767, x); }, nullptr, power_warnings, x0 * x0 * x0 * x0,
       9},
      {"Power(32767) of -1",
       [](Vln& x) {
         SetInt(-1, x);
         Power(32767, x);
       },
       nullptr, "", -1, 1},
      {"Power(32767) of a zero without words",
       [](Vln& x) {
         Clear(0, x);
         Power(32767, x);
       },
       nullptr, "", 0, 0},
      {"Root(1)", [](Vln& x) { Root(1, x); }, nullptr, root_warning, x0, 3},
      {"Root(-32768)", [](Vln& x) { Root(-32768, x); }, nullptr, root_warning, x0, 3},
      {"Root(32767)", [](Vln& x) { Root(32767, x); }, nullptr, ".", 1, 1},
      {"Root(32767) of -x",
       [](Vln& x) {
         x.Sign = -1;
         Root(32767, x);
       },
       nullptr, ".", -1, 1},
      {"WriteVln(3)", [](Vln& x) { WriteVln(3, x); }, nullptr, "VLN= ", x0, 3},
      {"WriteVln(-1)", [](Vln& x) { WriteVln(-1, x); }, nullptr, "VLN= ", x0, 3},
      {"WriteVln(-32768)", [](Vln& x) { WriteVln(-32768, x); }, nullptr, "VLN= ", x0, 3},
      {"WriteVln(32767)", [](Vln& x) { WriteVln(32767, x); }, nullptr, "VLN= ", x0, 3},
      {"FormatVln(-32768)", [&](Vln& x) { format(-32768, x); }, nullptr, "VLN= ", x0, 3},
      {"FormatVln(32767)", [&](Vln& x) { format(32767, x); }, nullptr, "VLN= ", x0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(Phase::kReady);
    x = FromMpz(x0, 10);
    std::memcpy(&x_before, x.get(), sizeof x_before);
    if (c.fatal != nullptr) {
      EXPECT_FATAL(fake, c.call(*x), c.fatal);
      EXPECT_EQ(std::memcmp(&x_before, x.get(), sizeof x_before), 0) << "x changed";
      continue;
    }
    c.call(*x);
    EXPECT_EQ(fake.output, c.output);
    EXPECT_EQ(ToMpz(*x), c.x_after);
    EXPECT_EQ(x->Len, c.len_after);
    EXPECT_EQ(x->Sign, c.x_after < 0 ? -1 : 1);
    EXPECT_EQ(x->MaxLen, 10);
  }
}

struct Refused {
  std::string message;
};

// A fatal handler that hands control back to the caller by an exception.
void Throw(std::string_view message) {
  throw Refused{std::string(message)};
}

TEST_F(MisuseTest, AThrowingFatalHandlerHandsEachMisuseBackAndTheUnitGoesOn) {
  for (const Misuse& m : kMisuses) {
    SCOPED_TRACE(m.name);
    Prepare(m.phase);
    SetFatalHandler(Throw);
    try {
      m.call(*x, *y);
      ADD_FAILURE() << "expected a refusal";
    } catch (const Refused& refused) {
      EXPECT_EQ(refused.message, m.message);
    }
    EXPECT_EQ(fake.output, std::string(m.message) + "\n");  // the message is written all the same
    ExpectNothingChanged();

    // The unit works on: made ready where it was not, 12345^2 is found and printed.
    if (m.phase != Phase::kReady) AllocWork();
    Number z = MakeNumber({12345}, 1, 10);
    Multiply(*z, *z);
    fake.output.clear();
    WriteVln(1, *z);
    EXPECT_EQ(fake.output, "VLN= 152399025[0]  ");
  }
}

std::jmp_buf recovery;
void JumpBack(std::string_view) {
  std::longjmp(recovery, 1);
}

// A fatal error inside an operation that borrows limbs for its work: after the jump back, the
// next long operations still find all they need.
TEST_F(MisuseTest, ALongjmpFatalHandlerReturnsToTheCallerAndLongOperationsStillWork) {
  Prepare(Phase::kReady);
  SetFatalHandler(JumpBack);
  volatile int jumps = 0;
  const Number zero = MakeNumber({});  // made before: the jump skips destructors
  if (setjmp(recovery) == 0) {
    Divide(*zero, *y, *x);
  } else {
    jumps = jumps + 1;
  }
  EXPECT_EQ(jumps, 1);
  EXPECT_EQ(fake.output, "divide by zero error\n");
  for (int round = 0; round < 3; ++round) {
    const mpz_class a = (mpz_class(3) << 380) + 12345, b = (mpz_class(7) << 200) + 1;
    Number p = FromMpz(a, 40), q = FromMpz(b, 40), r = MakeNumber({}, 1, 40);
    Multiply(*q, *p);
    EXPECT_EQ(ToMpz(*p), a * b);
    Divide(*q, *r, *p);
    EXPECT_EQ(ToMpz(*p), a);
    EXPECT_EQ(ToMpz(*r), 0);
  }
  SetFatalHandler(nullptr);
  EXPECT_FATAL(fake, Divide(*MakeNumber({}), *y, *x), "divide by zero error");
}

TEST_F(MisuseTest, AFatalHandlerThatReturnsIsFollowedByTheDefaultEnd) {
  Prepare(Phase::kReady);
  static int calls = 0;
  SetFatalHandler([](std::string_view) { ++calls; });
  EXPECT_FATAL(fake, Copy(*y, *MakeNumber({}, 1, 1)), "copy too big error");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(SetFatalHandler(nullptr) != nullptr, true);
}

std::vector<std::string> caught;
void Catch(std::string_view message) {
  caught.emplace_back(message);
}

TEST_F(MisuseTest, WarningsAreCountedAndAHandlerTakesThemInPlaceOfTheirLine) {
  Prepare(Phase::kReady);
  const std::uint64_t before = WarningCount();
  Number big = MakeNumber({30000}, 1, 4);
  Power(7, *big);  // 30000^4 fits 4 words, the three multiplications after it are refused
  EXPECT_EQ(WarningCount() - before, 3u);
  EXPECT_EQ(ToMpz(*big), mpz_class(30000) * 30000 * 30000 * 30000);
  EXPECT_EQ(fake.output,
            "multiply result - too big error\nmultiply result - too big error\n"
            "multiply result - too big error\n");

  caught.clear();
  fake.output.clear();
  EXPECT_EQ(SetWarningHandler(Catch), nullptr);
  TwoNth(100, *big);
  Root(1, *big);
  EXPECT_EQ(caught, (std::vector<std::string>{"Two Big in TwoNth", "Illegal Root parameter"}));
  EXPECT_EQ(fake.output, "");
  EXPECT_EQ(WarningCount() - before, 5u);

  EXPECT_EQ(SetWarningHandler(nullptr), Catch);
  TwoNth(100, *big);
  EXPECT_EQ(fake.output, "Two Big in TwoNth\n");
  EXPECT_EQ(caught.size(), 2u);
}

// A FreeWork with nothing allocated is harmless, and AllocWork after FreeWork makes the unit
// ready again, Billion included.
TEST_F(MisuseTest, FreeWorkTwiceIsHarmlessAndAllocWorkAfterItMakesTheUnitReady) {
  Prepare(Phase::kFreed);
  FreeWork();
  EXPECT_TRUE(fake.live.empty());
  SetMaxWords(10);
  AllocWork();
  EXPECT_EQ(ToMpz(Billion()), 1000000000);
  Number z = FromMpz(mpz_class("123456789012"), 10);
  WriteVln(0, *z);
  EXPECT_EQ(fake.output, "VLN= ++\n --- 123[9]  456789012[0]  ");
  FreeWork();
  EXPECT_TRUE(fake.live.empty());
  EXPECT_EQ(fake.give_mismatches, 0u);
}

// A second AllocWork while the work numbers exist takes nothing and keeps them as they are; the
// FreeWork after it gives back every block.
TEST_F(MisuseTest, AllocWorkTwiceKeepsTheWorkNumbersAndFreeWorkGivesBackEveryBlock) {
  Prepare(Phase::kReady);
  const std::vector<std::size_t> taken = fake.taken;
  Vln* const first = &Work(1);
  SetInt(1234, *first);
  AllocWork();
  EXPECT_EQ(fake.taken, taken);
  EXPECT_EQ(&Work(1), first);
  EXPECT_EQ(ToMpz(Work(1)), 1234);
  FreeWork();
  EXPECT_TRUE(fake.live.empty());
  EXPECT_EQ(fake.give_mismatches, 0u);
}

// The same on the real heap, where LeakSanitizer, in a build that has it, looks for blocks that
// nothing points to any more.
TEST(AllocWorkTest, TwiceWithoutFreeWorkLeaksNothing) {
  detail::RestartUnit();
  const platform::HeapUse before = platform::HeapInUse();
  AllocWork();
  AllocWork();
  FreeWork();
  const platform::HeapUse after = platform::HeapInUse();
  EXPECT_EQ(after.blocks, before.blocks - 1);  // Billion is given back too
  EXPECT_EQ(after.bytes, before.bytes - BlockBytes(2));
#if VLN_LEAK_CHECK
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// What the working size bounds, as vln.hpp says per operation: with MaxWords 10, numbers of
// capacity 1000 still add, but a product, a divisor, a dividend, a number printed or a radicand
// longer than 10 words is refused.
TEST_F(MisuseTest, TheWorkingSizeBoundsWhatPassesThroughTheWorkNumbers) {
  struct Case {
    const char* name;
    std::function<void(Vln& a, Vln& b)> call;  // a = 2^900, b = 2^400
    const char* fatal;                         // nullptr: the call returns
    const char* output;
    mpz_class a_after;
  };
  const mpz_class a = mpz_class(1) << 900, b = mpz_class(1) << 400;
  const mpz_class small = mpz_class(1) << 100;  // 7 words
  const Case cases[] = {
      {"Multiply, product above MaxWords", [](Vln& a, Vln& b) { Multiply(b, a); }, nullptr,
       "multiply result - too big error\n", a},
      {"Divide, divisor above MaxWords", [](Vln& a, Vln& b) { Divide(b, b, a); },
       "copy too big error", "", a},
      {"Divide, dividend above MaxWords",
       [](Vln& a, Vln&) {
         Number three = MakeNumber({3}), r = MakeNumber({});
         Divide(*three, *r, a);
       },
       "Clear too big error", "", a},
      {"WriteVln above MaxWords", [](Vln& a, Vln&) { WriteVln(0, a); }, "copy too big error", "",
       a},
      {"Add within the capacity", [](Vln& a, Vln& b) { Add(b, a); }, nullptr, "", a + b},
      {"Multiply within MaxWords",
       [small](Vln& a, Vln&) {
         Copy(*FromMpz(small), a);
         Multiply(*FromMpz(3), a);
       },
       nullptr, "", small * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(Phase::kStarted);
    SetMaxWords(10);
    AllocWork();
    Number x = FromMpz(a), y = FromMpz(b);
    fake.output.clear();
    if (c.fatal != nullptr) {
      EXPECT_FATAL(fake, c.call(*x, *y), c.fatal);
    } else {
      c.call(*x, *y);
      EXPECT_EQ(fake.output, c.output);
    }
    EXPECT_EQ(ToMpz(*x), c.a_after);
  }
  // A radicand longer than MaxWords: its first dot, then the refusal.
  Prepare(Phase::kStarted);
  SetMaxWords(10);
  AllocWork();
  Number x = FromMpz(mpz_class(1) << 200);
  fake.output.clear();
  EXPECT_PROGRAM_END(Root(2, *x), platform::kExitFailure);
  EXPECT_EQ(fake.output, ".copy too big error\n");
}

}  // namespace
}  // namespace vln::test
