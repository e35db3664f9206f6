// The unit's operations against GMP and the peers, libtommath and Boost cpp_int, on the same
// operands. Each case runs as one benchmark per library, "<case>/vln", "<case>/gmp",
// "<case>/tommath" and "<case>/boost"; after the run the times per operation go to a CSV file
// (--csv=FILE), the fastest of the repetitions, that bench/report.py turns into the table.
// --operands=FILE writes the operands and GMP's results for bench/python_bench.py, which times
// Python's int on them.
//
// Before a case is timed its result is checked against GMP once, so that a wrong or unfinished
// operation fails its case instead of being timed.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gmp_newton.hpp"
#include "peers.hpp"
#include "vln/nat/convert.hpp"
#include "vln/nat/cpu.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/x86_64/ifma.hpp"
#include "vln/vln.hpp"

namespace {

// Thrown by BenchSink::Exit in place of ending the process.
struct ProgramEnd {
  int code;
};

// The unit's sink for benchmarks: console output is dropped (or kept while a result is checked),
// the heap is malloc, and an end of the program is thrown so that only its case fails.
class BenchSink final : public vln::Sink {
 public:
  void Write(std::string_view text) override {
    if (capture) captured += text;
  }
  void* Take(std::size_t bytes) override {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) std::abort();
    return block;
  }
  void Give(void* block, std::size_t) override { std::free(block); }
  [[noreturn]] void Exit(int code) override { throw ProgramEnd{code}; }

  bool capture = false;
  std::string captured;
};

BenchSink services;

// ---- Operands --------------------------------------------------------------------------------

using peers::SignedWords;
using peers::Tom;
using Number = std::unique_ptr<vln::Vln>;
using Limb = vln::nat::Limb;

// `words` random words, the top word in [1, top_max].
SignedWords RandomWords(int words, std::uint32_t seed, std::uint16_t top_max = 0xFFFF) {
  std::mt19937 random(seed);
  SignedWords x;
  x.words.resize(static_cast<std::size_t>(words));
  for (auto& word : x.words) word = static_cast<std::uint16_t>(random());
  if (words > 0) x.words.back() = static_cast<std::uint16_t>(1 + random() % top_max);
  return x;
}

// A number of full capacity holding x.
Number ToVln(const SignedWords& x) {
  Number n = std::make_unique<vln::Vln>();
  vln::Init(static_cast<std::int16_t>(x.words.size()), vln::kMaxCapacity,
            static_cast<std::int16_t>(x.negative ? -1 : 1), x.words.data(), *n);
  return n;
}

Number EmptyNumber() {
  return ToVln({});
}

