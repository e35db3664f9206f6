// The unit's operations against a plain word-by-word model of them, on numbers held in heap
// blocks of exactly their size, from one word to the largest capacity: besides value, sign and
// Len, every stored word of every number involved, the work numbers included, must be what the
// word loops leave there, and every warning and fatal message must come in the same order. Under
// the sanitizer build the exact blocks also catch any read or write beyond a number's capacity.
// VLN_DIFFERENTIAL_CASES and VLN_DIFFERENTIAL_SEED set the number of cases and the seed.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "support/expected.hpp"
#include "support/random_numbers.hpp"
#include "support/unit_fixture.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/thresholds.hpp"

namespace vln::test {
namespace {

using Words = std::vector<std::uint16_t>;

// ---- The model ---------------------------------------------------------------------------------

// A number as the model keeps it: Len, capacity, Sign and every stored word of its capacity.
struct ModelNumber {
  int len = 0;
  int cap = 0;
  int sign = 1;
  Words w;
};

// Thrown where the unit calls Fatal.
struct ModelFatal {
  std::string message;
};

// Thrown where the model meets a state that its own reasoning rules out: a fault of the model,
// which says nothing about the unit.
struct ModelBroken {
  std::string what;
};

// What the model writes on the console.
std::string model_out;

void MWarn(const std::string& message) {
  model_out += message + "\n";
}
[[noreturn]] void MFatal(const std::string& message) {
  throw ModelFatal{message};
}

// The model's work numbers, in the unit's order of allocation.
struct ModelUnit {
  int max_words = 0;
  ModelNumber work[9];  // Work 1..5, RemWork, DivWork, ProdAcc, CarryAcc
  ModelNumber& Work(int i) { return work[i - 1]; }
  ModelNumber& Rem() { return work[5]; }
  ModelNumber& Div() { return work[6]; }
  ModelNumber& Prod() { return work[7]; }
  ModelNumber& Carry() { return work[8]; }
};
ModelUnit model_unit;

void MNormalize(ModelNumber& x) {
  while (x.len > 0 && x.w[static_cast<std::size_t>(x.len - 1)] == 0) --x.len;
}

// Stored word i of x, within its capacity.
std::uint16_t& Word(ModelNumber& x, int i) {
  return x.w[static_cast<std::size_t>(i)];
}

int MBitLength(ModelNumber& x) {
  MNormalize(x);
  if (x.len == 0) return 0;
  int bits = 0;
  for (unsigned v = Word(x, x.len - 1); v != 0; v >>= 1) ++bits;
  return 16 * (x.len - 1) + bits;
}

void MCopy(ModelNumber& y, ModelNumber& x) {
  if (y.len > x.cap) MFatal("copy too big error");
  x.len = y.len;
  x.sign = y.sign;
  for (int i = 0; i < y.len; ++i) Word(x, i) = Word(y, i);
}

void MClear(int n, ModelNumber& x) {
  if (n > x.cap) MFatal("Clear too big error");
  x.len = 0;
  x.sign = 1;
  for (int i = 0; i < n; ++i) Word(x, i) = 0;
}

bool MAbsGE(ModelNumber& a, ModelNumber& b) {
  MNormalize(a);
  MNormalize(b);
  if (a.len != b.len) return a.len > b.len;
  for (int i = a.len - 1; i >= 0; --i) {
    if (Word(a, i) != Word(b, i)) return Word(a, i) > Word(b, i);
  }
  return true;
}

void MSetInt(std::int16_t n, ModelNumber& x) {
  x.len = 1;
  x.sign = 1;
  int v = n;
  if (v < 0) {
    x.sign = -1;
    v = -v;
  }
  Word(x, 0) = static_cast<std::uint16_t>(v);
}

void MShiftLeftWords(int count, ModelNumber& x) {
  if (x.len + count > x.cap) {
    MWarn("Shift Left too far, beyond max word size.");
    return;
  }
  for (int i = x.len - 1; i >= 0; --i) Word(x, i + count) = Word(x, i);
  for (int i = 0; i < count; ++i) Word(x, i) = 0;
  x.len += count;
}

void MShlBits(std::uint16_t count, ModelNumber& x) {
  if (x.len == 0 || count == 0) return;
  const int words = count / 16;
  const int s = count % 16;
  const std::uint16_t t = s == 0 ? 0 : static_cast<std::uint16_t>(Word(x, x.len - 1) >> (16 - s));
  for (int i = x.len - 1; i >= 0; --i) {
    unsigned v = (static_cast<unsigned>(Word(x, i)) << s) & 0xFFFF;
    if (i > 0 && s > 0) v |= Word(x, i - 1) >> (16 - s);
    Word(x, i) = static_cast<std::uint16_t>(v);
  }
  if (x.len < x.cap) {
    Word(x, x.len) = t;
    ++x.len;
  } else if (t != 0) {
    MFatal("shl too big error");
  }
  MNormalize(x);
  if (words > 0) MShiftLeftWords(words, x);
}

void MShl1(ModelNumber& x) {
  if (x.len == 0) return;
  const unsigned t = Word(x, x.len - 1) >> 15;
  for (int i = x.len - 1; i >= 0; --i) {
    unsigned v = (2u * Word(x, i)) & 0xFFFF;
    if (i > 0) v |= Word(x, i - 1) >> 15;
    Word(x, i) = static_cast<std::uint16_t>(v);
  }
  if (t == 1) {
    if (x.len == x.cap) MFatal("shl too big error");
    ++x.len;
    Word(x, x.len - 1) = 1;
  }
}

void MShr1(ModelNumber& x) {
  if (x.len == 0) return;
  for (int i = 0; i < x.len - 1; ++i) {
    Word(x, i) = static_cast<std::uint16_t>(Word(x, i) / 2 + (Word(x, i + 1) % 2 ? 32768 : 0));
  }
  Word(x, x.len - 1) = Word(x, x.len - 1) / 2;
}

void MTwoNth(std::uint16_t n, ModelNumber& x) {
  const int l = n / 16 + 1;
  if (l > x.cap) {
    MWarn("Two Big in TwoNth");
    return;
  }
  x.len = l;
  for (int i = 0; i < l - 1; ++i) Word(x, i) = 0;
  Word(x, l - 1) = static_cast<std::uint16_t>(1u << (n % 16));
  x.sign = 1;
}

// Words of an operand from its Len up to m count as zero and are stored as zero.
void MZeroAbove(ModelNumber& x, int m) {
  for (int i = x.len; i < m && i < x.cap; ++i) Word(x, i) = 0;
}

// A word of an operand; beyond its capacity there is nothing, which counts as zero.
unsigned Stored(ModelNumber& y, int i) {
  return i < y.cap ? Word(y, i) : 0u;
}

void MAddAbs(ModelNumber& x, ModelNumber& y) {
  const int m = std::max(y.len, x.len);
  if (m > x.cap) MFatal("Add Abs too big error");
  MZeroAbove(y, m);
  MZeroAbove(x, m);
  unsigned carry = 0;
  if (y.len > 0) {
    for (int i = 0; i < m; ++i) {
      const unsigned s = Word(x, i) + Stored(y, i) + carry;
      Word(x, i) = static_cast<std::uint16_t>(s);
      carry = s >> 16;
    }
  }
  x.len = m;
  if (carry == 1) {
    if (m == x.cap) MFatal("Add Abs too big error");
    Word(x, m) = 1;
    x.len = m + 1;
  }
}

void MSubAbs(ModelNumber& x, ModelNumber& y) {
  const int m = std::max(y.len, x.len);
  if (m > x.cap) MFatal("Sub Abs too big error");
  MZeroAbove(y, m);
  MZeroAbove(x, m);
  if (y.len > 0) {
    int borrow = 0;
    for (int i = 0; i < m; ++i) {
      const int d = Word(x, i) - Stored(y, i) - borrow;
      Word(x, i) = static_cast<std::uint16_t>(d < 0 ? d + 65536 : d);
      borrow = d < 0;
    }
  }
  x.len = m;
  MNormalize(x);
}

void MComplement(int count, ModelNumber& x) {
  bool nonzero_seen = false;
  for (int i = 0; i < count; ++i) {
    if (nonzero_seen) {
      Word(x, i) = static_cast<std::uint16_t>(65535 - Word(x, i));
    } else if (Word(x, i) != 0) {
      Word(x, i) = static_cast<std::uint16_t>(65536 - Word(x, i));
      nonzero_seen = true;
    }
  }
}

void MAddOrSub(bool subtract, ModelNumber& y, ModelNumber& x) {
  const bool equal_signs = x.sign + y.sign != 0;
  if (equal_signs != subtract) {
    MAddAbs(x, y);
  } else if (MAbsGE(x, y)) {
    MSubAbs(x, y);
    MNormalize(x);
  } else {
    MSubAbs(x, y);
    MComplement(y.len, x);
    x.len = y.len;
    x.sign = -x.sign;
    MNormalize(x);
  }
}

void MAddWords(const Words& a, Words& b, int na, int& nb) {
  const int m = std::max(na, nb);
  for (int i = nb; i < m; ++i) b[static_cast<std::size_t>(i)] = 0;
  unsigned carry = 0;
  if (na > 0) {
    for (int i = 0; i < m; ++i) {
      const unsigned word = i < na ? a[static_cast<std::size_t>(i)] : 0;  // a counts up to na
      const unsigned s = word + b[static_cast<std::size_t>(i)] + carry;
      b[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(s);
      carry = s >> 16;
    }
  }
  nb = m;
  if (carry == 1) {
    b[static_cast<std::size_t>(m)] = 1;
    nb = m + 1;
  }
}

// The double loop of 32-bit partial products into ProdAcc, with the carries counted in CarryAcc.
void MMultiply(ModelNumber& y, ModelNumber& x) {
  const int s = x.sign * y.sign;
  ModelNumber& prod = model_unit.Prod();
  ModelNumber& carry = model_unit.Carry();
  for (int t = 0; t < model_unit.max_words; ++t) Word(prod, t) = Word(carry, t) = 0;
  if (x.len + y.len > x.cap) {
    MWarn("multiply result - too big error");
    return;
  }
  for (int i = 1; i <= y.len; ++i) {
    for (int j = 1; j <= x.len; ++j) {
      const std::uint64_t p = std::uint64_t{Word(y, i - 1)} * Word(x, j - 1);
      const int k = i + j;
      const std::uint64_t v = std::uint64_t{Word(prod, k - 1)} << 16 | Word(prod, k - 2);
      const std::uint64_t sum = v + p;
      Word(prod, k - 2) = static_cast<std::uint16_t>(sum);
      Word(prod, k - 1) = static_cast<std::uint16_t>(sum >> 16);
      if (sum >> 32) {  // never at the topmost pair, whose counter would lie beyond MaxWords
        if (k >= model_unit.max_words) throw ModelBroken{"a carry out of the top pair"};
        Word(carry, k) = static_cast<std::uint16_t>(Word(carry, k) + 1);
      }
    }
  }
  const int m = x.len + y.len;
  x.len = m;
  x.sign = s;
  MAddWords(carry.w, prod.w, m, x.len);
  for (int i = 0; i < x.len; ++i) Word(x, i) = Word(prod, i);
  x.sign = s;
  MNormalize(x);
}

void MMulInt(std::int16_t n, ModelNumber& x) {
  MSetInt(n, model_unit.Work(4));
  MMultiply(model_unit.Work(4), x);
}

void MPower(std::int16_t n, ModelNumber& x) {
  MCopy(x, model_unit.Work(1));
  for (int i = 1; i < n; ++i) MMultiply(model_unit.Work(1), x);
}

int MAlignShift(ModelNumber& a, ModelNumber& b) {
  const std::uint32_t top = Word(a, a.len - 1);
  std::uint32_t shifted = Word(b, b.len - 1);
  int i = 0;
  while (top > shifted) {
    shifted *= 2;
    ++i;
  }
  while (top <= shifted) {
    shifted /= 2;
    --i;
  }
  return i + 1;
}

mpz_class MValue(const ModelNumber& x) {
  mpz_class v;
  for (int i = x.len - 1; i >= 0; --i) v = v * 65536 + x.w[static_cast<std::size_t>(i)];
  return v;
}

// Stores the normalized magnitude v in x's words (its capacity has room).
void MStore(const mpz_class& v, ModelNumber& x) {
  mpz_class rest = v;
  x.len = 0;
  while (rest != 0) {
    Word(x, x.len++) = static_cast<std::uint16_t>(mpz_class(rest % 65536).get_ui());
    rest /= 65536;
  }
}

// The bit-by-bit loop of the division defines only the quotient and remainder; the steps around
// it (the copy of the divisor, the two Clears, the shortcut for a zero quotient) are modelled as
// they are written. A zero divisor is fatal.
void MDivide(ModelNumber& d, ModelNumber& r, ModelNumber& x) {
  ModelNumber& divisor = model_unit.Div();
  ModelNumber& quotient = model_unit.Work(5);
  MCopy(d, divisor);
  const int s = x.sign * d.sign;
  x.sign = 1;
  divisor.sign = 1;
  const int l = x.len;
  MClear(l, quotient);
  MClear(l, r);
  if (!MAbsGE(x, divisor)) {
    MCopy(x, r);
    x.len = 0;
    return;
  }
  if (divisor.len == 0) MFatal("divide by zero error");
  const mpz_class dividend = MValue(x);
  const mpz_class by = MValue(divisor);
  MStore(dividend / by, quotient);
  quotient.sign = s;
  MStore(dividend % by, r);
  r.sign = s;
  MCopy(quotient, x);
}

// ---- The unit's numbers and the comparison ----------------------------------------------------

// A number in a heap block of exactly its size.
class Block {
 public:
  explicit Block(const ModelNumber& m) : bytes_(BlockBytes(m.cap)) {
    v_ = static_cast<Vln*>(std::malloc(bytes_));
    v_->MaxLen = static_cast<std::int16_t>(m.cap);
    Load(m);
  }
  ~Block() { std::free(v_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  void Load(const ModelNumber& m) {
    v_->Len = static_cast<std::int16_t>(m.len);
    v_->Sign = static_cast<std::int16_t>(m.sign);
    for (int i = 0; i < m.cap; ++i) v_->Words[i] = m.w[static_cast<std::size_t>(i)];
  }
  Vln& operator*() { return *v_; }

 private:
  std::size_t bytes_;
  Vln* v_;
};

// What to compare of a number: everything, or its value, Len and Sign only.
enum class Check { kAll, kValue, kNothing };

void ExpectSame(const Vln& x, const ModelNumber& m, Check check, const std::string& what) {
  if (check == Check::kNothing) return;
  EXPECT_EQ(x.MaxLen, m.cap) << what;
  EXPECT_EQ(x.Len, m.len) << what;
  EXPECT_EQ(x.Sign, m.sign) << what;
  const int n = check == Check::kAll ? m.cap : std::max(0, m.len);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(x.Words[i], m.w[static_cast<std::size_t>(i)]) << what << ", word " << i;
  }
}

Vln& RealWork(int i) {
  switch (i) {
    case 5:
      return RemWork();
    case 6:
      return DivWork();
    case 7:
      return ProdAcc();
    case 8:
      return CarryAcc();
    default:
      return Work(i + 1);
  }
}
const char* const kWorkNames[9] = {"Work(1)", "Work(2)", "Work(3)", "Work(4)", "Work(5)",
                                   "RemWork", "DivWork", "ProdAcc", "CarryAcc"};

// Words that make carries, borrows and top bits happen.
std::uint16_t RandomWord(std::mt19937_64& random) {
  static const std::uint16_t kEdges[] = {0, 0, 1, 2, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
  return random() % 3 ? kEdges[random() % std::size(kEdges)] : static_cast<std::uint16_t>(random());
}

ModelNumber RandomModel(std::mt19937_64& random, int max_cap) {
  ModelNumber m;
  m.cap = 1 + static_cast<int>(random() % static_cast<unsigned>(max_cap));
  m.len = static_cast<int>(random() % static_cast<unsigned>(m.cap + 1));
  m.sign = random() % 2 ? 1 : -1;
  m.w.resize(static_cast<std::size_t>(m.cap));
  for (auto& word : m.w) word = RandomWord(random);  // above Len: whatever was stored last
  return m;
}

std::string Show(const ModelNumber& m) {
  std::string text = "{Len " + std::to_string(m.len) + " cap " + std::to_string(m.cap) + " Sign " +
                     std::to_string(m.sign) + " [";
  for (int i = 0; i < m.cap; ++i) {
    if (i == 12) return text + " ...]}";
    if (i > 0) text += ' ';
    text += std::to_string(m.w[static_cast<std::size_t>(i)]);
  }
  return text + "]}";
}

constexpr Check kAll = Check::kAll;

class WordModelTest : public UnitFixture {
 protected:
  void SetUp() override { Start(8); }

  // Sizes the unit and the model alike.
  void Start(int working) {
    working_ = working;
    StartUnit(static_cast<std::int16_t>(working));
    model_unit.max_words = working;
    random_ = DifferentialRandom();
  }

  // Puts random contents into the work numbers, the same in the unit and in the model.
  void ScrambleWork() {
    for (int i = 0; i < 9; ++i) {
      ModelNumber m;
      m.cap = working_;
      m.len = static_cast<int>(random_() % (working_ + 1));
      m.sign = random_() % 2 ? 1 : -1;
      m.w.resize(working_);
      for (auto& word : m.w) word = RandomWord(random_);
      Vln& real = RealWork(i);
      real.Len = static_cast<std::int16_t>(m.len);
      real.Sign = static_cast<std::int16_t>(m.sign);
      for (int k = 0; k < working_; ++k) real.Words[k] = m.w[static_cast<std::size_t>(k)];
      model_unit.work[i] = m;
    }
  }

  // Runs one operation on the unit and on the model. `numbers` pairs the unit's numbers with
  // the model's and says what of each to compare afterwards; the work numbers are compared
  // whole unless `work_checks` says otherwise.
  void Run(const std::string& what, const std::function<void()>& unit,
           const std::function<void()>& model, std::vector<std::pair<Vln*, ModelNumber*>> numbers,
           std::vector<Check> checks, std::vector<Check> work_checks = {}) {
    model_out.clear();
    fake.output.clear();
    std::string fatal;
    try {
      model();
    } catch (const ModelFatal& f) {
      fatal = f.message;
    } catch (const ModelBroken& broken) {
      ADD_FAILURE() << what << ": the model itself failed: " << broken.what;
      return;
    }
    if (!fatal.empty()) {
      EXPECT_PROGRAM_END(unit(), platform::kExitFailure);
      EXPECT_EQ(fake.output, model_out + fatal + "\n") << what;
      return;  // the program has ended: nobody sees the numbers
    }
    try {
      unit();
    } catch (const platform::ExitRequest&) {
      ADD_FAILURE() << what << ": the unit ended the program; output: " << fake.output;
      return;
    }
    EXPECT_EQ(fake.output, model_out) << what;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      ExpectSame(*numbers[i].first, *numbers[i].second, checks[i],
                 what + ", operand " + std::to_string(i + 1));
    }
    for (int i = 0; i < 9; ++i) {
      const Check check =
          work_checks.empty() ? Check::kAll : work_checks[static_cast<std::size_t>(i)];
      ExpectSame(RealWork(i), model_unit.work[i], check, what + ", " + kWorkNames[i]);
    }
  }

  void Records(long cases) {
    for (long c = 0; c < cases && !HasFailure(); ++c) {
      ScrambleWork();
      ModelNumber x = RandomModel(random_, working_);
      ModelNumber y = RandomModel(random_, working_);
      Block bx(x), by(y);
      const std::string what = "case " + std::to_string(c) + " x " + Show(x) + " y " + Show(y);
      switch (random_() % 7) {
        case 0:
          Run(
              "Normalize " + what, [&] { Normalize(*bx); }, [&] { MNormalize(x); }, {{&*bx, &x}},
              {kAll});
          break;
        case 1: {
          int unit_bits = 0, model_bits = 0;
          Run(
              "BitLength " + what, [&] { unit_bits = BitLength(*bx); },
              [&] { model_bits = MBitLength(x); }, {{&*bx, &x}}, {kAll});
          if (x.len > 0) {
            EXPECT_EQ(unit_bits, model_bits) << what;
          }
          break;
        }
        case 2:
          if (random_() % 4 == 0) {
            Run(
                "Copy(x, x) " + what, [&] { Copy(*bx, *bx); }, [&] { MCopy(x, x); }, {{&*bx, &x}},
                {kAll});
          } else {
            Run(
                "Copy " + what, [&] { Copy(*by, *bx); }, [&] { MCopy(y, x); },
                {{&*bx, &x}, {&*by, &y}}, {kAll, kAll});
          }
          break;
        case 3: {
          const auto n = static_cast<std::int16_t>(
              static_cast<int>(random_() % static_cast<unsigned>(working_ + 4)) - 2);
          Run(
              "Clear " + std::to_string(n) + " " + what, [&] { Clear(n, *bx); },
              [&] { MClear(n, x); }, {{&*bx, &x}}, {kAll});
          break;
        }
        case 4: {
          bool unit_ge = false, model_ge = false;
          const bool same = random_() % 5 == 0;
          Run(
              "AbsGE " + what, [&] { unit_ge = AbsGE(*bx, same ? *bx : *by); },
              [&] { model_ge = MAbsGE(x, same ? x : y); }, {{&*bx, &x}, {&*by, &y}}, {kAll, kAll});
          EXPECT_EQ(unit_ge, model_ge) << what;
          break;
        }
        case 5: {
          const auto n =
              static_cast<std::int16_t>(random_() % 2 ? RandomWord(random_) : random_() % 5);
          Run(
              "SetInt " + std::to_string(n) + " " + what, [&] { SetInt(n, *bx); },
              [&] { MSetInt(n, x); }, {{&*bx, &x}}, {kAll});
          break;
        }
        default: {
          const auto n = static_cast<std::int16_t>(random_() % static_cast<unsigned>(x.cap + 1));
          Words words(static_cast<std::size_t>(n));
          for (auto& word : words) word = RandomWord(random_);
          const auto sign = static_cast<std::int16_t>(random_() % 2 ? 1 : -1);
          Run(
              "SetWords " + what, [&] { SetWords(n, sign, words.data(), *bx); },
              [&] {
                for (int i = 0; i < n; ++i) Word(x, i) = words[static_cast<std::size_t>(i)];
                x.len = n;
                x.sign = sign;
              },
              {{&*bx, &x}}, {kAll});
        }
      }
    }
  }

  void Shifts(long cases) {
    for (long c = 0; c < cases && !HasFailure(); ++c) {
      ScrambleWork();
      ModelNumber x = RandomModel(random_, working_);
      Block bx(x);
      const std::string what = "case " + std::to_string(c) + " x " + Show(x);
      switch (random_() % 5) {
        case 0: {
          // Counts that fit, that just do not, and that would overflow a 16-bit sum with Len.
          static const int kBig[] = {32767, 32766, 32760};
          int count = static_cast<int>(random_() % static_cast<unsigned>(working_ + 2));
          if (random_() % 8 == 0) count = kBig[random_() % 3];
          if (random_() % 3 == 0)
            count = std::max(0, x.cap - x.len + static_cast<int>(random_() % 3) - 1);
          Run(
              "ShiftLeftWords " + std::to_string(count) + " " + what,
              [&] { ShiftLeftWords(static_cast<std::int16_t>(count), *bx); },
              [&] { MShiftLeftWords(count, x); }, {{&*bx, &x}}, {kAll});
          break;
        }
        case 1: {
          const auto count = static_cast<std::uint16_t>(
              random_() % 6 == 0 ? random_()
              : random_() % 3 == 0
                  ? std::max(0, 16 * (x.cap - x.len) + static_cast<int>(random_() % 40) - 20)
                  : random_() % (16 * working_ + 20));
          Run(
              "ShlBits " + std::to_string(count) + " " + what, [&] { ShlBits(count, *bx); },
              [&] { MShlBits(count, x); }, {{&*bx, &x}}, {kAll});
          break;
        }
        case 2:
          Run(
              "Shl1 " + what, [&] { Shl1(*bx); }, [&] { MShl1(x); }, {{&*bx, &x}}, {kAll});
          break;
        case 3:
          Run(
              "Shr1 " + what, [&] { Shr1(*bx); }, [&] { MShr1(x); }, {{&*bx, &x}}, {kAll});
          break;
        default: {
          const auto n = static_cast<std::uint16_t>(
              random_() % 6 == 0   ? random_()
              : random_() % 3 == 0 ? std::max(0, 16 * x.cap + static_cast<int>(random_() % 32) - 24)
                                   : random_() % (16 * working_ + 12));
          Run(
              "TwoNth " + std::to_string(n) + " " + what, [&] { TwoNth(n, *bx); },
              [&] { MTwoNth(n, x); }, {{&*bx, &x}}, {kAll});
        }
      }
    }
  }

  void Sums(long cases) {
    for (long c = 0; c < cases && !HasFailure(); ++c) {
      ScrambleWork();
      ModelNumber x = RandomModel(random_, working_);
      ModelNumber y = RandomModel(random_, working_);
      Block bx(x), by(y);
      const std::string what = "case " + std::to_string(c) + " x " + Show(x) + " y " + Show(y);
      const unsigned op = random_() % 6;
      if (op < 2) {
        const bool subtract = op == 1;
        if (random_() % 6 == 0) {
          Run(
              std::string(subtract ? "Sub" : "Add") + "(x, x) " + what,
              [&] { subtract ? Sub(*bx, *bx) : Add(*bx, *bx); }, [&] { MAddOrSub(subtract, x, x); },
              {{&*bx, &x}}, {kAll});
        } else {
          Run(
              std::string(subtract ? "Sub " : "Add ") + what,
              [&] { subtract ? Sub(*by, *bx) : Add(*by, *bx); }, [&] { MAddOrSub(subtract, y, x); },
              {{&*bx, &x}, {&*by, &y}}, {kAll, kAll});
        }
      } else if (op == 2) {
        const auto n =
            static_cast<std::int16_t>(random_() % 2 ? RandomWord(random_) : random_() % 4);
        Run(
            "SubInt " + std::to_string(n) + " " + what, [&] { SubInt(n, *bx); },
            [&] { MAddOrSub(true, (MSetInt(n, model_unit.Work(4)), model_unit.Work(4)), x); },
            {{&*bx, &x}}, {kAll});
      } else if (op == 3) {
        const auto count = static_cast<std::int16_t>(
            static_cast<int>(random_() % static_cast<unsigned>(x.cap + 2)) - 1);
        Run(
            "Complement " + std::to_string(count) + " " + what, [&] { Complement(count, *bx); },
            [&] { MComplement(count, x); }, {{&*bx, &x}}, {kAll});
      } else {
        // The private word-array addition, on the words of two numbers of room enough.
        // The sum has room for a final carry, within the largest capacity.
        const int room = std::min(working_ + 1, kMaxCapacity);
        ModelNumber a = RandomModel(random_, room - 1);
        ModelNumber b = RandomModel(random_, room - 1);
        a.cap = b.cap = room;
        a.w.resize(static_cast<std::size_t>(room), 0x5A5A);
        b.w.resize(static_cast<std::size_t>(room), 0x5A5A);
        Block ba(a), bb(b);
        std::int16_t unit_nb = static_cast<std::int16_t>(b.len);
        int model_nb = b.len;
        Run(
            "AddWords a " + Show(a) + " b " + Show(b),
            [&] { AddWords((*ba).Words, (*bb).Words, static_cast<std::int16_t>(a.len), unit_nb); },
            [&] { MAddWords(a.w, b.w, a.len, model_nb); }, {{&*ba, &a}, {&*bb, &b}},
            {kAll, Check::kNothing});
        EXPECT_EQ(unit_nb, model_nb) << what;
        for (int i = 0; i < room; ++i)
          EXPECT_EQ((*bb).Words[i], b.w[static_cast<std::size_t>(i)]) << i;
      }
    }
  }

  void Products(long cases) {
    // After a product the carry counters are not part of any result: only the product words of
    // ProdAcc are compared, CarryAcc only when the product was refused.
    std::vector<Check> work(9, kAll);
    for (long c = 0; c < cases && !HasFailure(); ++c) {
      ScrambleWork();
      ModelNumber x = RandomModel(random_, working_);
      ModelNumber y = RandomModel(random_, working_);
      if (random_() % 4 != 0 && x.len + y.len > x.cap) {  // mostly products that fit
        y.len =
            static_cast<int>(random_() % static_cast<unsigned>(std::min(y.cap, x.cap - x.len) + 1));
      }
      Block bx(x), by(y);
      const std::string what = "case " + std::to_string(c) + " x " + Show(x) + " y " + Show(y);
      const bool fits = x.len + y.len <= x.cap;
      work[8] = fits ? Check::kNothing : kAll;
      switch (random_() % 4) {
        case 0:
          Run(
              "Multiply " + what, [&] { Multiply(*by, *bx); }, [&] { MMultiply(y, x); },
              {{&*bx, &x}, {&*by, &y}}, {kAll, kAll}, work);
          break;
        case 1:
          work[8] = 2 * x.len <= x.cap ? Check::kNothing : kAll;
          Run(
              "Multiply(x, x) " + what, [&] { Multiply(*bx, *bx); }, [&] { MMultiply(x, x); },
              {{&*bx, &x}}, {kAll}, work);
          break;
        case 2: {
          const auto n =
              static_cast<std::int16_t>(random_() % 2 ? RandomWord(random_) : random_() % 4);
          work[8] = x.len + 1 <= x.cap ? Check::kNothing : kAll;
          Run(
              "MulInt " + std::to_string(n) + " " + what, [&] { MulInt(n, *bx); },
              [&] { MMulInt(n, x); }, {{&*bx, &x}}, {kAll}, work);
          break;
        }
        default: {
          const auto n = static_cast<std::int16_t>(static_cast<int>(random_() % 9) - 2);
          // Power's accumulators are its scratch: untouched below the exponent 2, and
          // otherwise not compared, as the powers may be found in fewer steps.
          std::vector<Check> power_work = work;
          power_work[7] = power_work[8] = n >= 2 ? Check::kNothing : kAll;
          Run(
              "Power " + std::to_string(n) + " " + what, [&] { Power(n, *bx); },
              [&] { MPower(n, x); }, {{&*bx, &x}}, {kAll}, power_work);
        }
      }
    }
  }

  void Divisions(long cases) {
    // DivWork holds |d| afterwards; the words above it, and those of x above the quotient, are
    // scratch of the division loop.
    std::vector<Check> work(9, kAll);
    work[6] = Check::kValue;
    for (long c = 0; c < cases && !HasFailure(); ++c) {
      ScrambleWork();
      // Now and then a number longer than the working size, which Divide must refuse.
      const int longer = std::min(working_ + 2, kMaxCapacity);
      ModelNumber x = RandomModel(random_, random_() % 8 ? working_ : longer);
      ModelNumber d = RandomModel(random_, random_() % 8 ? working_ : longer);
      ModelNumber r = RandomModel(random_, working_);
      ModelNumber xn = x;
      MNormalize(xn);
      ModelNumber dn = d;
      MNormalize(dn);
      if (dn.len == 0 && (x.len > working_ || x.len > r.cap)) continue;  // two fatal errors
      Block bx(x), bd(d), br(r);
      const std::string what =
          "case " + std::to_string(c) + " x " + Show(x) + " d " + Show(d) + " r " + Show(r);
      const bool shortcut = !MAbsGE(xn, dn);
      if (xn.len > 0 && dn.len > 0) {
        Block nx(xn), nd(dn);
        EXPECT_EQ(AlignShift(*nx, *nd), MAlignShift(xn, dn)) << what;
      }
      Run(
          "Divide " + what, [&] { Divide(*bd, *br, *bx); }, [&] { MDivide(d, r, x); },
          {{&*bx, &x}, {&*bd, &d}, {&*br, &r}}, {shortcut ? kAll : Check::kValue, kAll, kAll},
          work);
    }
  }

  int working_ = 8;
  std::mt19937_64 random_;
};

const long kCases = DifferentialCases(4000);
// Long operands: the word loops in 64-bit steps, the limb multiplication and long division.
constexpr int kLongWorkingSize = kMaxCapacity;
const long kLongCases = std::max(1L, DifferentialCases(4000) / 20);

TEST_F(WordModelTest, RecordOperationsKeepEveryStoredWord) {
  Records(kCases);
}
TEST_F(WordModelTest, ShiftsKeepEveryStoredWord) {
  Shifts(kCases);
}
TEST_F(WordModelTest, AdditionAndSubtractionKeepEveryStoredWord) {
  Sums(kCases);
}
TEST_F(WordModelTest, MultiplicationKeepsEveryStoredWord) {
  Products(kCases);
}
TEST_F(WordModelTest, DivisionKeepsEveryStoredWordItDefines) {
  Divisions(kCases);
}

// Working sizes as small as a word: the accumulators and the divisor copy are then barely
// longer than the operands, or shorter.
TEST_F(WordModelTest, SmallWorkingSizes) {
  for (int working : {1, 2, 3, 5}) {
    Start(working);
    Sums(kCases / 8);
    Products(kCases / 4);
    Divisions(kCases / 4);
  }
}

// A working size a little above the longest operands that are divided on limbs on the stack
// (32 words with 64-bit limbs), so that the lengths on either side of that bound come up.
TEST_F(WordModelTest, ShortDivisionsKeepEveryStoredWord) {
  Start(nat::kShortLimbs * nat::kWordsPerLimb + 8);
  Divisions(kCases);
}

TEST_F(WordModelTest, LongOperandsKeepEveryStoredWord) {
  Start(kLongWorkingSize);
  Records(kLongCases);
  Shifts(kLongCases);
  Sums(kLongCases);
  Products(kLongCases);
  Divisions(kLongCases);
}

// ---- Cases the model's random operands reach seldom -------------------------------------------

using RareCaseTest = UnitFixture;

// Len + count is compared without 16-bit overflow: a count near 32767 is refused, not wrapped.
TEST_F(RareCaseTest, ShiftLeftWordsRefusesCountsThatWouldWrapSixteenBits) {
  for (std::int16_t count : {32767, 32000}) {
    Number x = MakeNumber({5, 6}, -1, kMaxCapacity);
    fake.output.clear();
    ShiftLeftWords(count, *x);
    EXPECT_EQ(fake.output, "Shift Left too far, beyond max word size.\n") << count;
    EXPECT_EQ(WordsOf(*x), (Words{5, 6}));
    EXPECT_EQ(x->Words[2], kPoison);
  }
}

// A Complement over more words than the number holds writes nothing beyond its capacity.
TEST_F(RareCaseTest, ComplementStopsAtTheCapacity) {
  Number x = MakeNumber({0, 1, 2}, 1, 3);
  Complement(10, *x);
  EXPECT_EQ((Words{x->Words[0], x->Words[1], x->Words[2]}), (Words{0, 65535, 65533}));
  EXPECT_EQ(x->Words[3], kPoison);
}

// Zero bases: each multiplication takes the product of the signs, and Len stays 0.
TEST_F(RareCaseTest, PowersOfSignedZeros) {
  const struct {
    Words base;
    std::int16_t sign;
    std::int16_t n;
    std::int16_t result_sign;
  } cases[] = {{{}, -1, 2, 1}, {{}, -1, 3, -1}, {{}, 1, 5, 1}, {{0}, -1, 3, -1}, {{}, -1, 1, -1}};
  for (const auto& c : cases) {
    Number x = MakeNumber(c.base, c.sign);
    Power(c.n, *x);
    EXPECT_EQ(ToMpz(*x), 0) << c.n;
    EXPECT_EQ(x->Sign, c.result_sign) << c.n;
    EXPECT_EQ(x->Len, c.n >= 2 ? 0 : static_cast<std::int16_t>(c.base.size())) << c.n;
  }
  EXPECT_EQ(fake.output, "");
}

// A number of negative Len has no words: each multiplication of Power adds the lengths, as the
// word loops do, and nothing is written.
TEST_F(RareCaseTest, PowersOfANumberOfNegativeLen) {
  const struct {
    std::int16_t len;
    std::int16_t n;
    std::int16_t result_len;
  } cases[] = {{-1, 2, -2}, {-1, 3, -3}, {-1, 1, -1}, {-3, 2, -6}, {-2, 4, -8}};
  for (const auto& c : cases) {
    Number x = MakeNumber({7, 8}, -1);
    x->Len = c.len;
    Power(c.n, *x);
    EXPECT_EQ(x->Len, c.result_len) << c.len << " to " << c.n;
    EXPECT_EQ(x->Sign, c.n >= 2 && c.n % 2 == 0 ? 1 : -1) << c.len << " to " << c.n;
    EXPECT_EQ(x->Words[0], 7) << c.len << " to " << c.n;
    EXPECT_EQ(x->Words[2], kPoison) << c.len << " to " << c.n;
  }
  EXPECT_EQ(fake.output, "");
}

// The fatal checks of Divide come in their order, and they look at the lengths as given, before
// anything is normalized.
TEST_F(RareCaseTest, DivideChecksLengthsAsGivenAndInOrder) {
  StartUnit(4);
  Number r = MakeNumber({}, 1, 2);
  Number r_big = MakeNumber({}, 1, 8);
  Number small = MakeNumber({3});
  Number long_d = MakeNumber({3, 0, 0, 0, 0}, 1, 8);  // value 3, but five words
  Number long_x = MakeNumber({9, 0, 0, 0, 0}, 1, 8);
  Number three_words = MakeNumber({9, 0, 0}, 1, 8);  // fits the work numbers, not r
  EXPECT_FATAL(fake, Divide(*long_d, *r_big, *small), "copy too big error");
  EXPECT_FATAL(fake, Divide(*long_d, *r_big, *long_x), "copy too big error");
  EXPECT_FATAL(fake, Divide(*small, *r_big, *long_x), "Clear too big error");
  EXPECT_FATAL(fake, Divide(*small, *r, *three_words), "Clear too big error");
}

// The programs' numbers are blocks of exactly their capacity; decimal output of the largest
// values they hold, with the unit sized as each program sizes it.
TEST_F(RareCaseTest, WriteVlnOfFullProgramNumbersInExactBlocks) {
  for (std::int16_t working : {40, 180, 1000}) {
    StartUnit(working);
    const std::int16_t capacity =
        working == 1000 ? working : static_cast<std::int16_t>(working / 4);
    ModelNumber m;
    m.cap = capacity;
    m.len = capacity;
    m.w.assign(static_cast<std::size_t>(capacity), 0xFFFF);
    Block x(m);
    fake.output.clear();
    WriteVln(0, *x);
    EXPECT_EQ(fake.output, WriteVlnText(0, (mpz_class(1) << (16 * capacity)) - 1)) << working;
    EXPECT_EQ((*x).Len, capacity);
  }
}

}  // namespace
}  // namespace vln::test
