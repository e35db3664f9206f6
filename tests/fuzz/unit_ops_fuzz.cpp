// Differential fuzzing of the unit against GMP. The input picks a working size, how Fatal ends
// (the program's exit, a fatal handler that throws, or one that returns), and four numbers of
// the program's own (capacities up to 1000, below, at or above the working size), then a
// sequence of operations on them with operands of its choosing. After every operation the
// numbers (value, sign, length and the stored words that the contract names), the console text
// and the way the operation ended (it returned, or ended through Fatal with its message) must be
// what the operation's contract says; after a Fatal every number must still be a valid record,
// and the steps after it check that the unit goes on working. As in a program, no work number
// is ever passed to the unit.
#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "platform/fake_services.hpp"
#include "support/expected.hpp"
#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace {

using vln::Vln;
using vln::fuzz::FuzzInput;
using vln::fuzz::Words64;
using vln::test::ExpectedSum;
using vln::test::WordLength;

// PickTwoOthers takes a byte modulo kNumbers - 2 and must find three different numbers for Divide,
// so this may not drop below 3.
constexpr int kNumbers = 4;
constexpr int kMaxSteps = 40;

// How Fatal ends in one input: the default exit (the fake services throw ExitRequest), a fatal
// handler that throws FatalThrown, or one that returns, after which the program exits as by
// default.
enum class FatalWay { kExit, kThrow, kReturn, kWays };

// Carries the message of Fatal from the throwing handler through the unit's frames to Call. It
// owns a copy of the text, since the handler is given just a view of it.
struct FatalThrown {
  std::string message;
};

// ---- Numbers as plain data -------------------------------------------------------------------

// A number as it stood: its header and every stored word.
struct State {
  std::int16_t len = 0;
  std::int16_t max_len = 0;
  std::int16_t sign = 1;
  std::vector<std::uint16_t> words;
};

// Copies MaxLen words, not Len, so that later checks can tell whether an operation touched words
// above the number's length.
State Save(const Vln& x) {
  return State{x.Len, x.MaxLen, x.Sign, std::vector<std::uint16_t>(x.Words, x.Words + x.MaxLen)};
}

// Leaves MaxLen alone and writes every saved word, so x must be the number s was saved from, or
// one with at least that capacity.
void Put(const State& s, Vln& x) {
  x.Len = s.len;
  x.Sign = s.sign;
  std::copy(s.words.begin(), s.words.end(), x.Words);
}

// Least significant word first, two bytes each, in the machine's byte order: the words 5, 1 give 5
// + 65536 = 65541. A count of zero or less gives 0.
mpz_class FromWords(const std::uint16_t* words, int count) {
  mpz_class value;
  if (count > 0) mpz_import(value.get_mpz_t(), static_cast<std::size_t>(count), -1, 2, 0, 0, words);
  return value;
}

// Zero words on top add nothing, so a number that is not normalized has the same magnitude as its
// normalized form; the length has to be checked apart.
mpz_class Magnitude(const State& s) {
  return FromWords(s.words.data(), s.len);
}
mpz_class Magnitude(const Vln& x) {
  return FromWords(x.Words, x.Len);
}

// GMP has no negative zero, so a zero record with Sign -1 has the plain value 0 here.
mpz_class Value(const State& s) {
  return s.sign < 0 ? mpz_class(-Magnitude(s)) : Magnitude(s);
}