// A GMP integer that frees itself.
class Mpz {
 public:
  Mpz() { mpz_init(z_); }
  explicit Mpz(const SignedWords& x) : Mpz() { Set(x.words.data(), x.words.size(), x.negative); }
  explicit Mpz(const vln::Vln& x) : Mpz() {
    Set(x.Words, static_cast<std::size_t>(x.Len), x.Sign < 0);
  }
  Mpz(Mpz&& other) noexcept : Mpz() { mpz_swap(z_, other.z_); }
  ~Mpz() { mpz_clear(z_); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  mpz_ptr get() { return z_; }
  mpz_srcptr get() const { return z_; }

  std::string Text(int base) const {
    std::vector<char> text(mpz_sizeinbase(z_, base) + 2);
    mpz_get_str(text.data(), base, z_);
    return text.data();
  }

 private:
  void Set(const std::uint16_t* words, std::size_t n, bool negative) {
    if (n > 0) mpz_import(z_, n, -1, 2, 0, 0, words);
    if (negative) mpz_neg(z_, z_);
  }

  mpz_t z_;
};

bool Equal(const vln::Vln& x, mpz_srcptr expected) {
  return mpz_cmp(Mpz(x).get(), expected) == 0;
}

bool Equal(const SignedWords& x, mpz_srcptr expected) {
  return mpz_cmp(Mpz(x).get(), expected) == 0;
}

// What each case times. The operands of a case, and GMP's results on them, depend only on its
// operation and size, so every library works on the same numbers.
enum class Op { kAdd, kMultiply, kSquare, kDivide, kDivideLimbs, kOutput, kRoot, kPower, kText };

std::vector<SignedWords> Operands(Op op, int size) {
  switch (op) {
    case Op::kAdd:
      return {RandomWords(size, 1, 0x7FFF), RandomWords(size, 2, 0x7FFF)};
    case Op::kMultiply:
      return {RandomWords(size, 3), RandomWords(size, 4)};
    case Op::kSquare:
      return {RandomWords(size, 9)};
    case Op::kDivide:
    case Op::kDivideLimbs:
      return {RandomWords(2 * size, 5), RandomWords(size, 6)};
    case Op::kOutput:
      return {RandomWords(size, 7)};
    case Op::kRoot:
      return {RandomWords(size, 8)};
    case Op::kPower:
      return {};
    case Op::kText: {
      SignedWords x = RandomWords(size, 10);
      x.negative = true;
      return {x};
    }
  }
  return {};
}

// GMP's results: the sum, product, square, quotient and remainder, the number itself for
// decimal output, the integer square root, or 10^size.
std::vector<Mpz> Expected(Op op, int size) {
  std::vector<SignedWords> in = Operands(op, size);
  std::vector<Mpz> out;
  out.emplace_back();
  mpz_ptr r = out.back().get();
  switch (op) {
    case Op::kAdd:
      mpz_add(r, Mpz(in[0]).get(), Mpz(in[1]).get());
      break;
    case Op::kMultiply:
      mpz_mul(r, Mpz(in[0]).get(), Mpz(in[1]).get());
      break;
    case Op::kSquare:
      mpz_mul(r, Mpz(in[0]).get(), Mpz(in[0]).get());
      break;
    case Op::kDivide:
    case Op::kDivideLimbs:
      out.emplace_back();
      mpz_tdiv_qr(out[0].get(), out[1].get(), Mpz(in[0]).get(), Mpz(in[1]).get());
      break;
    case Op::kOutput:
    case Op::kText:
      mpz_set(r, Mpz(in[0]).get());
      break;
    case Op::kRoot:
      mpz_sqrt(r, Mpz(in[0]).get());
      break;
    case Op::kPower:
      mpz_ui_pow_ui(r, 10, static_cast<unsigned long>(size));
      break;
  }
  return out;
}

// ---- Checking a case before it is timed ------------------------------------------------------

// Runs one call of the unit with its console output kept. Returns false, with the case
// failed, if the call ended the program.
template <class Call>
bool RunChecked(benchmark::State& state, Call&& call) {
  services.capture = true;
  services.captured.clear();
  bool ended = false;
  try {
    call();
  } catch (const ProgramEnd& end) {
    ended = true;
    std::string why = services.captured;
    while (!why.empty() && why.back() == '\n') why.pop_back();
    std::size_t line = why.rfind('\n');
    if (line != std::string::npos) why.erase(0, line + 1);
    state.SkipWithError(
        ("the program ended (exit " + std::to_string(end.code) + "): " + why).c_str());
  }
  services.capture = false;
  return !ended;
}

void FailUnless(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
}

// The digits that decimal output wrote, groups joined, or "" if the text is not well formed.
std::string DigitsOf(const std::string& text) {
  const std::string head = "VLN= ";
  if (text.compare(0, head.size(), head) != 0) return "";
  std::size_t at = head.size();
  std::size_t plus = 0;
  while (at < text.size() && text[at] == '+') ++at, ++plus;
  std::string digits;
  std::size_t groups = 0;
  long expected_position = -1;
  while (at < text.size()) {
    if (text.compare(at, 6, "\n --- ") == 0) {
      at += 6;
      continue;
    }
    std::size_t open = text.find('[', at);
    std::size_t close = text.find("]  ", at);
    if (open == std::string::npos || close == std::string::npos || open > close) return "";
    std::string value = text.substr(at, open - at);
    long position = std::strtol(text.substr(open + 1, close - open - 1).c_str(), nullptr, 10);
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != value.npos)
      return "";
    if (expected_position < 0) {
      expected_position = position;
    } else {
      if (position != expected_position) return "";
      value = std::string(9 - value.size(), '0') + value;
    }
    expected_position -= 9;
    digits += value;
    ++groups;
    at = close + 3;
  }
  if (groups != plus || expected_position != -9) return "";
  return digits;
}

// ---- The cases -------------------------------------------------------------------------------

// A failed check of a peer's result.
bool Checked(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
  return ok;
}

// Add: x := x + y, then x := x + (-y): two additions per iteration, one of each kind of signs.
void AddVln(benchmark::State& state, int words) {
  auto in = Operands(Op::kAdd, words);
  Number x = ToVln(in[0]);
  Number y = ToVln(in[1]);
  in[1].negative = true;
  Number minus_y = ToVln(in[1]);
  Mpz x0(*x);
  if (!RunChecked(state, [&] { vln::Add(*y, *x); })) return;
  if (!Equal(*x, Expected(Op::kAdd, words)[0].get()))
    return FailUnless(state, false, "x + y differs from GMP");
  if (!RunChecked(state, [&] { vln::Add(*minus_y, *x); })) return;
  if (!Equal(*x, x0.get())) return FailUnless(state, false, "x + (-y) differs from GMP");
  for (auto _ : state) {
    vln::Add(*y, *x);
    vln::Add(*minus_y, *x);
    benchmark::DoNotOptimize(x->Words[0]);
  }
}

void AddGmp(benchmark::State& state, int words) {
  auto in = Operands(Op::kAdd, words);
  Mpz x(in[0]), y(in[1]), minus_y;
  mpz_neg(minus_y.get(), y.get());
  for (auto _ : state) {
    mpz_add(x.get(), x.get(), y.get());
    mpz_add(x.get(), x.get(), minus_y.get());
    benchmark::DoNotOptimize(x.get()->_mp_d[0]);
  }
}

