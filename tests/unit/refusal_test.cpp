// Refusals under handlers that take control back. Every operation that can end in Fatal or warn
// is refused once with a handler that throws and once with one that longjmps; the unit must then
// be as the refusal found it (its work numbers, what it knows of the accumulators, the limb
// scratch) and every operation must still give GMP's results.
#include <csetjmp>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/expected.hpp"
#include "support/unit_fixture.hpp"
#include "vln/nat/nat.hpp"

namespace vln::test {
namespace {

constexpr std::int16_t kWords = 40;  // the working size of most cases

// The numbers that the refusals are given. They are made before each refusal, so that a longjmp
// out of one skips no destructor.
struct Operands {
  Number big = MakeNumber(std::vector<std::uint16_t>(183, 0x9E37), 1, 200);  // above MaxWords
  Number over = MakeNumber(std::vector<std::uint16_t>(41, 0x1234), 1, 200);  // one word above
  Number x = FromMpz(-((mpz_class(3) << 600) + 12345), kWords);              // 38 words
  Number y = FromMpz((mpz_class(7) << 300) + 1, kWords);                     // 19 words
  Number mid = FromMpz((mpz_class(1) << 190) - 3, kWords);                   // 12 words
  Number full = MakeNumber({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 1, 4);
  Number small = FromMpz(5, kWords);
  Number zero = MakeNumber({}, 1, kWords);
  Number zero_words = MakeNumber({0, 0}, 1, kWords);  // a zero of two words
  Number r = MakeNumber({}, 1, kWords);
  Number none = MakeNumber({}, 1, 0);             // capacity 0
  Number huge = MakeNumber({}, 1, kMaxCapacity);  // Len 1001, set below

  Operands() { huge->Len = kMaxCapacity + 1; }
  std::vector<Vln*> All() const {
    return {big.get(),   over.get(), x.get(),          y.get(), mid.get(),  full.get(),
            small.get(), zero.get(), zero_words.get(), r.get(), none.get(), huge.get()};
  }
};

// Where the unit stands when the refusal comes.
enum class Phase { kReady, kStarted, kFreed };
// The number the refused call was changing, afterwards (vln.hpp's list).
enum class Target { kUnchanged, kValueKept, kPartly };
// Work numbers that the call changes whatever its checks find.
enum Changes { kNone = 0, kWork1 = 1, kWork4 = 2, kAccumulators = 4 };

struct Refusal {
  const char* name;
  void (*call)(Operands& o);
  const char* message;
  bool warning = false;
  Number Operands::*target = nullptr;
  Target after = Target::kUnchanged;
  int changes = kNone;
  const char* text_before = "";  // what the call writes before its message
  Phase phase = Phase::kReady;
  std::int16_t max_words = kWords;
};

const std::string kLongText(5000, '7');

const Refusal kRefusals[] = {
    // The record and the unit's state.
    {.name = "Copy above the capacity",
     .call = [](Operands& o) { Copy(*o.y, *o.full); },
     .message = "copy too big error",
     .target = &Operands::full},
    {.name = "SetWords above the capacity",
     .call = [](Operands& o) { SetWords(5, 1, o.y->Words, *o.full); },
     .message = "SetWords too big error",
     .target = &Operands::full},
    {.name = "SetWords of a negative count",
     .call = [](Operands& o) { SetWords(-3, 1, o.y->Words, *o.full); },
     .message = "SetWords word count out of range error",
     .target = &Operands::full},
    {.name = "Clear above the capacity",
     .call = [](Operands& o) { Clear(5, *o.full); },
     .message = "Clear too big error",
     .target = &Operands::full},
    {.name = "Init capacity",
     .call = [](Operands& o) { Init(0, 1001, 1, nullptr, *o.full); },
     .message = "Init capacity out of range error",
     .target = &Operands::full},
    {.name = "Init word count",
     .call = [](Operands& o) { Init(5, 4, 1, o.y->Words, *o.full); },
     .message = "Init word count out of range error",
     .target = &Operands::full},
    {.name = "SetInt on capacity 0",
     .call = [](Operands& o) { SetInt(1, *o.none); },
     .message = "SetInt too big error",
     .target = &Operands::none},
    {.name = "SetInt64 above the capacity",
     .call = [](Operands& o) { SetInt64(std::numeric_limits<std::int64_t>::min(), *o.none); },
     .message = "SetInt64 too big error",
     .target = &Operands::none},
    {.name = "SetUint64 above the capacity",
     .call = [](Operands& o) { SetUint64(1, *o.none); },
     .message = "SetUint64 too big error",
     .target = &Operands::none},
    {.name = "SetMaxWords out of range",
     .call = [](Operands&) { SetMaxWords(0); },
     .message = "SetMaxWords out of range error"},
    {.name = "SetMaxWords after AllocWork",
     .call = [](Operands&) { SetMaxWords(20); },
     .message = "SetMaxWords after AllocWork error"},
    {.name = "Work(6)",
     .call = [](Operands& o) { Copy(Work(6), *o.r); },
     .message = "work number index error",
     .target = &Operands::r},
    {.name = "Multiply before AllocWork",
     .call = [](Operands& o) { Multiply(*o.y, *o.x); },
     .message = "work numbers not allocated error",
     .target = &Operands::x,
     .phase = Phase::kStarted},
    {.name = "MulInt after FreeWork",
     .call = [](Operands& o) { MulInt(3, *o.x); },
     .message = "work numbers not allocated error",
     .target = &Operands::x,
     .phase = Phase::kFreed},
    {.name = "Divide after FreeWork",
     .call = [](Operands& o) { Divide(*o.small, *o.r, *o.x); },
     .message = "work numbers not allocated error",
     .target = &Operands::x,
     .phase = Phase::kFreed},
    {.name = "WriteVln before AllocWork",
     .call = [](Operands& o) { WriteVln(0, *o.x); },
     .message = "work numbers not allocated error",
     .phase = Phase::kStarted},
    {.name = "Root after FreeWork",
     .call = [](Operands& o) { Root(2, *o.y); },
     .message = "work numbers not allocated error",
     .target = &Operands::y,
     .phase = Phase::kFreed},
    // Shifts, sums.
    {.name = "ShlBits out of a full number",
     .call = [](Operands& o) { ShlBits(1, *o.full); },
     .message = "shl too big error",
     .target = &Operands::full,
     .after = Target::kPartly},
    {.name = "Shl1 out of a full number",
     .call = [](Operands& o) { Shl1(*o.full); },
     .message = "shl too big error",
     .target = &Operands::full,
     .after = Target::kPartly},
    {.name = "Add, a sum longer than the target",
     .call = [](Operands& o) { Add(*o.y, *o.full); },
     .message = "Add Abs too big error",
     .target = &Operands::full},
    {.name = "Add, a carry out of a full target",
     .call = [](Operands& o) { Add(*o.small, *o.full); },
     .message = "Add Abs too big error",
     .target = &Operands::full,
     .after = Target::kPartly},
    {.name = "Sub of the other sign, longer than the target",
     .call = [](Operands& o) { Sub(*o.x, *o.full); },
     .message = "Add Abs too big error",
     .target = &Operands::full},
    {.name = "Sub, a difference longer than the target",
     .call = [](Operands& o) { Sub(*o.y, *o.full); },
     .message = "Sub Abs too big error",
     .target = &Operands::full,
     .after = Target::kValueKept},
    {.name = "SubInt, a carry out of a full target",
     .call = [](Operands& o) { SubInt(-5, *o.full); },
     .message = "Add Abs too big error",
     .target = &Operands::full,
     .after = Target::kPartly,
     .changes = kWork4},
    // Division.
    {.name = "Divide, a divisor above MaxWords",
     .call = [](Operands& o) { Divide(*o.big, *o.r, *o.x); },
     .message = "copy too big error",
     .target = &Operands::x},
    {.name = "Divide, a short divisor above MaxWords",
     .call = [](Operands& o) { Divide(*o.mid, *o.r, *o.small); },
     .message = "copy too big error",
     .target = &Operands::small,
     .max_words = 10},
    {.name = "Divide, a dividend above MaxWords",
     .call = [](Operands& o) { Divide(*o.small, *o.y, *o.big); },
     .message = "Clear too big error",
     .target = &Operands::big},
    {.name = "Divide, a dividend above the remainder's capacity",
     .call = [](Operands& o) { Divide(*o.small, *o.full, *o.x); },
     .message = "Clear too big error",
     .target = &Operands::x},
    {.name = "Divide, a short dividend above the remainder's capacity",
     .call = [](Operands& o) { Divide(*o.small, *o.full, *o.mid); },
     .message = "Clear too big error",
     .target = &Operands::mid},
    {.name = "Divide by a zero of no words",
     .call = [](Operands& o) { Divide(*o.zero, *o.r, *o.x); },
     .message = "divide by zero error",
     .target = &Operands::x},
    {.name = "Divide by a zero of two words",
     .call = [](Operands& o) { Divide(*o.zero_words, *o.r, *o.mid); },
     .message = "divide by zero error",
     .target = &Operands::mid},
    // Output and text.
    {.name = "WriteVln above MaxWords",
     .call = [](Operands& o) { WriteVln(0, *o.big); },
     .message = "copy too big error"},
    {.name = "WriteVln in a unit too small for 10^9",
     .call = [](Operands& o) { WriteVln(1, *o.small); },
     .message = "copy too big error",
     .text_before = "VLN= ",
     .max_words = 1},
    {.name = "FormatVln above 1000 words",
     .call = [](Operands& o) { FormatVln(0, *o.huge, nullptr, 0); },
     .message = "FormatVln too big error"},
    {.name = "FormatDecimal above 1000 words",
     .call = [](Operands& o) { FormatDecimal(*o.huge, nullptr, 0); },
     .message = "FormatDecimal too big error"},
    // Products and powers.
    {.name = "Power of a base above MaxWords",
     .call = [](Operands& o) { Power(3, *o.big); },
     .message = "copy too big error",
     .target = &Operands::big},
    // Roots.
    {.name = "Root of a radicand above MaxWords",
     .call = [](Operands& o) { Root(2, *o.over); },
     .message = "copy too big error",
     .target = &Operands::over,
     .after = Target::kValueKept,
     .text_before = "."},
    // Warnings.
    {.name = "ShiftLeftWords beyond the capacity",
     .call = [](Operands& o) { ShiftLeftWords(1, *o.full); },
     .message = "Shift Left too far, beyond max word size.",
     .warning = true,
     .target = &Operands::full},
    {.name = "ShlBits, the word shift beyond the capacity",
     .call = [](Operands& o) { ShlBits(16 * 3 + 1, *o.x); },
     .message = "Shift Left too far, beyond max word size.",
     .warning = true,
     .target = &Operands::x,
     .after = Target::kPartly},
    {.name = "TwoNth beyond the capacity",
     .call = [](Operands& o) { TwoNth(16 * kWords, *o.x); },
     .message = "Two Big in TwoNth",
     .warning = true,
     .target = &Operands::x},
    {.name = "Multiply beyond the target's capacity",
     .call = [](Operands& o) { Multiply(*o.y, *o.x); },
     .message = "multiply result - too big error",
     .warning = true,
     .target = &Operands::x,
     .changes = kAccumulators},
    {.name = "Multiply beyond MaxWords",
     .call = [](Operands& o) { Multiply(*o.small, *o.big); },
     .message = "multiply result - too big error",
     .warning = true,
     .target = &Operands::big,
     .changes = kAccumulators},
    {.name = "Squaring beyond the target's capacity",
     .call = [](Operands& o) { Multiply(*o.x, *o.x); },
     .message = "multiply result - too big error",
     .warning = true,
     .target = &Operands::x,
     .changes = kAccumulators},
    {.name = "MulInt beyond the capacity",
     .call = [](Operands& o) { MulInt(3, *o.full); },
     .message = "multiply result - too big error",
     .warning = true,
     .target = &Operands::full,
     .changes = kWork4 | kAccumulators},
    {.name = "Power, its second product beyond the capacity",
     .call = [](Operands& o) { Power(4, *o.y); },
     .message = "multiply result - too big error",
     .warning = true,
     .target = &Operands::y,
     .after = Target::kPartly,
     .changes = kWork1 | kAccumulators},
    {.name = "Root of degree 1",
     .call = [](Operands& o) { Root(1, *o.y); },
     .message = "Illegal Root parameter",
     .warning = true,
     .target = &Operands::y},
    {.name = "Root of even degree of a negative number",
     .call = [](Operands& o) { Root(2, *o.x); },
     .message = "Illegal Root parameter",
     .warning = true,
     .target = &Operands::x},
    {.name = "Root, a first estimate above MaxWords",
     .call = [](Operands& o) { Root(2, *o.big); },
     .message = "Two Big in TwoNth",
     .warning = true,
     .target = &Operands::big,
     .after = Target::kValueKept},
    {.name = "ParseVln, not a number",
     .call = [](Operands& o) { ParseVln("12a", *o.full); },
     .message = "ParseVln not a number error",
     .warning = true,
     .target = &Operands::full},
    {.name = "ParseVln, a value above the capacity",
     .call = [](Operands& o) { ParseVln("100000000000000000000000000", *o.full); },
     .message = "ParseVln too big error",
     .warning = true,
     .target = &Operands::full},
    {.name = "ParseVln, more digits than any number has",
     .call = [](Operands& o) { ParseVln(kLongText, *o.full); },
     .message = "ParseVln too big error",
     .warning = true,
     .target = &Operands::full},
};

// ---- Handlers that take control back ----

struct Refused {
  std::string message;
};
[[noreturn]] void ThrowBack(std::string_view message) {
  throw Refused{std::string(message)};
}

std::jmp_buf jump_back;
std::string jumped_with;  // a global, which the jump does not skip
[[noreturn]] void JumpBack(std::string_view message) {
  jumped_with.assign(message);
  std::longjmp(jump_back, 1);
}

// Runs the call, which must be refused; returns the refusal's message. Nothing with a destructor
// lives in this frame between setjmp and the jump.
std::string RefuseByJump(void (*call)(Operands&), Operands& o) {
  jumped_with = "(no refusal)";
  if (setjmp(jump_back) == 0) call(o);
  return jumped_with;
}

std::string RefuseByThrow(void (*call)(Operands&), Operands& o) {
  try {
    call(o);
  } catch (const Refused& refused) {
    return refused.message;
  }
  return "(no refusal)";
}

// ---- What a refusal must leave ----

// A number's header and every word of its capacity.
std::vector<std::uint16_t> Image(const Vln& x) {
  std::vector<std::uint16_t> image = {static_cast<std::uint16_t>(x.Len),
                                      static_cast<std::uint16_t>(x.MaxLen),
                                      static_cast<std::uint16_t>(x.Sign)};
  image.insert(image.end(), x.Words, x.Words + std::max<int>(x.MaxLen, 0));
  return image;
}

// Work(1) to Work(5), RemWork, DivWork, ProdAcc, CarryAcc, without counting as a caller's taking
// the accumulators.
std::vector<Vln*> WorkNumbers() {
  return {&Work(1),   &Work(2),   &Work(3),      &Work(4),      &Work(5),
          &RemWork(), &DivWork(), &OwnProdAcc(), &OwnCarryAcc()};
}

// Where the next lease of limb scratch starts: the same after every operation. Each entry point
// lays an arena of its own on the unit's scratch, so none is left lent by a refusal.
const nat::Limb* ScratchStart() {
  const nat::ScratchLimbs lent = UnitScratch();
  nat::Arena arena(lent.limbs, lent.size);
  nat::Scratch scratch(arena);
  return scratch.Take(0);
}

// What the unit knows of the accumulators is true: ProdAcc's words are zero from prod_end up to
// MaxWords and CarryAcc's are all.
void ExpectAccumulatorRecordTrue() {
  const AccumulatorRecord* known = KnownAccumulators();
  ASSERT_NE(known, nullptr);
  if (known->max_words < 0) return;  // nothing known yet
  ASSERT_EQ(known->max_words, GetMaxWords());
  ASSERT_GE(known->prod_end, 0);
  ASSERT_LE(known->prod_end, GetMaxWords()) << "ProdAcc's record lies beyond its words";
  for (int k = known->prod_end; k < GetMaxWords(); ++k) ASSERT_EQ(OwnProdAcc().Words[k], 0) << k;
  for (int k = 0; k < GetMaxWords(); ++k) ASSERT_EQ(OwnCarryAcc().Words[k], 0) << k;
}

struct Pair {
  mpz_class p, q;
};

// Every operation, each checked against GMP: products on the short, stack and long paths and a
// square, MulInt, Power, long and short division, sums, shifts, output, text and a root. A unit
// of fewer than 8 words runs what fits it.
void ExpectEveryOperationWorks(platform::FakeServices& fake) {
  const int words = GetMaxWords();
  const auto cap = static_cast<std::int16_t>(words);
  const std::size_t taken = fake.taken.size();
  const nat::Limb* const scratch = ScratchStart();
  fake.output.clear();
  if (words < 8) {
    Number x = FromMpz(65535, cap), d = FromMpz(7, cap), r = MakeNumber({}, 1, cap);
    Divide(*d, *r, *x);
    EXPECT_EQ(ToMpz(*x), 65535 / 7);
    EXPECT_EQ(ToMpz(*r), 65535 % 7);
    Add(*d, *x);
    EXPECT_EQ(ToMpz(*x), 65535 / 7 + 7);
    WriteVln(0, *MakeNumber({}, 1, cap));
    EXPECT_EQ(fake.output, "VLN=   -000- ");
  } else {
    const mpz_class a = -((mpz_class(3) << (16 * words - 40)) + 12345);  // MaxWords - 2 words
    const mpz_class b = (mpz_class(7) << (8 * words - 20)) + 1;          // about half as long
    const mpz_class c = (mpz_class(1) << (4 * words)) - 3;

    for (const Pair& f : {Pair{b, mpz_class(1) << 40}, Pair{c, c}, Pair{b, -3}}) {
      Number x = FromMpz(f.p, cap), y = FromMpz(f.q, cap);
      Multiply(*y, *x);
      EXPECT_EQ(ToMpz(*x), mpz_class(f.p * f.q));
    }
    Number s = FromMpz(b, cap);
    Multiply(*s, *s);
    EXPECT_EQ(ToMpz(*s), mpz_class(b * b));
    ExpectAccumulatorRecordTrue();
    MulInt(-7, *s);
    EXPECT_EQ(ToMpz(*s), mpz_class(-7 * b * b));
    Number power = FromMpz(65521, cap);
    Power(static_cast<std::int16_t>(words / 2), *power);
    mpz_class wanted;
    mpz_ui_pow_ui(wanted.get_mpz_t(), 65521, static_cast<unsigned long>(words / 2));
    EXPECT_EQ(ToMpz(*power), wanted);

    for (const Pair& f : {Pair{a, b}, Pair{c, 97}, Pair{b, a}}) {
      Number x = FromMpz(f.p, cap), d = FromMpz(f.q, cap), r = MakeNumber({}, 1, cap);
      Divide(*d, *r, *x);
      const mpz_class quotient = abs(f.p) / abs(f.q), remainder = abs(f.p) % abs(f.q);
      const int sign = abs(f.p) < abs(f.q) ? 1 : sgn(f.p) * sgn(f.q);
      EXPECT_EQ(ToMpz(*x), mpz_class(sign * quotient));
      EXPECT_EQ(ToMpz(*r), mpz_class(sign * remainder));
    }

    Number x = FromMpz(c, cap), y = FromMpz(a, cap);
    Add(*y, *x);
    EXPECT_EQ(ToMpz(*x), mpz_class(c + a));
    Sub(*y, *x);
    EXPECT_EQ(ToMpz(*x), c);
    SubInt(-9, *x);
    EXPECT_EQ(ToMpz(*x), mpz_class(c + 9));
    ShlBits(17, *x);
    Shl1(*x);
    Shr1(*x);
    Shr1(*x);
    EXPECT_EQ(ToMpz(*x), mpz_class((c + 9) << 16));
    ShiftLeftWords(1, *x);
    EXPECT_EQ(ToMpz(*x), mpz_class((c + 9) << 32));
    TwoNth(100, *x);
    EXPECT_EQ(ToMpz(*x), mpz_class(mpz_class(1) << 100));
    SetInt64(-1234567890123, *x);
    EXPECT_EQ(ToMpz(*x), mpz_class("-1234567890123"));
    Copy(*y, *x);
    Clear(3, *y);
    EXPECT_EQ(ToMpz(*x), a);
    EXPECT_EQ(ToMpz(*y), 0);
    EXPECT_EQ(fake.output, "");

    WriteVln(0, *x);
    EXPECT_EQ(fake.output, WriteVlnText(0, mpz_class(abs(a))));
    char text[kMaxDecimalText + 1];
    FormatDecimal(*x, text, sizeof text);
    EXPECT_EQ(std::string(text), a.get_str());
    EXPECT_TRUE(ParseVln(text, *y));
    EXPECT_EQ(ToMpz(*y), a);

    fake.output.clear();
    Number root = FromMpz(b * b + 5, cap);
    Root(2, *root);
    EXPECT_EQ(ToMpz(*root), b);
    EXPECT_EQ(fake.output.find_first_not_of('.'), std::string::npos);
  }
  ExpectAccumulatorRecordTrue();
  EXPECT_EQ(ScratchStart(), scratch) << "limb scratch still lent";
  EXPECT_EQ(fake.taken.size(), taken) << "an operation took heap blocks";
  fake.output.clear();
}

class RefusalTest : public UnitFixture {
 protected:
  // The unit in the refusal's phase, sized to its working size, after every operation has run.
  void Prepare(const Refusal& refusal) {
    StartUnit(refusal.max_words);
    ExpectEveryOperationWorks(fake);
    if (refusal.phase == Phase::kStarted) {
      detail::RestartUnit();
      SetMaxWords(refusal.max_words);
    } else if (refusal.phase == Phase::kFreed) {
      FreeWork();
    }
    fake.output.clear();
  }