// Whether ParseVln must take text: an optional sign, then one digit or more, nothing else.
bool IsDecimal(const std::string& text) {
  // Turns into 0 or 1, the place of the first digit. A lone "+" has size 1, which is not above 1,
  // and an empty text has size 0, so both are refused.
  const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-');
  return text.size() > start && std::all_of(text.begin() + static_cast<long>(start), text.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
}

mpz_class PowerOfTwo(unsigned long bits) {
  mpz_class value;
  mpz_setbit(value.get_mpz_t(), bits);
  return value;
}

// The inverse of FromWords for a magnitude: mpz_export ignores the sign and sets count to the
// words written. For 0 that count is 0, so zero comes out as no words at all.
std::vector<std::uint16_t> ToWords(const mpz_class& m) {
  std::vector<std::uint16_t> words(static_cast<std::size_t>(WordLength(m)));
  std::size_t count = 0;
  if (!words.empty()) mpz_export(words.data(), &count, -1, 2, 0, 0, m.get_mpz_t());
  words.resize(count);
  return words;
}

std::string Show(const State& s) {
  return "Len " + std::to_string(s.len) + " MaxLen " + std::to_string(s.max_len) + " Sign " +
         std::to_string(s.sign) + " magnitude 0x" + Magnitude(s).get_str(16);
}

// ---- What the contracts give -----------------------------------------------------------------

// An operand of Add or Sub as it was before the operation.
vln::test::SumOperand Operand(const State& s) {
  // The sign comes before the capacity here, the other way round than in State.
  return {Magnitude(s), s.len, s.sign, s.max_len};
}

// The smallest f with b·2^f >= a, for top words a and b.
int Alignment(std::uint64_t a, std::uint64_t b) {
  // For top words from 1 to 65535 no f below -15 can do: even 65535 is less than 1·2^16. The
  // largest needed is 16, for a = 65535 and b = 1. With a = 5 and b = 3 the loop passes -1 (3 <
  // 10) and 0 (3 < 5) and stops at 1 (6 >= 5). A b of 0 would find no f, so the caller leaves zero
  // words out.
  for (int f = -15;; ++f) {
    // For a negative f the power of two moves to a's side, which keeps the comparison in whole
    // numbers; 64 bits leave room for the shifted words.
    if (f >= 0 ? (b << f) >= a : b >= (a << -f)) return f;
  }
}

// mpz_root cuts off the fraction. It is given a magnitude here, so an even n is no problem, and n
// must be at least 1.
mpz_class RootFloor(const mpz_class& m, unsigned long n) {
  mpz_class root;
  mpz_root(root.get_mpz_t(), m.get_mpz_t(), n);
  return root;
}

// ---- The harness -----------------------------------------------------------------------------

enum Op {
  // The order is part of the input format: Step takes a byte modulo kOps, so 30 means 30 % 27 = 3,
  // kClear. Adding, removing or moving an operation changes what stored inputs do.
  kLoad,
  kSetInt,
  kCopy,
  kClear,
  kNormalize,
  kBitLength,
  kAbsGE,
  kMaxOf,
  kShiftLeftWords,
  kShlBits,
  kShl1,
  kShr1,
  kTwoNth,
  kAdd,
  kSub,
  kSubInt,
  kComplement,
  kMultiply,
  kMulInt,
  kPower,
  kAlignShift,
  kDivide,
  kWriteVln,
  kRoot,
  kCompare,
  kSet64,
  kText,
  // The count of the operations, used as the modulus in Step, so it has to stay last.
  kOps
};

// One input's run of the unit. The constructor sets the unit up and makes the numbers, each Step
// saves them, works out the expected outcome from the saved state and compares, and the destructor
// tears the unit down. The unit is reached through free functions, so its working size and fatal
// handler are shared by the process, and one Harness must be gone before the next is made.
class Harness {
 public:
  explicit Harness(FuzzInput& in) : in_(in) {
    static const std::int16_t kSizes[] = {1,  2,  3,  4,  5,  6,   8,   10,  12,  16,  20,
                                          24, 32, 40, 45, 64, 100, 180, 250, 500, 999, 1000};
    // Comes before any other call to the unit: one process runs many inputs, and a finding can be
    // reproduced from its input alone if each starts the same way.
    vln::detail::RestartUnit();
    const std::uint8_t size = in_.Byte();
    max_words_ = kSizes[size % std::size(kSizes)];
    // One byte holds both choices: the remainder by the 22 sizes picks the size, the quotient the
    // way. Byte 30 gives 30 % 22 = 8, so 12 words, and 30 / 22 = 1, so kThrow.
    fatal_way_ =
        static_cast<FatalWay>(size / std::size(kSizes) % static_cast<int>(FatalWay::kWays));
    if (fatal_way_ == FatalWay::kThrow) {
      vln::SetFatalHandler([](std::string_view m) { throw FatalThrown{std::string(m)}; });
    } else if (fatal_way_ == FatalWay::kReturn) {
      vln::SetFatalHandler([](std::string_view) {});
    }
    // The working size has to be set before AllocWork, which makes the work numbers of that size.
    vln::SetMaxWords(max_words_);
    vln::AllocWork();
    if (vln::GetMaxWords() != max_words_) Finding("GetMaxWords after SetMaxWords");
    // Words above Len hold this pattern, so an operation that reads past Len, or leaves a word it
    // has to zero, gives itself away. An input word of 0 makes it 0xA5A5.
    const std::uint16_t poison = static_cast<std::uint16_t>(0xA5A5 ^ in_.Word());
    for (Vln*& x : x_) {
      // With a working size of 100, pick 50 gives a capacity of 100, 99 gives 100 - 3 = 97, 200
      // gives 1 + 0 = 1 and 230 gives kSizes[10] = 20. Pick 255 gives 500 unless kMaxCapacity is
      // lower.
      const std::uint8_t pick = in_.Byte();
      // Now and then a capacity above the working size, which the work numbers then bound.
      const int capacity = pick < 96    ? max_words_
                           : pick < 160 ? std::max(1, max_words_ - pick % 4)
                           : pick < 224 ? 1 + pick % max_words_
                           : pick < 255 ? kSizes[pick % std::size(kSizes)]
                                        : std::min(vln::kMaxCapacity, 5 * max_words_);
      // Taken straight from the fake services, as a program takes its own numbers, so these blocks
      // are counted in fake_.live beside those of the unit.
      x = static_cast<Vln*>(fake_.Take(vln::BlockBytes(capacity)));
      std::fill_n(x->Words, capacity, poison);
      vln::Init(0, static_cast<std::int16_t>(capacity), 1, nullptr, *x);
    }
    fake_.output.clear();
  }

  // The unit gives back exactly the blocks it took; the program's numbers stay.
  ~Harness() {
    // The handler must not outlive this input: for kExit the constructor installs none and relies
    // on the default being in place.
    vln::SetFatalHandler(nullptr);
    vln::FreeWork();
    // Checked while the numbers still exist, because Finding prints them; that is also why exactly
    // kNumbers blocks must be live here.
    if (fake_.give_mismatches != 0 || fake_.live.size() != kNumbers) {
      Finding("FreeWork gave back other blocks than the unit took");
    }
    // The byte count matches the one taken because MaxLen stays as Init set it.
    for (Vln* x : x_) fake_.Give(x, vln::BlockBytes(x->MaxLen));
  }

  // VLN_FUZZ_TRACE set in the environment lists the steps of every input on stderr.
  void Run() {
    for (int step = 0; step < kMaxSteps && !in_.Done(); ++step) Step();
    // Read once for the whole process. The steps are listed after the last one, so an input that
    // ends in a finding shows them through Finding instead.
    static const bool trace = std::getenv("VLN_FUZZ_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "working size %d:\n%s", max_words_, trace_.c_str());
  }

 private:
  enum class End { kReturned, kFatal };

  // ---- Choices from the input ----

  int Pick() { return in_.Byte() % kNumbers; }
  // Two more numbers, different from a and from each other.
  void PickTwoOthers(int a, int& b, int& c) {
    // The offset from a is 1 to 3, so b differs from a. Then c starts one or two places after b
    // and steps on when it meets a. With a = 2 and both bytes 1, b is (2 + 1 + 1) % 4 = 0, c is
    // first 2, which is a, and ends as 3.
    b = (a + 1 + in_.Byte() % (kNumbers - 1)) % kNumbers;
    c = (b + 1 + in_.Byte() % (kNumbers - 2)) % kNumbers;
    if (c == a) c = (c + 1) % kNumbers;
    if (c == b) c = (c + 1) % kNumbers;
    if (c == a) c = (c + 1) % kNumbers;
  }

  std::int16_t SmallInt() {
    // Ends of the 16-bit range, signs and byte borders. The magnitude of -32768 has no int16_t
    // form, so callers take std::abs in int and store 32768 as an unsigned word.
    static const std::int16_t kEdges[] = {-32768, -32767, -256, -1, 0, 1, 2, 255, 256, 32767};
    switch (in_.Byte() % 4) {
      case 0:
        return static_cast<std::int16_t>(in_.Range(-10, 10));
      case 1:
        return kEdges[in_.Byte() % std::size(kEdges)];
      default:
        return static_cast<std::int16_t>(in_.Word());
    }
  }

  // A bit count: mostly within the capacity, now and then any 16-bit value.
  std::uint16_t BitCount(int capacity) {
    switch (in_.Byte() % 8) {
      case 0:
        return in_.Word();
      case 1:
        // Covers the counts around one word, 15, 16 and 17, where a shift turns from bits to whole
        // words.
        return static_cast<std::uint16_t>(in_.Range(0, 17));
      default:
        // Reaches one word and one bit past the capacity, so that refusals come up too: for 2
        // words, which hold 32 bits, the range is 0 to 49.
        return static_cast<std::uint16_t>(in_.Range(0, 16 * capacity + 17));
    }
  }

  // The result lies from 0 to the capacity, so it can be used as a Len without a further check.
  // Short and full lengths get extra weight, since most limits depend on them; for a capacity of
  // 1, capacity - 1 is the empty number.
  int Length(int capacity) {
    switch (in_.Byte() % 8) {
      case 0:
      case 1:
      case 2:
        return in_.Range(0, std::min(capacity, 4));
      case 3:
        return capacity;
      case 4:
        return capacity - 1;
      case 5:
        return capacity / 2;
      default:
        return in_.Range(0, capacity);
    }
  }

  // n words in one of several shapes that make carries, borrows and edge words likely.
  std::vector<std::uint16_t> Words(int n) {
    const unsigned shape = in_.Byte() % 8;
    // One seed yields all the words, so a number of 1000 words costs the input no more bytes than
    // a short one.
    Words64 random(in_.Seed());
    std::vector<std::uint16_t> words(static_cast<std::size_t>(n));
    for (auto& w : words) {
      const std::uint64_t r = random.Next();
      switch (shape) {
        case 0:
          w = 0xFFFF;
          break;
        case 1:
          // The low bits of r decide whether the word is zero, bits 16 to 31 give its value, so
          // the choice does not show in the word.
          w = r % 8 == 0 ? static_cast<std::uint16_t>(r >> 16) : 0;
          break;
        case 2:
          w = r % 2 ? 0xFFFF : static_cast<std::uint16_t>(r >> 16);
          break;
        case 3:
          w = r % 3 == 0 ? 0 : 0xFFFF;
          break;
        default:
          w = static_cast<std::uint16_t>(r >> 16);
      }
    }
    // Shapes 6 and 7 get a top word of 1 to 4, nonzero but with many free bits above it, so small
    // shifts stay inside the word and division has to align its operands.
    if (n > 0 && shape >= 6) words.back() = static_cast<std::uint16_t>(1 + in_.Byte() % 4);
    // A top word with just its highest bit set: one shift to the left carries out of the word.
    if (n > 0 && shape == 5) words.back() = 0x8000;
    return words;
  }

  std::vector<std::uint16_t> Special(int capacity) {
    // The texts are made with divisions by a billion. Values next to it and its square plus 5,
    // 1000000000000000005, have groups of nine digits that are zero or need leading zeros.
    const mpz_class billion = 1000000000;
    const mpz_class all_ones = PowerOfTwo(16ul * static_cast<unsigned long>(capacity)) - 1;
    const mpz_class values[] = {0,
                                1,
                                65535,
                                65536,
                                billion,
                                billion - 1,
                                billion + 5,
                                PowerOfTwo(32) - 1,
                                all_ones,
                                all_ones / 2 + 1,
                                billion * billion + 5,
                                PowerOfTwo(16ul * static_cast<unsigned long>(capacity) - 1)};
    const mpz_class& value = values[in_.Byte() % std::size(values)];
    std::vector<std::uint16_t> words = ToWords(value);
    // A value too long for the number is replaced by the largest that fits, so the caller can
    // store the result without a length check. For one word, a billion becomes 65535.
    if (static_cast<int>(words.size()) > capacity) words = ToWords(all_ones);
    // Zero has two forms, Len 0 and one zero word, and the operations treat them differently; the
    // input chooses between them.
    if (words.empty() && in_.Byte() % 2) words.push_back(0);  // the zero of one word
    return words;
  }

  // ---- Checks ----

  [[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "FINDING: %s\nworking size %d; steps:\n%s", what.c_str(), max_words_,
                 trace_.c_str());
    for (int i = 0; i < kNumbers; ++i) {
      // Empty until the first step has saved the numbers.
      if (!before_.empty()) {
        std::fprintf(stderr, "#%d before: %s\n", i,
                     Show(before_[static_cast<std::size_t>(i)]).c_str());
      }
      std::fprintf(stderr, "#%d after:  %s\n", i, Show(Save(*x_[i])).c_str());
    }
    std::fprintf(stderr, "console: \"%s\"\n", fake_.output.substr(0, 2000).c_str());
    // An abort is what makes libFuzzer keep the input as a finding.
    std::abort();
  }

  void Expect(bool ok, const std::string& what) {
    if (!ok) Finding(what);
  }

  // Runs an operation, which must take no heap block, and tells how it ended.
  End Call(const std::function<void()>& operation) {
    fake_.output.clear();
    const std::size_t taken = fake_.taken.size();
    const std::size_t given = fake_.given.size();
    auto no_heap = [&] {
      Expect(fake_.taken.size() == taken && fake_.given.size() == given,
             "the operation took or gave back heap blocks");
    };
    try {
      operation();
      no_heap();
      return End::kReturned;
    } catch (const platform::ExitRequest& request) {
      no_heap();
      Expect(fatal_way_ != FatalWay::kThrow, "the program ended past the throwing fatal handler");
      Expect(request.code == platform::kExitFailure,
             "the program ended with code " + std::to_string(request.code));
      return End::kFatal;
    } catch (const FatalThrown& thrown) {
      no_heap();
      Expect(fatal_way_ == FatalWay::kThrow, "a fatal handler threw that is not installed");
      thrown_ = thrown.message;
      // Done for the throwing handler alone, since it hands the numbers back to a program that
      // goes on, while after an exit no program is left to use them.
      ExpectValidRecords();
      return End::kFatal;
    }
  }

  // After a fatal error handed back to the caller every number is a record the unit can go on
  // with: its capacity as made, Len from 0 to it, Sign +1 or -1.
  void ExpectValidRecords() {
    // Asks nothing of the value: an operation cut short may leave a half-made number, and Perform
    // puts the old ones back afterwards.
    for (int i = 0; i < kNumbers; ++i) {
      const Vln& x = *x_[i];
      const State& was = before_[static_cast<std::size_t>(i)];
      Expect(x.MaxLen == was.max_len && x.Len >= 0 && x.Len <= x.MaxLen &&
                 (x.Sign == 1 || x.Sign == -1),
             N(i) + " is no valid record after the fatal error: " + Show(Save(x)));
    }
  }

  // The way the operation ended and its console text; a fatal message ends that text.
  void ExpectEnd(End end, const std::string& fatal, const std::string& output = "") {
    // An empty fatal means that the operation must return. Otherwise output is what it wrote
    // before it failed: output "VLN= " and fatal "copy too big error" want the console text "VLN=
    // copy too big error" with a line end, whichever way Fatal ends.
    if (fatal.empty()) {
      Expect(end == End::kReturned, "ended through Fatal, which it must not");
      Expect(fake_.output == output, "console \"" + fake_.output + "\", wanted \"" + output + "\"");
    } else {
      Expect(end == End::kFatal, "returned, but must end with \"" + fatal + "\"");
      if (fatal_way_ == FatalWay::kThrow) {
        Expect(thrown_ == fatal, "the handler was given \"" + thrown_ + "\"");
      }
      const std::string wanted = output + fatal + "\n";
      Expect(fake_.output == wanted, "console \"" + fake_.output + "\", wanted \"" + wanted + "\"");
    }
  }

  void ExpectNumber(int i, const mpz_class& magnitude, int sign, int len) {
    const Vln& x = *x_[i];
    const std::string name = N(i);
    // Len is compared before the magnitude is read, since Magnitude takes Len words and a wrong
    // length could lead it past the block.
    Expect(x.Len == len,
           name + " Len " + std::to_string(x.Len) + ", wanted " + std::to_string(len));
    Expect(x.Sign == sign,
           name + " Sign " + std::to_string(x.Sign) + ", wanted " + std::to_string(sign));
    Expect(Magnitude(x) == magnitude, name + " magnitude 0x" + Magnitude(x).get_str(16) +
                                          ", wanted 0x" + magnitude.get_str(16));
  }

  void ExpectUnchanged(int i) {
    // Stricter than ExpectNumber: the words above Len are compared as well, and a changed MaxLen
    // would show as word lists of different sizes.
    const State now = Save(*x_[i]);
    const State& was = before_[static_cast<std::size_t>(i)];
    Expect(now.len == was.len && now.sign == was.sign && now.words == was.words,
           N(i) + " changed, which it must not");
  }

  // Words [from, to) of number i hold what they held before.
  void ExpectWordsKept(int i, int from, int to) {
    // The range is half open. A negative from counts as 0, which kClear needs for its negative
    // counts; to may not pass the saved capacity.
    const auto& was = before_[static_cast<std::size_t>(i)].words;
    for (int k = std::max(from, 0); k < to; ++k) {
      Expect(x_[i]->Words[k] == was[static_cast<std::size_t>(k)],
             N(i) + " word " + std::to_string(k) + " changed");
    }
  }

  void ExpectWordsZero(int i, int from, int to) {
    // Unlike ExpectWordsKept this also cuts the upper end at the capacity, so the caller may pass
    // a bound beyond it.
    for (int k = std::max(from, 0); k < std::min<int>(to, x_[i]->MaxLen); ++k) {
      Expect(x_[i]->Words[k] == 0, N(i) + " word " + std::to_string(k) + " not zeroed");
    }
  }

  // Runs one operation: records it, runs it, and checks how it ended. True when it returned and
  // its results are to be checked; after a Fatal the numbers are put back as they were.
  bool Perform(const std::string& text, const std::function<void()>& operation,
               const std::string& fatal, const std::string& output = "",
               const std::function<void()>& after_fatal = nullptr) {
    // Written down before the run, so that a finding lists the failing operation last.
    trace_ += "  " + text + "\n";
    const End end = Call(operation);
    ExpectEnd(end, fatal, output);
    if (end == End::kFatal) {
      // Has to run before RestoreAll, after which each number would look unchanged whatever the
      // operation did.
      if (after_fatal) after_fatal();
      // Puts the numbers back to a known state, so the next steps can be predicted after an
      // operation that stopped midway.
      RestoreAll();
      // Tells the step to return without checking results. A refusal by a console warning is not a
      // Fatal and gives true, so the step itself checks what x holds then.
      return false;
    }
    return true;
  }

  void RestoreAll() {
    for (int i = 0; i < kNumbers; ++i) Put(before_[static_cast<std::size_t>(i)], *x_[i]);
  }

  static std::string N(int i) {
    char name[16];  // not "#" + std::to_string(i): g++ 12 -O3 warns falsely on that
    std::snprintf(name, sizeof name, "#%d", i);
    return name;
  }

  // ---- One step ----

  void Step() {
    const Op op = static_cast<Op>(in_.Byte() % kOps);
    // All four numbers are saved, not just the operands, so that Finding can print them and
    // RestoreAll can put each back.
    before_.clear();
    for (Vln* x : x_) before_.push_back(Save(*x));
    const int i = Pick();
    Vln& x = *x_[i];
    // Expected results are worked out from this saved state, since x is overwritten by the
    // operation. The reference holds for the whole step because before_ is refilled at the start
    // of the next one.
    const State& bx = before_[static_cast<std::size_t>(i)];
    const int cap = bx.max_len;

    switch (op) {
      case kLoad: {
        std::vector<std::uint16_t> words;
        const unsigned kind = in_.Byte() % 4;
        if (kind == 0) {
          const int n = in_.Range(0, std::min(cap, 6));
          // Up to six words come directly from the input, so the fuzzer can steer each bit of a
          // small number.
          for (int k = 0; k < n; ++k) words.push_back(in_.Word());
        } else if (kind == 1) {
          words = Special(cap);
        } else {
          words = Words(Length(cap));
          if (kind == 3 && !words.empty()) {  // zero words on top: not normalized
            // Zeroes from one word to all of them: 7, 9, 4 with two zeros becomes 7, 0, 0 and
            // keeps Len 3. With all words zero it is a zero with Len above 0.
            const int zeros = in_.Range(1, static_cast<int>(words.size()));
            std::fill(words.end() - zeros, words.end(), 0);
          }
        }
        // The sign is chosen whatever the value, so a zero with Sign -1 is among the numbers later
        // steps work on.
        const std::int16_t sign = in_.Byte() % 2 ? -1 : 1;
        const auto n = static_cast<std::int16_t>(words.size());
        if (!Perform(
                "SetWords(" + std::to_string(n) + ", " + std::to_string(sign) + ", " + N(i) + ")",
                [&] { vln::SetWords(n, sign, words.data(), x); }, ""))
          return;
        Expect(x.Len == n && x.Sign == sign && std::equal(words.begin(), words.end(), x.Words),
               "SetWords stored another number");
        // SetWords may not clear the words above the new length.
        ExpectWordsKept(i, n, cap);
        return;
      }
      case kSetInt: {
        const std::int16_t n = SmallInt();
        if (!Perform(
                "SetInt(" + std::to_string(n) + ", " + N(i) + ")", [&] { vln::SetInt(n, x); }, ""))
          return;
        // Len is 1 for n = 0 too: SetInt makes the zero of one word.
        ExpectNumber(i, mpz_class(std::abs(n)), n < 0 ? -1 : 1, 1);
        return;
      }
      case kCopy: {
        const int j = Pick();
        const State& by = before_[static_cast<std::size_t>(j)];
        // What counts is the source's Len, zero words on top included, and not its capacity: a
        // large record with a short number fits a small one.
        const std::string fatal = by.len > cap ? "copy too big error" : "";
        if (!Perform(
                "Copy(" + N(j) + ", " + N(i) + ")", [&] { vln::Copy(*x_[j], x); }, fatal, "",
                [&] { ExpectUnchanged(i); }))
          return;
        ExpectNumber(i, Magnitude(by), by.sign, by.len);
        ExpectWordsKept(i, by.len, cap);
        return;
      }
      case kClear: {
        // A negative count zeroes no word but still makes the number 0 with Sign +1. One past the
        // capacity is the Fatal case, which must leave x as it was.
        const int n = in_.Range(-3, cap + 1);
        if (!Perform(
                "Clear(" + std::to_string(n) + ", " + N(i) + ")",
                [&] { vln::Clear(static_cast<std::int16_t>(n), x); },
                n > cap ? "Clear too big error" : "", "", [&] { ExpectUnchanged(i); }))
          return;
        ExpectNumber(i, 0, 1, 0);
        ExpectWordsZero(i, 0, n);
        ExpectWordsKept(i, n, cap);
        return;
      }
      case kNormalize: {
        if (!Perform(
                "Normalize(" + N(i) + ")", [&] { vln::Normalize(x); }, ""))
          return;
        // Only Len goes down, from 3 to 1 for 7, 0, 0. The sign and the stored words stay.
        ExpectNumber(i, Magnitude(bx), bx.sign, WordLength(Magnitude(bx)));
        ExpectWordsKept(i, 0, cap);
        return;
      }
      case kBitLength: {
        int bits = -1;
        if (!Perform(
                "BitLength(" + N(i) + ")", [&] { bits = vln::BitLength(x); }, ""))
          return;
        const mpz_class m = Magnitude(bx);
        // mpz_sizeinbase gives 1 for 0, while the unit's answer is 0.
        const int wanted = m == 0 ? 0 : static_cast<int>(mpz_sizeinbase(m.get_mpz_t(), 2));
        Expect(bits == wanted,
               "BitLength " + std::to_string(bits) + ", wanted " + std::to_string(wanted));
        // BitLength also normalizes its operand, so Len is expected as the length of the value and
        // not as it was.
        ExpectNumber(i, m, bx.sign, WordLength(m));
        ExpectWordsKept(i, 0, cap);
        return;
      }
      case kAbsGE: {
        const int j = Pick();
        bool ge = false;
        if (!Perform(
                "AbsGE(" + N(i) + ", " + N(j) + ")", [&] { ge = vln::AbsGE(x, *x_[j]); }, ""))
          return;
        const mpz_class a = Magnitude(bx);
        const mpz_class b = Magnitude(before_[static_cast<std::size_t>(j)]);
        Expect(ge == (a >= b), "AbsGE gave " + std::to_string(ge));
        // Comparing normalizes both operands, which is why neither can be checked with
        // ExpectUnchanged. Signs play no part, and j may be i.
        for (int k : {i, j}) {
          const State& s = before_[static_cast<std::size_t>(k)];
          ExpectNumber(k, Magnitude(s), s.sign, WordLength(Magnitude(s)));
          ExpectWordsKept(k, 0, s.max_len);
        }
        return;
      }
      case kMaxOf: {
        const std::uint16_t a = in_.Word();
        const std::uint16_t b = in_.Word();
        trace_ += "  MaxOf(" + std::to_string(a) + ", " + std::to_string(b) + ")\n";
        Expect(vln::MaxOf(a, b) == std::max(a, b), "MaxOf");
        return;
      }
      case kShiftLeftWords: {
        const int count = in_.Range(0, cap + 1);
        // Goes by Len and not by the value, so zero words on top can cause a refusal. A refusal is
        // a warning and a return, not a Fatal.
        const bool refused = bx.len + count > cap;
        if (!Perform(
                "ShiftLeftWords(" + std::to_string(count) + ", " + N(i) + ")",
                [&] { vln::ShiftLeftWords(static_cast<std::int16_t>(count), x); }, "",
                refused ? "Shift Left too far, beyond max word size.\n" : ""))
          return;
        if (refused) return ExpectUnchanged(i);
        // Len grows by the count even for an empty number: Len 0 shifted by 3 words is a zero of
        // Len 3.
        ExpectNumber(i, Magnitude(bx) << (16 * count), bx.sign, bx.len + count);
        return;
      }
      case kShlBits: {
        const std::uint16_t count = BitCount(cap);
        const std::string text = "ShlBits(" + std::to_string(count) + ", " + N(i) + ")";
        // Nothing happens here, not even a warning: an empty number may be shifted by 65535 bits
        // at any capacity.
        if (bx.len == 0 || count == 0) {
          if (Perform(
                  text, [&] { vln::ShlBits(count, x); }, ""))
            ExpectUnchanged(i);
          return;
        }
        const int bits = count % 16;
        const int words = count / 16;
        const unsigned top = bx.words[static_cast<std::size_t>(bx.len - 1)];
        // The bits pushed out of the top word. They need one more word, so at full length they
        // make the shift fatal.
        const unsigned out = bits == 0 ? 0 : top >> (16 - bits);
        const mpz_class shifted = Magnitude(bx) << bits;
        const int len = WordLength(shifted);
        const bool lost = bx.len == cap && out != 0;  // fatal before the word shift
        // The bits are shifted before the words, so a refused word shift leaves the first half
        // done. With capacity 3, words 1, 1 and a count of 35, the 3 bits give 8, 8; two more
        // words would make 4, so the warning comes and x stays 8, 8.
        const bool refused = !lost && words > 0 && len + words > cap;
        if (!Perform(
                text, [&] { vln::ShlBits(count, x); }, lost ? "shl too big error" : "",
                refused ? "Shift Left too far, beyond max word size.\n" : ""))
          return;
        if (refused) return ExpectNumber(i, shifted, bx.sign, len);
        ExpectNumber(i, shifted << (16 * words), bx.sign, len + words);
        return;
      }
      case kShl1: {
        const bool carry = bx.len > 0 && bx.words[static_cast<std::size_t>(bx.len - 1)] >= 0x8000;
        if (!Perform(
                "Shl1(" + N(i) + ")", [&] { vln::Shl1(x); },
                carry && bx.len == cap ? "shl too big error" : ""))
          return;
        // Not normalized: Len grows by the carry alone, so the single word 0x8000 becomes 0, 1
        // with Len 2.
        ExpectNumber(i, Magnitude(bx) * 2, bx.sign, bx.len + carry);
        return;
      }
      case kShr1: {
        if (!Perform(
                "Shr1(" + N(i) + ")", [&] { vln::Shr1(x); }, ""))
          return;
        // Len stays even when the top word becomes 0: the single word 1 turns into a zero of Len
        // 1.
        ExpectNumber(i, Magnitude(bx) / 2, bx.sign, bx.len);
        return;
      }
      case kTwoNth: {
        const std::uint16_t n = BitCount(cap);
        // The bit n lies in word n / 16, so n = 15 needs one word and n = 16 two.
        const bool refused = n / 16 + 1 > cap;
        if (!Perform(
                "TwoNth(" + std::to_string(n) + ", " + N(i) + ")", [&] { vln::TwoNth(n, x); }, "",
                refused ? "Two Big in TwoNth\n" : ""))
          return;
        if (refused) return ExpectUnchanged(i);
        ExpectNumber(i, PowerOfTwo(n), 1, n / 16 + 1);
        return;
      }
      case kAdd:
      case kSub: {
        const int j = Pick();
        const State& by = before_[static_cast<std::size_t>(j)];
        // Subtraction is expected as addition with the sign of y turned; the sign goes in as an
        // argument of its own, since the record of y keeps its own.
        const vln::test::SumResult r =
            ExpectedSum(Operand(bx), Operand(by), op == kSub ? -by.sign : by.sign);
        const std::string name = op == kSub ? "Sub(" : "Add(";
        if (!Perform(
                name + N(j) + ", " + N(i) + ")",
                [&] { op == kSub ? vln::Sub(*x_[j], x) : vln::Add(*x_[j], x); }, r.fatal))
          return;
        ExpectNumber(i, r.magnitude, r.sign, r.len);
        // The operand is changed as well: its length may come out different and words above it be
        // zeroed. When both are the same number, the result in x is all there is to check.
        if (j != i) {
          ExpectNumber(j, Magnitude(by), by.sign, r.y_len);
          ExpectWordsZero(j, r.y_len, r.zeroed_to);
        }
        return;
      }
      case kSubInt: {
        const std::int16_t n = SmallInt();
        // The integer is modelled as a one-word number with the capacity of a work number, so the
        // rules of Add and Sub give the outcome.
        State y;
        y.len = 1;
        y.max_len = max_words_;
        y.sign = n < 0 ? -1 : 1;
        y.words = {static_cast<std::uint16_t>(std::abs(n))};
        const vln::test::SumResult r = ExpectedSum(Operand(bx), Operand(y), -y.sign);
        if (!Perform(
                "SubInt(" + std::to_string(n) + ", " + N(i) + ")", [&] { vln::SubInt(n, x); },
                r.fatal))
          return;
        ExpectNumber(i, r.magnitude, r.sign, r.len);
        return;
      }
      case kComplement: {
        const int count = in_.Range(-2, cap);
        if (!Perform(
                "Complement(" + std::to_string(count) + ", " + N(i) + ")",
                [&] { vln::Complement(static_cast<std::int16_t>(count), x); }, ""))
          return;
        if (count <= 0) return ExpectUnchanged(i);
        const mpz_class modulus = PowerOfTwo(16ul * static_cast<unsigned long>(count));
        // The count may go past Len, so the words stored above the number, the poison pattern
        // included, take part.
        const mpz_class low = FromWords(bx.words.data(), count);
        // The second remainder is for low = 0, where modulus - low would be one word too long.
        // With one word, 5 gives 65531 and 0 gives 0.
        const mpz_class wanted = (modulus - low) % modulus;
        Expect(FromWords(x.Words, count) == wanted, "Complement words 0x" +
                                                        FromWords(x.Words, count).get_str(16) +
                                                        ", wanted 0x" + wanted.get_str(16));
        Expect(x.Len == bx.len && x.Sign == bx.sign, "Complement changed Len or Sign");
        ExpectWordsKept(i, count, cap);
        return;
      }
      case kMultiply:
      case kMulInt: {
        State y;
        int j = -1;
        std::string text;
        std::function<void()> operation;
        if (op == kMultiply) {
          j = Pick();
          y = before_[static_cast<std::size_t>(j)];
          text = "Multiply(" + N(j) + ", " + N(i) + ")";
          operation = [&] { vln::Multiply(*x_[j], x); };
        } else {
          const std::int16_t n = SmallInt();
          y.len = 1;
          y.sign = n < 0 ? -1 : 1;
          y.words = {static_cast<std::uint16_t>(std::abs(n))};
          text = "MulInt(" + std::to_string(n) + ", " + N(i) + ")";
          // n is captured by value, because the call comes after the block that holds it has
          // ended; j and x live on and can be taken by reference.
          operation = [&x, n] { vln::MulInt(n, x); };
        }
        // The product must fit x and the accumulators, whose capacity is the working size.
        const bool refused = bx.len + y.len > std::min(cap, max_words_);
        if (!Perform(text, operation, "", refused ? "multiply result - too big error\n" : ""))
          return;
        if (j >= 0 && j != i) ExpectUnchanged(j);
        if (refused) return ExpectUnchanged(i);
        const mpz_class product = Magnitude(bx) * Magnitude(y);
        // The sign is the product of the signs also when the result is 0, so a zero may carry Sign
        // -1.
        ExpectNumber(i, product, bx.sign * y.sign, WordLength(product));
        return;
      }
      case kPower: {
        int n;
        switch (in_.Byte() % 8) {
          case 0:
            n = in_.Range(13, 300);
            break;
          case 1:
            n = static_cast<std::int16_t>(in_.Word() | 0x8000);  // negative
            break;
          case 2:
            // Rare on purpose of cost: such a power can write more than 32000 warnings.
            n = in_.Byte() == 0 ? 32767 : in_.Range(-2, 12);
            break;
          default:
            n = in_.Range(-2, 12);
        }
        // Each multiplication by the base either fits by the lengths (x's capacity and the
        // working size) or is refused; once one is refused, x stays and so is every later one.
        const mpz_class base = Magnitude(bx);
        mpz_class power = base;
        int len = bx.len;
        int sign = bx.sign;
        int refusals = 0;
        // This Fatal is expected whatever n is, even for n <= 1, where x would otherwise just
        // stay.
        const bool too_long = bx.len > max_words_;  // for the copy of the base into Work(1)
        for (int k = 1; k < n; ++k) {
          // With base 65535, room for 3 words and n = 6, the passes k = 1 and 2 give lengths 2 and
          // 3. At k = 3 the sum 3 + 1 is too long, so the remaining 6 - 3 = 3 multiplications each
          // write the warning and x holds the cube.
          if (len + bx.len > std::min(cap, max_words_)) {
            refusals = n - k;
            break;
          }
          power *= base;
          len = WordLength(power);
          sign *= bx.sign;
        }
        std::string warnings;
        for (int k = 0; k < refusals; ++k) warnings += "multiply result - too big error\n";
        if (!Perform(
                "Power(" + std::to_string(n) + ", " + N(i) + ")",
                [&] { vln::Power(static_cast<std::int16_t>(n), x); },
                too_long ? "copy too big error" : "", too_long ? "" : warnings))
          return;
        // A degree of 0 or below gives x itself, not 1 or a fraction.
        if (n <= 1) return ExpectUnchanged(i);
        ExpectNumber(i, power, sign, len);
        return;
      }
      case kAlignShift: {
        const int j = Pick();
        const State& b = before_[static_cast<std::size_t>(j)];
        if (bx.len <= 0 || b.len <= 0 || bx.words[static_cast<std::size_t>(bx.len - 1)] == 0 ||
            b.words[static_cast<std::size_t>(b.len - 1)] == 0) {
          return;  // outside its contract: both top words must be nonzero
        }
        // Lies outside -15 to 16, the values Alignment can give, so a result that was not set
        // cannot pass.
        int f = 99;
        if (!Perform(
                "AlignShift(" + N(i) + ", " + N(j) + ")", [&] { f = vln::AlignShift(x, *x_[j]); },
                ""))
          return;
        const int wanted = Alignment(bx.words[static_cast<std::size_t>(bx.len - 1)],
                                     b.words[static_cast<std::size_t>(b.len - 1)]);
        Expect(f == wanted,
               "AlignShift " + std::to_string(f) + ", wanted " + std::to_string(wanted));
        ExpectUnchanged(i);
        ExpectUnchanged(j);
        return;
      }
      case kDivide: {
        const int q = i;  // the dividend, which receives the quotient
        int d;
        int r;
        PickTwoOthers(q, d, r);
        const State& bd = before_[static_cast<std::size_t>(d)];
        const State& bq = before_[static_cast<std::size_t>(q)];
        const mpz_class dividend = Magnitude(bq);
        const mpz_class divisor = Magnitude(bd);
        // The divisor is copied into DivWork, the quotient made in Work(5), both of the working
        // size.
        std::string fatal;
        // The order of the cases is the order in which the division meets its limits: a zero
        // divisor with too long a dividend ends with the Clear message. Lengths count zero words
        // on top.
        if (bd.len > max_words_) {
          fatal = "copy too big error";
        } else if (bq.len > before_[static_cast<std::size_t>(r)].max_len || bq.len > max_words_) {
          fatal = "Clear too big error";
        } else if (divisor == 0) {
          fatal = "divide by zero error";
        }
        if (!Perform(
                "Divide(" + N(d) + ", " + N(r) + ", " + N(q) + ")",
                [&] { vln::Divide(*x_[d], *x_[r], *x_[q]); }, fatal))
          return;
        ExpectUnchanged(d);
        // With a dividend smaller than the divisor the signs are dropped: -1 by 2 gives quotient 0
        // and remainder +1.
        if (dividend < divisor) {
          ExpectNumber(q, 0, 1, 0);
          ExpectNumber(r, dividend, 1, WordLength(dividend));
          return;
        }
        // Both results take this sign, unlike C++, where the remainder follows the dividend: 7 by
        // -2 gives -3 and -1.
        const int sign = bq.sign * bd.sign;
        const mpz_class quotient = dividend / divisor;
        const mpz_class remainder = dividend % divisor;
        ExpectNumber(q, quotient, sign, WordLength(quotient));
        ExpectNumber(r, remainder, sign, WordLength(remainder));
        return;
      }
      case kWriteVln: {
        const int mode = in_.Range(-1, 3);
        const mpz_class m = Magnitude(bx);
        // With a zero word on top the exact text is not predicted, and just the beginning "VLN= "
        // is checked.
        const bool exact = bx.len <= 1 || bx.words[static_cast<std::size_t>(bx.len - 1)] != 0;
        const std::string text = bx.len == 0 ? "VLN=   -000- " : vln::test::WriteVlnText(mode, m);
        trace_ += "  WriteVln(" + std::to_string(mode) + ", " + N(i) + ")\n";
        // Call is used without Perform because the expected console text may depend on what was
        // written.
        const End end = Call([&] { vln::WriteVln(static_cast<std::int16_t>(mode), x); });
        if (bx.len > max_words_) {  // longer than ProdAcc, its copy
          ExpectEnd(end, "copy too big error");
          return RestoreAll();
        }
        if (bx.len > 0 && max_words_ < 2) {  // Billion does not fit the division's work number
          // A billion takes two words. The "VLN= " is already on the console when the copy fails,
          // so it comes before the message.
          ExpectEnd(end, "copy too big error", "VLN= ");
          return RestoreAll();
        }
        ExpectEnd(end, "", exact ? text : fake_.output);
        Expect(fake_.output.compare(0, 5, "VLN= ") == 0, "WriteVln without \"VLN= \"");
        ExpectUnchanged(i);
        return;
      }
      case kCompare: {
        const int j = Pick();
        int got = 0;
        if (!Perform(
                "Compare(" + N(i) + ", " + N(j) + ")", [&] { got = vln::Compare(x, *x_[j]); }, ""))
          return;
        // Signed values, so zeros of either sign or length are equal. GMP's cmp promises just a
        // sign, hence the reduction to -1, 0 or 1. Unlike AbsGE, Compare may not normalize its
        // operands.
        const int order = cmp(Value(bx), Value(before_[static_cast<std::size_t>(j)]));
        Expect(got == (order > 0) - (order < 0), "Compare gave " + std::to_string(got));
        ExpectUnchanged(i);
        return ExpectUnchanged(j);
      }
      case kSet64: {
        const bool is_signed = in_.Byte() % 2;
        // The shift spreads the values over all lengths up to 64 bits. Bit 63 survives a shift of
        // 0 alone, so a negative signed value needs that shift.
        const std::uint64_t bits = in_.Seed() >> (in_.Byte() % 64);
        const auto n = static_cast<std::int64_t>(bits);
        const mpz_class value(is_signed ? std::to_string(n) : std::to_string(bits));
        const int len = WordLength(abs(value));
        const std::string fatal = len <= cap  ? ""
                                  : is_signed ? "SetInt64 too big error"
                                              : "SetUint64 too big error";
        if (!Perform(
                std::string(is_signed ? "SetInt64(" : "SetUint64(") + value.get_str() + ", " +
                    N(i) + ")",
                [&] { is_signed ? vln::SetInt64(n, x) : vln::SetUint64(bits, x); }, fatal))
          return;
        ExpectNumber(i, abs(value), value < 0 ? -1 : 1, len);
        return ExpectWordsKept(i, len, cap);
      }
      case kText: {
        // x's texts, then one of them, now and then spoiled, read into another number.
        const int mode = in_.Range(-1, 3);
        std::string decimal(vln::kMaxDecimalText + 1, '\0'), text(vln::kMaxVlnText + 1, '\0');
        std::size_t decimal_length = 0, text_length = 0;
        if (!Perform(
                "FormatDecimal(" + N(i) + "), FormatVln(" + std::to_string(mode) + ", " + N(i) +
                    ")",
                [&] {
                  decimal_length = vln::FormatDecimal(x, decimal.data(), decimal.size());
                  text_length =
                      vln::FormatVln(static_cast<std::int16_t>(mode), x, text.data(), text.size());
                },
                ""))
          return;
        decimal.resize(decimal_length);
        text.resize(text_length);
        Expect(decimal == Value(bx).get_str(10), "FormatDecimal gave \"" + decimal + "\"");
        const bool exact = bx.len <= 1 || bx.words[static_cast<std::size_t>(bx.len - 1)] != 0;
        const mpz_class m = Magnitude(bx);
        if (exact) {
          Expect(text == (bx.len == 0 ? "VLN=   -000- " : vln::test::WriteVlnText(mode, m)),
                 "FormatVln gave \"" + text + "\"");
        }
        ExpectUnchanged(i);

        const int j = Pick();
        // The second choice begins with "VLN=" and is no decimal number, so it exercises the
        // refusal.
        std::string input = in_.Byte() % 2 ? decimal : text;
        switch (in_.Byte() % 4) {
          case 0:  // leading zeros, after a "-"; or a "+"
            // "-12" becomes "-0012", and "12" becomes "+12" or "0012": the same value, which
            // ParseVln has to accept.
            if (!input.empty() && input[0] == '-') {
              input.insert(1, "00");
            } else {
              input.insert(0, in_.Byte() % 2 ? "+" : "00");
            }
            break;
          case 1:
            // Any byte at any place, the end included. It may be a digit, so IsDecimal decides
            // afterwards whether the text is still a number.
            input.insert(in_.Range(0, static_cast<int>(input.size())), 1,
                         static_cast<char>(in_.Byte()));
            break;
          case 2:
            // Cuts to at most three characters, which brings up the empty text and a lone "-".
            input = input.substr(0, static_cast<std::size_t>(in_.Range(0, 3)));
            break;
          default:
            break;
        }
        const int cap_j = before_[static_cast<std::size_t>(j)].max_len;
        std::string warning;
        mpz_class value;
        if (!IsDecimal(input)) {
          warning = "ParseVln not a number error\n";
        } else {
          // GMP's set_str takes a leading "-" but no "+". The length is then measured on the
          // value, so leading zeros in the text do not count against the capacity.
          value.set_str(input[0] == '+' ? input.substr(1) : input, 10);
          if (WordLength(abs(value)) > cap_j) warning = "ParseVln too big error\n";
        }
        bool read = false;
        if (!Perform(
                "ParseVln(\"" + input.substr(0, 30) + "\", " + N(j) + ")",
                [&] { read = vln::ParseVln(input, *x_[j]); }, "", warning))
          return;
        Expect(read == warning.empty(), "ParseVln returned " + std::to_string(read));
        // A text refused for either reason is a warning and a false result, and the target must
        // keep each stored word.
        if (!warning.empty()) return ExpectUnchanged(j);
        const int len = WordLength(abs(value));
        ExpectNumber(j, abs(value), value < 0 ? -1 : 1, len);
        return ExpectWordsKept(j, len, cap_j);
      }
      case kRoot: {
        int n;
        switch (in_.Byte() % 8) {
          case 0:
            n = static_cast<std::int16_t>(in_.Word());
            break;
          case 1:
            n = in_.Range(13, 200);
            break;
          case 2:
            n = in_.Range(-3, 1);
            break;
          default:
            n = in_.Range(2, 12);
        }
        const mpz_class m = Magnitude(bx);
        trace_ += "  Root(" + std::to_string(n) + ", " + N(i) + ")\n";
        const End end = Call([&] { vln::Root(static_cast<std::int16_t>(n), x); });
        // Degree below 2, and an even root of a negative number: the warning, x unchanged.
        if (n < 2 || (m != 0 && bx.sign < 0 && n % 2 == 0)) {
          ExpectEnd(end, "", "Illegal Root parameter\n");
          return ExpectUnchanged(i);
        }
        // A radicand longer than the work numbers: its first estimate 2^(bits div n) may not fit
        // them either, then the first pass's dot and the refused copy.
        if (WordLength(m) > max_words_) {
          const int start = std::max(1, static_cast<int>(mpz_sizeinbase(m.get_mpz_t(), 2)) / n);
          const std::string warning = start / 16 + 1 > max_words_ ? "Two Big in TwoNth\n" : "";
          ExpectEnd(end, "copy too big error", warning + ".");
          return RestoreAll();
        }
        // The number of passes is not predicted, so the output is compared with itself and then
        // checked for its form: dots, at most 50, and at least one for a nonzero radicand.
        ExpectEnd(end, "", fake_.output);
        const std::string& dots = fake_.output;
        Expect(dots.size() <= 50 && dots.find_first_not_of('.') == std::string::npos &&
                   (m == 0 || !dots.empty()),
               "Root wrote \"" + dots + "\", not one dot a pass");
        const mpz_class root = RootFloor(m, static_cast<unsigned long>(n));
        if (m == 0) {
          Expect(x.Len == 0, "the root of 0 is not the zero of Len 0");
          return;
        }
        // The root is taken of the magnitude and gets the radicand's sign back, so the cube root
        // of -30 is -3, rounded toward zero.
        ExpectNumber(i, root, bx.sign, WordLength(root));
        return;
      }
      case kOps:
        return;
    }
  }

  FuzzInput& in_;
  platform::FakeServices fake_;
  int max_words_ = 0;
  FatalWay fatal_way_ = FatalWay::kExit;
  std::string thrown_;  // the message the throwing handler was given last
  // Blocks owned by the harness: taken in the constructor, given back in the destructor. The
  // indexes match those of before_.
  Vln* x_[kNumbers] = {};
  std::vector<State> before_;
  std::string trace_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // Made anew for each input, and destroyed on return, so the check of the blocks given back by
  // FreeWork is part of each run.
  Harness harness(in);
  harness.Run();
  return 0;
}