void AddTom(benchmark::State& state, int words) {
  auto in = Operands(Op::kAdd, words);
  Tom x(in[0]), y(in[1]), sum;
  in[1].negative = true;
  Tom minus_y(in[1]);
  peers::Ok(mp_add(x.get(), y.get(), sum.get()));
  if (!Checked(state, Equal(sum.Words(), Expected(Op::kAdd, words)[0].get()), "sum differs"))
    return;
  for (auto _ : state) {
    peers::Ok(mp_add(x.get(), y.get(), x.get()));
    peers::Ok(mp_add(x.get(), minus_y.get(), x.get()));
    benchmark::DoNotOptimize(x.get()->dp[0]);
  }
}

void AddBoost(benchmark::State& state, int words) {
  auto in = Operands(Op::kAdd, words);
  peers::Boost x = peers::ToBoost(in[0]), y = peers::ToBoost(in[1]), minus_y = -y;
  if (!Checked(state, Equal(peers::WordsOf(x + y), Expected(Op::kAdd, words)[0].get()),
               "sum differs"))
    return;
  for (auto _ : state) {
    x += y;
    x += minus_y;
    benchmark::DoNotOptimize(x);
  }
}

// Multiply, and squares through the record API (op kSquare: Multiply given x as both
// operands): the unit multiplies in place, so each iteration also copies the first factor back.
void ProductVln(benchmark::State& state, Op op, int words) {
  auto in = Operands(op, words);
  Number a = ToVln(in[0]);
  Number y = ToVln(in.back());
  Number x = EmptyNumber();
  const vln::Vln& factor = op == Op::kSquare ? *x : *y;
  vln::Copy(*a, *x);
  if (!RunChecked(state, [&] { vln::Multiply(factor, *x); })) return;
  if (!Equal(*x, Expected(op, words)[0].get()))
    return FailUnless(state, false, "product differs from GMP");
  for (auto _ : state) {
    vln::Copy(*a, *x);
    vln::Multiply(factor, *x);
    benchmark::DoNotOptimize(x->Words[0]);
  }
}

// GMP's mpz_mul sees a square's one operand twice and squares.
void ProductGmp(benchmark::State& state, Op op, int words) {
  auto in = Operands(op, words);
  Mpz a(in[0]), y(in.back()), x;
  mpz_srcptr factor = op == Op::kSquare ? a.get() : y.get();
  mpz_realloc2(x.get(), 32 * static_cast<mp_bitcnt_t>(words) + 64);
  for (auto _ : state) {
    mpz_mul(x.get(), a.get(), factor);
    benchmark::DoNotOptimize(x.get()->_mp_d[0]);
  }
}

void MultiplyVln(benchmark::State& state, int words) {
  ProductVln(state, Op::kMultiply, words);
}
void MultiplyGmp(benchmark::State& state, int words) {
  ProductGmp(state, Op::kMultiply, words);
}
void SquarePublicVln(benchmark::State& state, int words) {
  ProductVln(state, Op::kSquare, words);
}
void SquarePublicGmp(benchmark::State& state, int words) {
  ProductGmp(state, Op::kSquare, words);
}

void MultiplyTom(benchmark::State& state, int words) {
  auto in = Operands(Op::kMultiply, words);
  Tom a(in[0]), y(in[1]), x;
  peers::Ok(mp_mul(a.get(), y.get(), x.get()));
  if (!Checked(state, Equal(x.Words(), Expected(Op::kMultiply, words)[0].get()),
               "product differs from GMP"))
    return;
  for (auto _ : state) {
    peers::Ok(mp_mul(a.get(), y.get(), x.get()));
    benchmark::DoNotOptimize(x.get()->dp[0]);
  }
}

void MultiplyBoost(benchmark::State& state, int words) {
  auto in = Operands(Op::kMultiply, words);
  peers::Boost a = peers::ToBoost(in[0]), y = peers::ToBoost(in[1]), x = a * y;
  if (!Checked(state, Equal(peers::WordsOf(x), Expected(Op::kMultiply, words)[0].get()),
               "product differs from GMP"))
    return;
  for (auto _ : state) {
    x = a * y;
    benchmark::DoNotOptimize(x);
  }
}

// Square, in the limb layer: a number of up to 1000 words has a square of up to 2000, more than a
// number holds. The unit's squaring of n limbs:
vln::nat::ArenaOf<vln::nat::kMaxArenaLimbs> bench_arena;

void SquareLimbs(Limb* r, const Limb* a, int n) {
  vln::nat::Sqr(r, a, n, bench_arena);
}

void SquareVln(benchmark::State& state, int words) {
  auto in = Operands(Op::kSquare, words);
  std::vector<Limb> a(vln::nat::kMaxLimbs), r(2 * vln::nat::kMaxLimbs);
  const int n = vln::nat::FromWords(a.data(), in[0].words.data(), words);
  SquareLimbs(r.data(), a.data(), n);
  SignedWords square;
  square.words.resize(static_cast<std::size_t>(2 * n * vln::nat::kWordsPerLimb));
  vln::nat::ToWords(square.words.data(), r.data(), static_cast<int>(square.words.size()));
  if (!Checked(state, Equal(square, Expected(Op::kSquare, words)[0].get()),
               "square differs from GMP"))
    return;
  for (auto _ : state) {
    SquareLimbs(r.data(), a.data(), n);
    benchmark::DoNotOptimize(r[0]);
  }
}