  // The refusal under a handler of the given kind, then everything checked.
  void Run(const Refusal& refusal, bool jump) {
    Prepare(refusal);
    Operands o;
    const std::vector<Vln*> numbers = o.All();
    std::vector<std::vector<std::uint16_t>> before;
    std::vector<mpz_class> values;
    for (Vln* n : numbers) {
      before.push_back(Image(*n));
      values.push_back(n->Len <= n->MaxLen ? ToMpz(*n) : 0);
    }
    const bool ready = refusal.phase == Phase::kReady;
    std::vector<std::vector<std::uint16_t>> work_before;
    if (ready)
      for (Vln* w : WorkNumbers()) work_before.push_back(Image(*w));
    const AccumulatorRecord record = *KnownAccumulators();
    const nat::Limb* const scratch = ScratchStart();
    const std::uint64_t warnings = WarningCount();

    SetFatalHandler(jump ? JumpBack : ThrowBack);
    SetWarningHandler(jump ? JumpBack : ThrowBack);
    const std::string message =
        jump ? RefuseByJump(refusal.call, o) : RefuseByThrow(refusal.call, o);
    SetFatalHandler(nullptr);
    SetWarningHandler(nullptr);

    EXPECT_EQ(message, refusal.message);
    // A fatal error's message is written all the same; a warning goes to the handler alone.
    EXPECT_EQ(fake.output, std::string(refusal.text_before) +
                               (refusal.warning ? "" : std::string(refusal.message) + "\n"));
    EXPECT_EQ(WarningCount() - warnings, refusal.warning ? 1u : 0u);
    EXPECT_EQ(ScratchStart(), scratch) << "limb scratch still lent";
    EXPECT_EQ(GetMaxWords(), refusal.max_words);

    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const Vln& n = *numbers[i];
      EXPECT_EQ(n.MaxLen, before[i][1]) << i;
      const bool target = refusal.target != nullptr && (o.*refusal.target).get() == &n;
      if (target && refusal.after == Target::kPartly) {
        EXPECT_TRUE(0 <= n.Len && n.Len <= n.MaxLen) << "target's Len " << n.Len;
      } else if (target && refusal.after == Target::kValueKept) {
        EXPECT_EQ(ToMpz(n), values[i]) << "target";
      } else if (target) {
        EXPECT_EQ(Image(n), before[i]) << "target changed";
      } else if (n.Len <= n.MaxLen) {
        EXPECT_EQ(ToMpz(n), values[i]) << "operand " << i << " changed";
      }
    }

