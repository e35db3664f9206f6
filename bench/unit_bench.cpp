// The unit's operations against GMP on the same operands. Each case runs as two benchmarks,
// "<case>/vln" and "<case>/gmp"; after the run a table pairs them and gives the ratio.
//
// Before a case is timed its result is checked against GMP once, so that a wrong or unfinished
// operation fails its case instead of being timed.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gmp_newton.hpp"
#include "platform/platform.hpp"
#include "vln/vln.hpp"

namespace {

// Thrown by BenchServices::Exit in place of ending the process.
struct ProgramEnd {
  int code;
};

// Services for benchmarks: console output is dropped (or kept while a result is checked), the
// heap is malloc, and an end of the program is thrown so that only its case fails.
class BenchServices : public platform::Services {
 public:
  void Write(std::string_view text) override {
    if (capture) captured += text;
  }
  std::int16_t ReadInt() override { return 0; }
  bool KeyPressed() override { return false; }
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

BenchServices services;

// ---- Operands --------------------------------------------------------------------------------

using Number = std::unique_ptr<vln::Vln>;

// A number of full capacity with `words` random words, its top word in [1, top_max].
Number RandomNumber(int words, std::uint32_t seed, std::uint16_t top_max = 0xFFFF) {
  std::mt19937 random(seed);
  std::vector<std::uint16_t> w(static_cast<std::size_t>(words));
  for (auto& word : w) word = static_cast<std::uint16_t>(random());
  if (words > 0) w.back() = static_cast<std::uint16_t>(1 + random() % top_max);
  Number x = std::make_unique<vln::Vln>();
  vln::Init(static_cast<std::int16_t>(words), vln::kMaxCapacity, 1, w.data(), *x);
  return x;
}

Number EmptyNumber() {
  Number x = std::make_unique<vln::Vln>();
  vln::Init(0, vln::kMaxCapacity, 1, nullptr, *x);
  return x;
}

Number Negated(const vln::Vln& y) {
  Number x = EmptyNumber();
  vln::Copy(y, *x);
  x->Sign = static_cast<std::int16_t>(-x->Sign);
  return x;
}

// A GMP integer that frees itself.
class Mpz {
 public:
  Mpz() { mpz_init(z_); }
  explicit Mpz(const vln::Vln& x) {
    mpz_init(z_);
    if (x.Len > 0) mpz_import(z_, static_cast<std::size_t>(x.Len), -1, 2, 0, 0, x.Words);
    if (x.Sign < 0) mpz_neg(z_, z_);
  }
  ~Mpz() { mpz_clear(z_); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  mpz_ptr get() { return z_; }
  mpz_srcptr get() const { return z_; }

 private:
  mpz_t z_;
};

bool Equal(const vln::Vln& x, mpz_srcptr expected) {
  Mpz value(x);
  return mpz_cmp(value.get(), expected) == 0;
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

// x := x + y, then x := x + (-y): two additions per iteration, one of each kind of signs.
void AddVln(benchmark::State& state, int words) {
  Number x = RandomNumber(words, 1, 0x7FFF);
  Number y = RandomNumber(words, 2, 0x7FFF);
  Number minus_y = Negated(*y);
  Mpz x0(*x), sum(*x);
  mpz_add(sum.get(), x0.get(), Mpz(*y).get());
  if (!RunChecked(state, [&] { vln::Add(*y, *x); })) return;
  if (!Equal(*x, sum.get())) return FailUnless(state, false, "x + y differs from GMP");
  if (!RunChecked(state, [&] { vln::Add(*minus_y, *x); })) return;
  if (!Equal(*x, x0.get())) return FailUnless(state, false, "x + (-y) differs from GMP");
  for (auto _ : state) {
    vln::Add(*y, *x);
    vln::Add(*minus_y, *x);
    benchmark::DoNotOptimize(x->Words[0]);
  }
}

void AddGmp(benchmark::State& state, int words) {
  Mpz x(*RandomNumber(words, 1, 0x7FFF));
  Mpz y(*RandomNumber(words, 2, 0x7FFF));
  Mpz minus_y;
  mpz_neg(minus_y.get(), y.get());
  for (auto _ : state) {
    mpz_add(x.get(), x.get(), y.get());
    mpz_add(x.get(), x.get(), minus_y.get());
    benchmark::DoNotOptimize(x.get()->_mp_d[0]);
  }
}

// The unit multiplies in place, so each iteration also copies the first factor back.
void MultiplyVln(benchmark::State& state, int words) {
  Number a = RandomNumber(words, 3);
  Number y = RandomNumber(words, 4);
  Number x = EmptyNumber();
  Mpz product;
  mpz_mul(product.get(), Mpz(*a).get(), Mpz(*y).get());
  vln::Copy(*a, *x);
  if (!RunChecked(state, [&] { vln::Multiply(*y, *x); })) return;
  if (!Equal(*x, product.get())) return FailUnless(state, false, "product differs from GMP");
  for (auto _ : state) {
    vln::Copy(*a, *x);
    vln::Multiply(*y, *x);
    benchmark::DoNotOptimize(x->Words[0]);
  }
}

void MultiplyGmp(benchmark::State& state, int words) {
  Mpz a(*RandomNumber(words, 3));
  Mpz y(*RandomNumber(words, 4));
  Mpz x;
  mpz_realloc2(x.get(), 32 * static_cast<mp_bitcnt_t>(words) + 64);
  for (auto _ : state) {
    mpz_mul(x.get(), a.get(), y.get());
    benchmark::DoNotOptimize(x.get()->_mp_d[0]);
  }
}

// A dividend of twice the divisor's words; the unit divides in place, so each iteration also
// copies the dividend back.
void DivideVln(benchmark::State& state, int words) {
  Number a = RandomNumber(2 * words, 5);
  Number d = RandomNumber(words, 6);
  Number x = EmptyNumber();
  Number r = EmptyNumber();
  Mpz q, rem;
  mpz_tdiv_qr(q.get(), rem.get(), Mpz(*a).get(), Mpz(*d).get());
  vln::Copy(*a, *x);
  if (!RunChecked(state, [&] { vln::Divide(*d, *r, *x); })) return;
  if (!Equal(*x, q.get()) || !Equal(*r, rem.get()))
    return FailUnless(state, false, "quotient or remainder differs from GMP");
  for (auto _ : state) {
    vln::Copy(*a, *x);
    vln::Divide(*d, *r, *x);
    benchmark::DoNotOptimize(x->Words[0]);
  }
}

void DivideGmp(benchmark::State& state, int words) {
  Mpz a(*RandomNumber(2 * words, 5));
  Mpz d(*RandomNumber(words, 6));
  Mpz q, r;
  for (auto _ : state) {
    mpz_tdiv_qr(q.get(), r.get(), a.get(), d.get());
    benchmark::DoNotOptimize(q.get()->_mp_d[0]);
  }
}

// Decimal output, mode 0, to a console that drops the text.
void OutputVln(benchmark::State& state, int words) {
  Number x = RandomNumber(words, 7);
  Mpz value(*x);
  std::vector<char> expected(mpz_sizeinbase(value.get(), 10) + 2);
  mpz_get_str(expected.data(), 10, value.get());
  if (!RunChecked(state, [&] { vln::WriteVln(0, *x); })) return;
  if (DigitsOf(services.captured) != expected.data())
    return FailUnless(state, false, "decimal text differs from GMP's digits");
  for (auto _ : state) {
    vln::WriteVln(0, *x);
    benchmark::ClobberMemory();
  }
}

void OutputGmp(benchmark::State& state, int words) {
  Mpz x(*RandomNumber(words, 7));
  std::vector<char> text(mpz_sizeinbase(x.get(), 10) + 2);
  for (auto _ : state) {
    mpz_get_str(text.data(), 10, x.get());
    benchmark::DoNotOptimize(text[0]);
  }
}

// Square root in place, so each iteration also copies the radicand back; the dots are dropped.
void RootVln(benchmark::State& state, int words) {
  Number a = RandomNumber(words, 8);
  Number x = EmptyNumber();
  Mpz root;
  mpz_sqrt(root.get(), Mpz(*a).get());
  vln::Copy(*a, *x);
  if (!RunChecked(state, [&] { vln::Root(2, *x); })) return;
  if (!Equal(*x, root.get())) return FailUnless(state, false, "root differs from GMP");
  if (services.captured.find_first_not_of('.') != std::string::npos)
    return FailUnless(state, false, "Root wrote more than its dots");
  Mpz same(*a);
  if (services.captured.size() != static_cast<std::size_t>(gmp_bench::NewtonSqrt()(same.get())))
    return FailUnless(state, false, "Root wrote another number of dots than its passes");
  for (auto _ : state) {
    vln::Copy(*a, *x);
    vln::Root(2, *x);
    benchmark::DoNotOptimize(x->Words[0]);
  }
}

void RootGmp(benchmark::State& state, int words) {
  Mpz a(*RandomNumber(words, 8));
  Mpz root;
  for (auto _ : state) {
    mpz_sqrt(root.get(), a.get());
    benchmark::DoNotOptimize(root.get()->_mp_d[0]);
  }
}

// 10^e as the root program forms it for a precision of e/2: SetInt(10), then Power(e).
void PowerVln(benchmark::State& state, int e) {
  Number x = EmptyNumber();
  Mpz expected;
  mpz_ui_pow_ui(expected.get(), 10, static_cast<unsigned long>(e));
  vln::SetInt(10, *x);
  if (!RunChecked(state, [&] { vln::Power(static_cast<std::int16_t>(e), *x); })) return;
  if (!Equal(*x, expected.get())) return FailUnless(state, false, "power differs from GMP");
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

// GMP running the unit's own Newton passes: how much of the gap to mpz_sqrt is the method.
void RootGmpPasses(benchmark::State& state, int words) {
  Mpz a(*RandomNumber(words, 8));
  Mpz x, root;
  mpz_sqrt(root.get(), a.get());
  gmp_bench::NewtonSqrt newton;
  mpz_set(x.get(), a.get());
  newton(x.get());
  if (mpz_cmp(x.get(), root.get()) != 0) return FailUnless(state, false, "passes give no root");
  for (auto _ : state) {
    mpz_set(x.get(), a.get());
    newton(x.get());
    benchmark::DoNotOptimize(x.get()->_mp_d[0]);
  }
}

// ---- Registration and the summary ------------------------------------------------------------

struct Case {
  std::string name;
  int words;  // operand size in words (for Power, the exponent)
  void (*vln)(benchmark::State&, int);
  void (*gmp)(benchmark::State&, int);
  int calls;      // operations per iteration: times are given per operation
  double target;  // the largest ratio allowed, 0 for none
  // A second reference, "<name>/gmp-passes": GMP on the unit's own method.
  void (*gmp_passes)(benchmark::State&, int) = nullptr;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Add 1000+1000", 1000, AddVln, AddGmp, 2, 0},
      {"Multiply 10x10", 10, MultiplyVln, MultiplyGmp, 1, 0},
      {"Multiply 100x100", 100, MultiplyVln, MultiplyGmp, 1, 0},
      {"Multiply 500x500", 500, MultiplyVln, MultiplyGmp, 1, 10},
      {"Divide 20/10", 10, DivideVln, DivideGmp, 1, 0},
      {"Divide 200/100", 100, DivideVln, DivideGmp, 1, 0},
      {"Divide 1000/500", 500, DivideVln, DivideGmp, 1, 10},
      {"Output 10", 10, OutputVln, OutputGmp, 1, 0},
      {"Output 100", 100, OutputVln, OutputGmp, 1, 0},
      {"Output 1000", 1000, OutputVln, OutputGmp, 1, 10},
      {"Root(2) 20", 20, RootVln, RootGmp, 1, 0, RootGmpPasses},
      {"Root(2) 200", 200, RootVln, RootGmp, 1, 0, RootGmpPasses},
      {"Root(2) 1000", 1000, RootVln, RootGmp, 1, 10, RootGmpPasses},
      // Not a case of its own: the root program's first step for p = 2405.
      {"Power 10^4810", 4810, PowerVln, PowerGmp, 1, 0},
  };
  return cases;
}

struct Result {
  double ns = 0;  // real time per iteration
  std::string error;
};

// The console reporter, keeping every run's time for the summary.
class PairingReporter : public benchmark::ConsoleReporter {
 public:
  PairingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      Result& result = results[run.benchmark_name()];
      if (run.error_occurred) {
        result.error = run.error_message;
      } else {
        result.ns = run.GetAdjustedRealTime() * Multiplier(run.time_unit);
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

std::string FormatTime(double ns) {
  char text[32];
  if (ns < 1e3) {
    std::snprintf(text, sizeof text, "%.0f ns", ns);
  } else if (ns < 1e6) {
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  }
  return text;
}

// Prints the pairs as a Markdown table, times per operation.
void PrintSummary(const std::map<std::string, Result>& results) {
  std::printf("\n| case (words) | vln | GMP | vln / GMP | target |\n");
  std::printf("|---|---:|---:|---:|---|\n");
  for (const Case& c : Cases()) {
    auto vln = results.find(c.name + "/vln");
    auto gmp = results.find(c.name + "/gmp");
    if (vln == results.end() || gmp == results.end()) continue;  // filtered out
    std::string target = c.target > 0 ? "<= " + std::to_string(static_cast<int>(c.target)) : "";
    if (!vln->second.error.empty() || !gmp->second.error.empty()) {
      std::printf("| %s | %s | | | %s |\n", c.name.c_str(),
                  (vln->second.error + gmp->second.error).c_str(), target.c_str());
      continue;
    }
    double ratio = vln->second.ns / gmp->second.ns;
    if (c.target > 0) target += ratio <= c.target ? " met" : " MISSED";
    std::printf("| %s | %s | %s | %.1f | %s |\n", c.name.c_str(),
                FormatTime(vln->second.ns / c.calls).c_str(),
                FormatTime(gmp->second.ns / c.calls).c_str(), ratio, target.c_str());
    auto passes = results.find(c.name + "/gmp-passes");
    if (passes != results.end() && passes->second.error.empty()) {
      std::printf("| %s, GMP on the same Newton passes | %s | %s | %.1f | |\n", c.name.c_str(),
                  FormatTime(vln->second.ns).c_str(), FormatTime(passes->second.ns).c_str(),
                  vln->second.ns / passes->second.ns);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::Install(&services);
  vln::SetMaxWords(vln::kMaxCapacity);
  vln::AllocWork();

  for (const Case& c : Cases()) {
    const int words = c.words;
    benchmark::RegisterBenchmark((c.name + "/vln").c_str(),
                                 [f = c.vln, words](benchmark::State& s) { f(s, words); });
    benchmark::RegisterBenchmark((c.name + "/gmp").c_str(),
                                 [f = c.gmp, words](benchmark::State& s) { f(s, words); });
    if (c.gmp_passes != nullptr) {
      benchmark::RegisterBenchmark((c.name + "/gmp-passes").c_str(),
                                   [f = c.gmp_passes, words](benchmark::State& s) { f(s, words); });
    }
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintSummary(reporter.results);
  std::fflush(stdout);  // before the unit's start-up line, which its console writes at exit
  return 0;
}