// GMP's squaring in its limb layer.
void SquareGmp(benchmark::State& state, int words) {
  Mpz a(Operands(Op::kSquare, words)[0]);
  const mp_size_t n = static_cast<mp_size_t>(mpz_size(a.get()));
  std::vector<mp_limb_t> r(static_cast<std::size_t>(2 * n));
  for (auto _ : state) {
    mpn_sqr(r.data(), mpz_limbs_read(a.get()), n);
    benchmark::DoNotOptimize(r[0]);
  }
}

void SquareTom(benchmark::State& state, int words) {
  Tom a(Operands(Op::kSquare, words)[0]), x;
  peers::Ok(mp_sqr(a.get(), x.get()));
  if (!Checked(state, Equal(x.Words(), Expected(Op::kSquare, words)[0].get()),
               "square differs from GMP"))
    return;
  for (auto _ : state) {
    peers::Ok(mp_sqr(a.get(), x.get()));
    benchmark::DoNotOptimize(x.get()->dp[0]);
  }
}

void SquareBoost(benchmark::State& state, int words) {
  peers::Boost a = peers::ToBoost(Operands(Op::kSquare, words)[0]), x = a * a;
  if (!Checked(state, Equal(peers::WordsOf(x), Expected(Op::kSquare, words)[0].get()),
               "square differs from GMP"))
    return;
  for (auto _ : state) {
    x = a * a;
    benchmark::DoNotOptimize(x);
  }
}

// Divide: a dividend of twice the divisor's words; the unit divides in place, so each iteration
// also copies the dividend back.
void DivideVln(benchmark::State& state, int words) {
  auto in = Operands(Op::kDivide, words);
  Number a = ToVln(in[0]);
  Number d = ToVln(in[1]);
  Number x = EmptyNumber();
  Number r = EmptyNumber();
  auto expected = Expected(Op::kDivide, words);
  vln::Copy(*a, *x);
  if (!RunChecked(state, [&] { vln::Divide(*d, *r, *x); })) return;
  if (!Equal(*x, expected[0].get()) || !Equal(*r, expected[1].get()))
    return FailUnless(state, false, "quotient or remainder differs from GMP");
  for (auto _ : state) {
    vln::Copy(*a, *x);
    vln::Divide(*d, *r, *x);
    benchmark::DoNotOptimize(x->Words[0]);
  }
}

// The same in the limb layer, for a dividend longer than a number holds.
void DivideLimbsVln(benchmark::State& state, int words) {
  auto in = Operands(Op::kDivideLimbs, words);
  std::vector<Limb> a(2 * vln::nat::kMaxLimbs), d(vln::nat::kMaxLimbs);
  std::vector<Limb> q(2 * vln::nat::kMaxLimbs), r(vln::nat::kMaxLimbs);
  const int an = vln::nat::FromWords(a.data(), in[0].words.data(), 2 * words);
  const int dn = vln::nat::FromWords(d.data(), in[1].words.data(), words);
  vln::nat::DivRem(q.data(), r.data(), a.data(), an, d.data(), dn, bench_arena);
  auto expected = Expected(Op::kDivideLimbs, words);
  SignedWords quotient, remainder;
  quotient.words.resize(static_cast<std::size_t>((an - dn + 1) * vln::nat::kWordsPerLimb));
  remainder.words.resize(static_cast<std::size_t>(dn * vln::nat::kWordsPerLimb));
  vln::nat::ToWords(quotient.words.data(), q.data(), static_cast<int>(quotient.words.size()));
  vln::nat::ToWords(remainder.words.data(), r.data(), static_cast<int>(remainder.words.size()));
  if (!Checked(state, Equal(quotient, expected[0].get()) && Equal(remainder, expected[1].get()),
               "quotient or remainder differs from GMP"))
    return;
  for (auto _ : state) {
    vln::nat::DivRem(q.data(), r.data(), a.data(), an, d.data(), dn, bench_arena);
    benchmark::DoNotOptimize(q[0]);
  }
}

void DivideGmp(benchmark::State& state, int words) {
  auto in = Operands(Op::kDivide, words);
  Mpz a(in[0]), d(in[1]), q, r;
  for (auto _ : state) {
    mpz_tdiv_qr(q.get(), r.get(), a.get(), d.get());
    benchmark::DoNotOptimize(q.get()->_mp_d[0]);
  }
}

// GMP's division in its limb layer.
void DivideLimbsGmp(benchmark::State& state, int words) {
  auto in = Operands(Op::kDivideLimbs, words);
  Mpz a(in[0]), d(in[1]);
  const mp_size_t an = static_cast<mp_size_t>(mpz_size(a.get()));
  const mp_size_t dn = static_cast<mp_size_t>(mpz_size(d.get()));
  std::vector<mp_limb_t> q(static_cast<std::size_t>(an - dn + 1)), r(static_cast<std::size_t>(dn));
  for (auto _ : state) {
    mpn_tdiv_qr(q.data(), r.data(), 0, mpz_limbs_read(a.get()), an, mpz_limbs_read(d.get()), dn);
    benchmark::DoNotOptimize(q[0]);
  }
}