    if (ready) {
      const std::vector<Vln*> work = WorkNumbers();
      for (std::size_t i = 0; i < work.size(); ++i) {
        const bool may_change = (i == 0 && (refusal.changes & kWork1)) ||
                                (i == 3 && (refusal.changes & kWork4)) ||
                                (i >= 7 && (refusal.changes & kAccumulators));
        EXPECT_EQ(work[i]->MaxLen, refusal.max_words);
        if (!may_change) {
          EXPECT_EQ(Image(*work[i]), work_before[i]) << "work number " << i;
        }
      }
      if (!(refusal.changes & kAccumulators)) {
        EXPECT_EQ(KnownAccumulators()->prod_end, record.prod_end);
        EXPECT_EQ(KnownAccumulators()->max_words, record.max_words);
      }
      ExpectAccumulatorRecordTrue();
      EXPECT_EQ(ToMpz(Billion()), 1000000000);
    } else {
      AllocWork();
    }
    // Twice, so that the second run starts from what the first left in the work numbers.
    ExpectEveryOperationWorks(fake);
    ExpectEveryOperationWorks(fake);
  }
};

TEST_F(RefusalTest, EachRefusalUnderAThrowingHandlerLeavesTheUnitWorking) {
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    Run(refusal, false);
  }
}

TEST_F(RefusalTest, EachRefusalUnderALongjmpHandlerLeavesTheUnitWorking) {
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    Run(refusal, true);
  }
}

// The case that wrote past ProdAcc's block: WriteVln of a number longer than the working size,
// refused under a handler that throws, between two products.
TEST_F(RefusalTest, WriteVlnOfANumberAboveMaxWordsRefusedBetweenTwoProducts) {
  StartUnit(40);
  SetFatalHandler(ThrowBack);
  Number big = MakeNumber(std::vector<std::uint16_t>(183, 0x9E37), 1, 200);
  const mpz_class a = (mpz_class(1) << 300) + 7, b = (mpz_class(1) << 200) + 3;
  Number x = FromMpz(a, 40), y = FromMpz(b, 40);
  Multiply(*y, *x);
  EXPECT_THROW(WriteVln(0, *big), Refused);
  EXPECT_EQ(fake.output, "copy too big error\n");
  ExpectAccumulatorRecordTrue();
  Copy(*FromMpz(a, 40), *x);
  Multiply(*y, *x);  // cleared ProdAcc up to the refused number's length, past its block
  EXPECT_EQ(ToMpz(*x), a * b);
  ExpectAccumulatorRecordTrue();
  SetFatalHandler(nullptr);
}

}  // namespace
}  // namespace vln::test