void DivideTom(benchmark::State& state, int words) {
  auto in = Operands(Op::kDivide, words);
  Tom a(in[0]), d(in[1]), q, r;
  auto expected = Expected(Op::kDivide, words);
  peers::Ok(mp_div(a.get(), d.get(), q.get(), r.get()));
  if (!Checked(state, Equal(q.Words(), expected[0].get()) && Equal(r.Words(), expected[1].get()),
               "quotient or remainder differs from GMP"))
    return;
  for (auto _ : state) {
    peers::Ok(mp_div(a.get(), d.get(), q.get(), r.get()));
    benchmark::DoNotOptimize(q.get()->dp[0]);
  }
}

void DivideBoost(benchmark::State& state, int words) {
  auto in = Operands(Op::kDivide, words);
  peers::Boost a = peers::ToBoost(in[0]), d = peers::ToBoost(in[1]), q, r;
  auto expected = Expected(Op::kDivide, words);
  boost::multiprecision::divide_qr(a, d, q, r);
  if (!Checked(state,
               Equal(peers::WordsOf(q), expected[0].get()) &&
                   Equal(peers::WordsOf(r), expected[1].get()),
               "quotient or remainder differs from GMP"))
    return;
  for (auto _ : state) {
    boost::multiprecision::divide_qr(a, d, q, r);
    benchmark::DoNotOptimize(q);
  }
}

// Decimal output: the unit's mode 0 to a console that drops the text, the others into a string.
void OutputVln(benchmark::State& state, int words) {
  Number x = ToVln(Operands(Op::kOutput, words)[0]);
  if (!RunChecked(state, [&] { vln::WriteVln(0, *x); })) return;
  if (DigitsOf(services.captured) != Expected(Op::kOutput, words)[0].Text(10))
    return FailUnless(state, false, "decimal text differs from GMP's digits");
  for (auto _ : state) {
    vln::WriteVln(0, *x);
    benchmark::ClobberMemory();
  }
}

void OutputGmp(benchmark::State& state, int words) {
  Mpz x(Operands(Op::kOutput, words)[0]);
  std::vector<char> text(mpz_sizeinbase(x.get(), 10) + 2);
  for (auto _ : state) {
    mpz_get_str(text.data(), 10, x.get());
    benchmark::DoNotOptimize(text[0]);
  }
}

void OutputTom(benchmark::State& state, int words) {
  Tom x(Operands(Op::kOutput, words)[0]);
  int size = 0;
  peers::Ok(mp_radix_size(x.get(), 10, &size));
  std::vector<char> text(static_cast<std::size_t>(size) + 1);
  peers::Ok(mp_to_radix(x.get(), text.data(), text.size(), nullptr, 10));
  if (!Checked(state, text.data() == Expected(Op::kOutput, words)[0].Text(10),
               "decimal text differs from GMP's"))
    return;
  for (auto _ : state) {
    peers::Ok(mp_to_radix(x.get(), text.data(), text.size(), nullptr, 10));
    benchmark::DoNotOptimize(text[0]);
  }
}

void OutputBoost(benchmark::State& state, int words) {
  peers::Boost x = peers::ToBoost(Operands(Op::kOutput, words)[0]);
  if (!Checked(state, x.str() == Expected(Op::kOutput, words)[0].Text(10),
               "decimal text differs from GMP's"))
    return;
  for (auto _ : state) {
    std::string text = x.str();
    benchmark::DoNotOptimize(text[0]);
  }
}

// A negative number's signed decimal text read into a number, and written into a buffer, against
// mpz_set_str and mpz_get_str.
void ParseVln(benchmark::State& state, int words) {
  const std::vector<Mpz> expected = Expected(Op::kText, words);
  const std::string text = expected[0].Text(10);
  Number x = ToVln(SignedWords{});
  if (!Checked(state, vln::ParseVln(text, *x) && Equal(*x, expected[0].get()),
               "value read differs from GMP's"))
    return;
  for (auto _ : state) {
    vln::ParseVln(text, *x);
    benchmark::ClobberMemory();
  }
}
void ParseGmp(benchmark::State& state, int words) {
  const std::string text = Expected(Op::kText, words)[0].Text(10);
  Mpz x;
  for (auto _ : state) {
    mpz_set_str(x.get(), text.c_str(), 10);
    benchmark::ClobberMemory();
  }
}
void FormatVln(benchmark::State& state, int words) {
  Number x = ToVln(Operands(Op::kText, words)[0]);
  std::vector<char> text(vln::kMaxDecimalText + 1);
  vln::FormatDecimal(*x, text.data(), text.size());
  if (!Checked(state, text.data() == Expected(Op::kText, words)[0].Text(10),
               "decimal text differs from GMP's"))
    return;
  for (auto _ : state) {
    vln::FormatDecimal(*x, text.data(), text.size());
    benchmark::DoNotOptimize(text[0]);
  }
}
void FormatGmp(benchmark::State& state, int words) {
  Mpz x(Operands(Op::kText, words)[0]);
  std::vector<char> text(mpz_sizeinbase(x.get(), 10) + 2);
  for (auto _ : state) {
    mpz_get_str(text.data(), 10, x.get());
    benchmark::DoNotOptimize(text[0]);
  }
}

// Square root in place, so each iteration also copies the radicand back; the dots are dropped.
void RootVln(benchmark::State& state, int words) {
  SignedWords in = Operands(Op::kRoot, words)[0];
  Number a = ToVln(in);
  Number x = EmptyNumber();
  vln::Copy(*a, *x);
  if (!RunChecked(state, [&] { vln::Root(2, *x); })) return;
  if (!Equal(*x, Expected(Op::kRoot, words)[0].get()))
    return FailUnless(state, false, "root differs from GMP");
  if (services.captured.find_first_not_of('.') != std::string::npos)
    return FailUnless(state, false, "Root wrote more than its dots");
  Mpz same(in);
  if (services.captured.size() != static_cast<std::size_t>(gmp_bench::NewtonSqrt()(same.get())))
    return FailUnless(state, false, "Root wrote another number of dots than its passes");
  for (auto _ : state) {
    vln::Copy(*a, *x);
    vln::Root(2, *x);
    benchmark::DoNotOptimize(x->Words[0]);
  }
}

// GMP running the unit's own Newton passes: the reference of the unit's Root.
void RootGmpPasses(benchmark::State& state, int words) {
  Mpz a(Operands(Op::kRoot, words)[0]), x;
  gmp_bench::NewtonSqrt newton;
  mpz_set(x.get(), a.get());
  newton(x.get());
  if (!Checked(state, mpz_cmp(x.get(), Expected(Op::kRoot, words)[0].get()) == 0,
               "passes give no root"))
    return;
  for (auto _ : state) {
    mpz_set(x.get(), a.get());
    newton(x.get());
    benchmark::DoNotOptimize(x.get()->_mp_d[0]);
  }
}

// The libraries' own integer square roots, for a view of what another method gives.
void RootGmp(benchmark::State& state, int words) {
  Mpz a(Operands(Op::kRoot, words)[0]), root;
  for (auto _ : state) {
    mpz_sqrt(root.get(), a.get());
    benchmark::DoNotOptimize(root.get()->_mp_d[0]);
  }
}

void RootTom(benchmark::State& state, int words) {
  Tom a(Operands(Op::kRoot, words)[0]), root;
  peers::Ok(mp_sqrt(a.get(), root.get()));
  if (!Checked(state, Equal(root.Words(), Expected(Op::kRoot, words)[0].get()),
               "root differs from GMP"))
    return;
  for (auto _ : state) {
    peers::Ok(mp_sqrt(a.get(), root.get()));
    benchmark::DoNotOptimize(root.get()->dp[0]);
  }
}

void RootBoost(benchmark::State& state, int words) {
  peers::Boost a = peers::ToBoost(Operands(Op::kRoot, words)[0]), root = sqrt(a);
  if (!Checked(state, Equal(peers::WordsOf(root), Expected(Op::kRoot, words)[0].get()),
               "root differs from GMP"))
    return;
  for (auto _ : state) {
    root = sqrt(a);
    benchmark::DoNotOptimize(root);
  }
}

// 10^e as the root program forms it for a precision of e/2: SetInt(10), then Power(e).
void PowerVln(benchmark::State& state, int e) {
  Number x = EmptyNumber();
  vln::SetInt(10, *x);
  if (!RunChecked(state, [&] { vln::Power(static_cast<std::int16_t>(e), *x); })) return;
  if (!Equal(*x, Expected(Op::kPower, e)[0].get()))
    return FailUnless(state, false, "power differs from GMP");
  for (auto _ : state) {
    vln::SetInt(10, *x);
    vln::Power(static_cast<std::int16_t>(e), *x);
    benchmark::DoNotOptimize(x->Words[0]);
  }
}

void PowerGmp(benchmark::State& state, int e) {
  Mpz x;
  for (auto _ : state) {
    mpz_ui_pow_ui(x.get(), 10, static_cast<unsigned long>(e));
    benchmark::DoNotOptimize(x.get()->_mp_d[0]);
  }
}

void PowerTom(benchmark::State& state, int e) {
  Tom ten, x;
  mp_set(ten.get(), 10);
  peers::Ok(mp_expt_u32(ten.get(), static_cast<std::uint32_t>(e), x.get()));
  if (!Checked(state, Equal(x.Words(), Expected(Op::kPower, e)[0].get()), "power differs")) return;
  for (auto _ : state) {
    peers::Ok(mp_expt_u32(ten.get(), static_cast<std::uint32_t>(e), x.get()));
    benchmark::DoNotOptimize(x.get()->dp[0]);
  }
}

void PowerBoost(benchmark::State& state, int e) {
  const peers::Boost ten = 10;
  peers::Boost x = pow(ten, static_cast<unsigned>(e));
  if (!Checked(state, Equal(peers::WordsOf(x), Expected(Op::kPower, e)[0].get()), "power differs"))
    return;
  for (auto _ : state) {
    x = pow(ten, static_cast<unsigned>(e));
    benchmark::DoNotOptimize(x);
  }
}

// ---- Registration and the results ------------------------------------------------------------

using Bench = void (*)(benchmark::State&, int);

struct Case {
  std::string name;
  std::string operation;  // the panel of the picture
  Op op;
  int size;       // operand size in words (for Power, the exponent)
  int calls;      // operations per iteration: times are given per operation
  double target;  // the largest ratio to GMP allowed, 0 for none
  Bench vln, gmp, tommath, boost;
};

Case MultiplyCase(int n, double target) {
  const std::string w = std::to_string(n);
  return {"Multiply " + w + "x" + w + " words",
          "Multiply",
          Op::kMultiply,
          n,
          1,
          target,
          MultiplyVln,
          MultiplyGmp,
          MultiplyTom,
          MultiplyBoost};
}

// x · x through the record API, or in the limb layer, where a square is not limited to a number.
Case SquareCase(int n, double target, bool limb_layer = false) {
  const std::string layer = limb_layer ? ", limb layer" : "";
  return {"Square " + std::to_string(n) + " words" + layer,
          "Square" + layer,
          Op::kSquare,
          n,
          1,
          target,
          limb_layer ? SquareVln : SquarePublicVln,
          limb_layer ? SquareGmp : SquarePublicGmp,
          SquareTom,
          SquareBoost};
}

Case DivideCase(int n, double target) {
  return {"Divide " + std::to_string(2 * n) + "/" + std::to_string(n) + " words",
          "Divide",
          Op::kDivide,
          n,
          1,
          target,
          DivideVln,
          DivideGmp,
          DivideTom,
          DivideBoost};
}

Case ParseCase(int n) {
  return {"ParseVln " + std::to_string(n) + " words",
          "ParseVln",
          Op::kText,
          n,
          1,
          0,
          ParseVln,
          ParseGmp,
          nullptr,
          nullptr};
}
Case FormatCase(int n) {
  return {"FormatDecimal " + std::to_string(n) + " words",
          "FormatDecimal",
          Op::kText,
          n,
          1,
          0,
          FormatVln,
          FormatGmp,
          nullptr,
          nullptr};
}

Case OutputCase(int n, double target) {
  return {"Output " + std::to_string(n) + " words",
          "Output",
          Op::kOutput,
          n,
          1,
          target,
          OutputVln,
          OutputGmp,
          OutputTom,
          OutputBoost};
}

// The unit's Root against GMP on the same passes, the case with a target.
Case RootCase(int n, double target) {
  return {"Root(2) " + std::to_string(n) + " words",
          "Root(2) same passes",
          Op::kRoot,
          n,
          1,
          target,
          RootVln,
          RootGmpPasses,
          nullptr,
          nullptr};
}

// The unit's Root against each library's own square root.
Case SqrtCase(int n) {
  return {"Root(2) " + std::to_string(n) + " words vs mpz_sqrt",
          "Root(2) vs own sqrt",
          Op::kRoot,
          n,
          1,
          0,
          RootVln,
          RootGmp,
          RootTom,
          RootBoost};
}

// The ratio to GMP that long products aim at: well below GMP where the unit multiplies in
// 52-bit digits (AVX-512 IFMA, unless VLN_KERNELS, VLN_NO_IFMA or the build turns them off), level
// with it where mulx/adx is all there is.
double LongProductTarget() {
  return vln::nat::cpu::RunsIfma() ? 0.8 : 1.0;
}

const std::vector<Case>& Cases() {
  static const double long_products = LongProductTarget();
  static const std::vector<Case> cases = {
      {"Add 1000+1000 words", "Add", Op::kAdd, 1000, 2, 1.0, AddVln, AddGmp, AddTom, AddBoost},
      MultiplyCase(10, 1.0),
      MultiplyCase(25, 1.0),
      MultiplyCase(50, 1.0),
      MultiplyCase(100, 1.0),
      MultiplyCase(175, long_products),
      MultiplyCase(250, long_products),
      MultiplyCase(500, long_products),
      SquareCase(10, 1.0),
      SquareCase(25, 1.0),
      SquareCase(50, 1.0),
      SquareCase(100, 1.0),
      SquareCase(250, long_products),
      SquareCase(500, long_products),
      SquareCase(10, 1.0, true),
      SquareCase(25, 1.0, true),
      SquareCase(50, 1.0, true),
      SquareCase(100, 1.0, true),
      SquareCase(250, long_products, true),
      SquareCase(500, long_products, true),
      SquareCase(1000, long_products, true),
      DivideCase(10, 1.0),
      DivideCase(25, 1.0),
      DivideCase(50, 1.0),
      DivideCase(100, 1.0),
      DivideCase(175, 1.0),
      DivideCase(375, 1.0),
      DivideCase(500, 1.0),
      {"Divide 2000/1000 words, limb layer", "Divide", Op::kDivideLimbs, 1000, 1, 1.0,
       DivideLimbsVln, DivideLimbsGmp, DivideTom, DivideBoost},
      OutputCase(10, 0.8),
      OutputCase(100, 0.8),
      OutputCase(500, 0.8),
      OutputCase(1000, 0.8),
      ParseCase(10),
      ParseCase(100),
      ParseCase(500),
      ParseCase(1000),
      FormatCase(10),
      FormatCase(100),
      FormatCase(500),
      FormatCase(1000),
      RootCase(20, 0),
      RootCase(200, 0.8),
      RootCase(1000, 0.8),
      SqrtCase(20),
      SqrtCase(200),
      SqrtCase(1000),
      // The root program's first step for p = 2405.
      {"Power 10^4810", "Power", Op::kPower, 4810, 1, 1.0, PowerVln, PowerGmp, PowerTom,
       PowerBoost},
  };
  return cases;
}

const char* const kLibraries[] = {"vln", "gmp", "tommath", "boost"};

struct Result {
  double ns = 0;  // real time per iteration
  std::string error;
};

// The console reporter, keeping every run's time for the results file.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  KeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      Result& result = results[run.benchmark_name()];
      if (run.error_occurred) {
        result.error = run.error_message;
      } else {  // the fastest repetition: the others met more of the machine's other work
        const double ns = run.GetAdjustedRealTime() * Multiplier(run.time_unit);
        if (result.ns == 0 || ns < result.ns) result.ns = ns;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, Result> results;

 private:
  static double Multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
    }
  }
};

// One line per case that ran: its name and panel (quoted: they may hold a comma), size, target,
// then per library the time per operation in ns (empty if it has none) and the errors, commas
// replaced.
void WriteCsv(const std::string& path, const std::map<std::string, Result>& results) {
  std::ofstream out(path);
  out.precision(3);
  out << std::fixed;
  out << "case,operation,words,target,vln_ns,gmp_ns,tommath_ns,boost_ns,error\n";
  for (const Case& c : Cases()) {
    if (results.find(c.name + "/vln") == results.end()) continue;  // filtered out
    out << '"' << c.name << "\",\"" << c.operation << "\"," << c.size << ',' << c.target;
    std::string errors;
    for (const char* library : kLibraries) {
      out << ',';
      auto result = results.find(c.name + "/" + library);
      if (result == results.end()) continue;
      if (!result->second.error.empty()) {
        errors += std::string(errors.empty() ? "" : "; ") + library + ": " + result->second.error;
      } else {
        out << result->second.ns / c.calls;
      }
    }
    for (char& ch : errors) ch = ch == ',' || ch == '\n' ? ';' : ch;
    out << ',' << errors << '\n';
  }
}

// For bench/python_bench.py: each case of an operation that Python's int has, with its operands
// and GMP's results in hexadecimal (decimal text for Output).
void WriteOperands(const std::string& path) {
  std::ofstream out(path);
  out << "[\n";
  const char* separator = "";
  for (const Case& c : Cases()) {
    if (c.op == Op::kRoot || c.op == Op::kText) continue;
    static const char* const kNames[] = {"add",    "multiply", "square", "divide",
                                         "divide", "output",   "root",   "power"};
    out << separator << "{\"case\": \"" << c.name << "\", \"operation\": \""
        << kNames[static_cast<int>(c.op)] << "\", \"size\": " << c.size << ", \"operands\": [";
    const char* comma = "";
    for (const SignedWords& x : Operands(c.op, c.size)) {
      out << comma << '"' << Mpz(x).Text(16) << '"';
      comma = ", ";
    }
    out << "], \"expected\": [";
    comma = "";
    for (const Mpz& x : Expected(c.op, c.size)) {
      out << comma << '"' << x.Text(c.op == Op::kOutput ? 10 : 16) << '"';
      comma = ", ";
    }
    out << "]}";
    separator = ",\n";
  }
  out << "\n]\n";
}

// Takes --NAME=VALUE out of the arguments; "" if it is not there.
std::string TakeOption(int& argc, char** argv, const std::string& name) {
  const std::string prefix = "--" + name + "=";
  std::string value;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
      value = argv[i] + prefix.size();
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  vln::SetSink(&services);
  vln::SetMaxWords(vln::kMaxCapacity);
  vln::AllocWork();

  const std::string csv = TakeOption(argc, argv, "csv");
  const std::string operands = TakeOption(argc, argv, "operands");
  if (!operands.empty()) WriteOperands(operands);

  for (const Case& c : Cases()) {
    const Bench benches[] = {c.vln, c.gmp, c.tommath, c.boost};
    for (int i = 0; i < 4; ++i) {
      if (benches[i] == nullptr) continue;
      const int size = c.size;
      benchmark::RegisterBenchmark((c.name + "/" + kLibraries[i]).c_str(),
                                   [f = benches[i], size](benchmark::State& s) { f(s, size); });
    }
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!csv.empty()) WriteCsv(csv, reporter.results);
  std::fflush(stdout);  // before the unit's start-up line, which its console writes at exit
  return 0;
}
