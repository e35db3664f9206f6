// Differential fuzzing of vln::BasicInteger against GMP. The first byte picks the capacity
// (BasicInteger<256> or Integer); then the input is a sequence of operations on four numbers, each
// an operation byte, the numbers it reads and writes and its operands (built-in values, shift
// counts, bases). After every operation each number must hold GMP's value; an operation whose
// exact result lies past the capacity must throw std::overflow_error, a division by zero or a
// negative shift count std::domain_error, and a throwing operation must leave its target as it was.
#include <gmpxx.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "support/integer_gmp.hpp"

namespace {

using vln::fuzz::FuzzInput;
using vln::fuzz::Words64;
using vln::test::FromMpz;
using vln::test::ToMpz;

constexpr int kNumbers = 4;
constexpr int kMaxSteps = 60;

enum Op {
  kLoad,      // x[i] := a generated value, a built-in value, text, or a limit
  kBinary,    // x[i] := x[j] op x[k]
  kCompound,  // x[i] op= x[j] (j may be i)
  kBuiltin,   // x[i] := x[j] op v or v op x[j], v a built-in integer
  kShift,     // x[i] := x[j] << s or >> s, or the compound forms
  kUnary,     // -, ~, abs, ++, --, pre and post
  kCompare,   // <=>, == and hashes, against a number and a built-in value
  kText,      // to_string, to_chars, from_chars and the text constructor, in a base 2..36
  kStream,    // operator<< and operator>> under dec, hex, oct
  kConvert,   // fits, to, to_double, bool, floating construction
  kOps
};

const char* const kOpNames[] = {"+", "-", "*", "/", "%", "&", "|", "^"};
constexpr int kBinaryOps = 8;

// The nearest double to v, ties to even; infinity past the largest double.
double NearestDouble(const mpz_class& v) {
  const mpz_class m = abs(v);
  const long bits = static_cast<long>(mpz_sizeinbase(m.get_mpz_t(), 2));
  if (bits <= 53) return v.get_d();
  const long drop = bits - 53;
  mpz_class q = m >> drop;
  const mpz_class rest = m - (q << drop);
  const mpz_class half = mpz_class(1) << (drop - 1);
  if (rest > half || (rest == half && mpz_odd_p(q.get_mpz_t()))) ++q;
  const double d = std::ldexp(q.get_d(), static_cast<int>(drop));
  return v < 0 ? -d : d;
}

template <class T>
class Harness {
 public:
  static constexpr int kBits = std::numeric_limits<T>::digits;

  explicit Harness(FuzzInput& in) : in_(in) {}

  void Run() {
    for (int step = 0; step < kMaxSteps && !in_.Done(); ++step) {
      Step(static_cast<Op>(in_.Byte() % kOps));
      for (int i = 0; i < kNumbers; ++i) {
        if (ToMpz(x_[i]) != m_[i])
          Fail("x" + std::to_string(i) + " is " + ToMpz(x_[i]).get_str(16) + ", not " +
               m_[i].get_str(16));
      }
    }
  }

 private:
  static bool InRange(const mpz_class& v) {
    return mpz_sizeinbase(v.get_mpz_t(), 2) <= static_cast<std::size_t>(kBits);
  }

  [[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "BasicInteger<%d>:\n%s  %s\n", kBits, trace_.c_str(), what.c_str());
    std::abort();
  }
  void Expect(bool ok, const std::string& what) {
    if (!ok) Fail(what);
  }

  int Slot() { return in_.Byte() % kNumbers; }
  std::string N(int i) const { return "x" + std::to_string(i); }

  // A value of up to kBits bits from the input's seed: uniform, all ones or one bit.
  mpz_class Generated() {
    const int bits = in_.Byte() % 4 == 0 ? kBits - in_.Range(0, 2) : in_.Range(0, kBits);
    const int shape = in_.Byte() % 3;
    Words64 words(in_.Seed());
    mpz_class v;
    if (shape == 0) {
      for (int i = 0; i < bits; i += 64) {
        v <<= 64;
        v += mpz_class(static_cast<unsigned long>(words.Next() >> 32)) << 32;
        v += static_cast<unsigned long>(words.Next() & 0xFFFFFFFFu);
      }
      mpz_fdiv_r_2exp(v.get_mpz_t(), v.get_mpz_t(), static_cast<unsigned long>(bits));
    } else if (shape == 1) {
      v = vln::test::Ones(bits);
    } else if (bits > 0) {
      mpz_setbit(v.get_mpz_t(), static_cast<unsigned long>(bits - 1));
    }
    return in_.Byte() % 2 ? mpz_class(-v) : v;
  }

  // A built-in operand: small, or any 64-bit value, signed or not.
  std::int64_t Small() { return static_cast<std::int8_t>(in_.Byte()); }
  std::uint64_t Any() { return in_.Seed(); }

  // Runs op, which sets x[i]; expects it to throw what the model says and, when it throws, x[i]
  // unchanged. want is the result, or nullopt for a domain error.
  void Expect(int i, const std::optional<mpz_class>& want, const std::function<void()>& op) {
    const mpz_class before = m_[i];
    const char* thrown = nullptr;
    try {
      op();
    } catch (const std::overflow_error&) {
      thrown = "overflow_error";
    } catch (const std::domain_error&) {
      thrown = "domain_error";
    }
    const char* expected = !want ? "domain_error" : !InRange(*want) ? "overflow_error" : nullptr;
    Expect(std::string(thrown ? thrown : "") == (expected ? expected : ""),
           std::string("threw ") + (thrown ? thrown : "nothing") + ", expected " +
               (expected ? expected : "nothing"));
    if (expected) {
      Expect(ToMpz(x_[i]) == before, N(i) + " changed by a throwing operation");
    } else {
      m_[i] = *want;
    }
  }

  // What GMP gives, or nullopt for a division by zero (gmpxx's / and % truncate, as C++'s).
  static std::optional<mpz_class> Reference(int op, const mpz_class& a, const mpz_class& b) {
    if ((op == 3 || op == 4) && b == 0) return std::nullopt;
    return Apply<mpz_class>(op, a, b);
  }

  template <class R, class X, class Y>
  static R Apply(int op, const X& a, const Y& b) {
    switch (op) {
      case 0:
        return a + b;
      case 1:
        return a - b;
      case 2:
        return a * b;
      case 3:
        return a / b;
      case 4:
        return a % b;
      case 5:
        return a & b;
      case 6:
        return a | b;
      default:
        return a ^ b;
    }
  }

  template <class Y>
  static void ApplyCompound(int op, T& a, const Y& b) {
    switch (op) {
      case 0:
        a += b;
        break;
      case 1:
        a -= b;
        break;
      case 2:
        a *= b;
        break;
      case 3:
        a /= b;
        break;
      case 4:
        a %= b;
        break;
      case 5:
        a &= b;
        break;
      case 6:
        a |= b;
        break;
      default:
        a ^= b;
    }
  }

  // A built-in operand of one of four types, as mpz_class too, and a call of f with it.
  template <class F>
  void WithBuiltin(F&& f) {
    switch (in_.Byte() % 4) {
      case 0: {
        const int v = static_cast<int>(Small());
        trace_ += "  (int " + std::to_string(v) + ")\n";
        return f(v, mpz_class(v));
      }
      case 1: {
        const auto v = static_cast<long long>(Any());
        trace_ += "  (long long " + std::to_string(v) + ")\n";
        return f(v, mpz_class(std::to_string(v)));
      }
      case 2: {
        const auto v = static_cast<unsigned long long>(Any());
        trace_ += "  (unsigned long long " + std::to_string(v) + ")\n";
        return f(v, mpz_class(std::to_string(v)));
      }
      default: {
        const auto v = static_cast<unsigned char>(in_.Byte());
        trace_ += "  (unsigned char " + std::to_string(v) + ")\n";
        return f(v, mpz_class(static_cast<unsigned>(v)));
      }
    }
  }

  void Step(Op op) {
    const int i = Slot();
    switch (op) {
      case kLoad:
        return Load(i);
      case kBinary: {
        const int j = Slot(), k = Slot(), o = in_.Byte() % kBinaryOps;
        trace_ += "  " + N(i) + " = " + N(j) + " " + kOpNames[o] + " " + N(k) + "\n";
        return Expect(i, Reference(o, m_[j], m_[k]), [&] { x_[i] = Apply<T>(o, x_[j], x_[k]); });
      }
      case kCompound: {
        const int j = Slot(), o = in_.Byte() % kBinaryOps;
        trace_ += "  " + N(i) + " " + kOpNames[o] + "= " + N(j) + "\n";
        return Expect(i, Reference(o, m_[i], m_[j]), [&] { ApplyCompound(o, x_[i], x_[j]); });
      }
      case kBuiltin: {
        const int j = Slot(), o = in_.Byte() % kBinaryOps, form = in_.Byte() % 3;
        trace_ += "  " + N(i) + " = " + N(j) + " " + kOpNames[o] + " v, form " +
                  std::to_string(form) + "\n";
        return WithBuiltin([&](auto v, const mpz_class& mv) {
          if (form == 0) {
            Expect(i, Reference(o, m_[j], mv), [&] { x_[i] = Apply<T>(o, x_[j], v); });
          } else if (form == 1) {
            Expect(i, Reference(o, mv, m_[j]), [&] { x_[i] = Apply<T>(o, v, x_[j]); });
          } else {
            Expect(i, Reference(o, m_[i], mv), [&] { ApplyCompound(o, x_[i], v); });
          }
        });
      }
      case kShift:
        return Shift(i);
      case kUnary:
        return Unary(i);
      case kCompare:
        return Compare(i);
      case kText:
        return Text(i);
      case kStream:
        return Stream(i);
      case kConvert:
        return Convert(i);
      case kOps:
        return;
    }
  }

  void Load(int i) {
    switch (in_.Byte() % 5) {
      case 0:
      case 1: {
        const mpz_class v = Generated();
        trace_ += "  " + N(i) + " = 0x" + v.get_str(16) + "\n";
        x_[i] = FromMpz<T>(v);
        m_[i] = v;
        return;
      }
      case 2: {
        const auto v = static_cast<long long>(Any());
        trace_ += "  " + N(i) + " = " + std::to_string(v) + "\n";
        x_[i] = v;
        m_[i] = mpz_class(std::to_string(v));
        return;
      }
      case 3: {
        // Through the text constructor, in a base of the input's choice.
        const mpz_class v = Generated();
        const int base = in_.Range(2, 36);
        const std::string text = (v >= 0 && in_.Byte() % 2 ? "+" : "") + v.get_str(base);
        trace_ +=
            "  " + N(i) + " = T(\"" + text.substr(0, 60) + "\", " + std::to_string(base) + ")\n";
        x_[i] = T(text, base);
        m_[i] = v;
        return;
      }
      default: {
        const bool top = in_.Byte() % 2;
        trace_ += "  " + N(i) + (top ? " = max" : " = min") + "\n";
        x_[i] = top ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
        m_[i] = top ? vln::test::Ones(kBits) : mpz_class(-vln::test::Ones(kBits));
        return;
      }
    }
  }

  void Shift(int i) {
    const int j = Slot(), form = in_.Byte() % 4;
    long long s;
    switch (in_.Byte() % 8) {
      case 0:
        s = static_cast<long long>(Any());
        break;
      case 1:
        s = -in_.Range(1, 3);
        break;
      default:
        s = in_.Range(0, kBits + 130);
    }
    trace_ += "  " + N(i) + " = " + N(j) + (form % 2 ? " >> " : " << ") + std::to_string(s) +
              (form >= 2 ? " (compound)\n" : "\n");
    std::optional<mpz_class> want;
    const mpz_class& a = form >= 2 ? m_[i] : m_[j];
    if (s >= 0) {
      mpz_class r;
      if (form % 2) {
        // Past every bit: 0 or -1.
        if (s > kBits + 2) {
          r = a < 0 ? -1 : 0;
        } else {
          mpz_fdiv_q_2exp(r.get_mpz_t(), a.get_mpz_t(), static_cast<unsigned long>(s));
        }
      } else {
        // A nonzero value moved past the capacity overflows; spare GMP a huge shift.
        if (a != 0 && s > kBits) {
          r = vln::test::Ones(kBits) + 1;
        } else {
          mpz_mul_2exp(r.get_mpz_t(), a.get_mpz_t(), static_cast<unsigned long>(s));
        }
      }
      want = r;
    }
    Expect(i, want, [&] {
      switch (form) {
        case 0:
          x_[i] = x_[j] << s;
          break;
        case 1:
          x_[i] = x_[j] >> s;
          break;
        case 2:
          x_[i] <<= s;
          break;
        default:
          x_[i] >>= s;
      }
    });
  }

  void Unary(int i) {
    const int j = Slot(), form = in_.Byte() % 7;
    trace_ += "  " + N(i) + " = unary " + std::to_string(form) + " of " + N(j) + "\n";
    const mpz_class a = m_[j];
    switch (form) {
      case 0:
        return Expect(i, -a, [&] { x_[i] = -x_[j]; });
      case 1:
        return Expect(i, -a - 1, [&] { x_[i] = ~x_[j]; });
      case 2:
        return Expect(i, abs(a), [&] { x_[i] = abs(x_[j]); });
      case 3:
        return Expect(i, m_[i] + 1, [&] { ++x_[i]; });
      case 4:
        return Expect(i, m_[i] - 1, [&] { --x_[i]; });
      default: {
        // x++ or x--: the old value, or the throw and x unchanged.
        const mpz_class old = m_[i];
        const mpz_class next = form == 5 ? mpz_class(old + 1) : mpz_class(old - 1);
        T previous = x_[j];
        Expect(i, next, [&] { previous = form == 5 ? x_[i]++ : x_[i]--; });
        Expect(!InRange(next) || ToMpz(previous) == old, "x++ or x-- gave the wrong old value");
        return;
      }
    }
  }

  void Compare(int i) {
    const int j = Slot();
    trace_ += "  compare " + N(i) + " and " + N(j) + "\n";
    const int want = cmp(m_[i], m_[j]);
    const auto got = x_[i] <=> x_[j];
    Expect((got < 0) == (want < 0) && (got > 0) == (want > 0), "<=> of the numbers");
    Expect((x_[i] == x_[j]) == (want == 0) && (x_[i] != x_[j]) == (want != 0), "== of the numbers");
    if (want == 0) {
      const std::hash<T> hash;
      Expect(hash(x_[i]) == hash(x_[j]), "equal numbers of different hashes");
    }
    WithBuiltin([&](auto v, const mpz_class& mv) {
      const int w = cmp(m_[i], mv);
      const auto g = x_[i] <=> v;
      const auto h = v <=> x_[i];
      Expect((g < 0) == (w < 0) && (g > 0) == (w > 0) && (h > 0) == (w < 0) && (h < 0) == (w > 0),
             "<=> against a built-in value");
      Expect((x_[i] == v) == (w == 0) && (v == x_[i]) == (w == 0), "== against a built-in value");
    });
  }

  void Text(int i) {
    const int base = in_.Range(2, 36);
    trace_ += "  text of " + N(i) + " in base " + std::to_string(base) + "\n";
    const std::string want = m_[i].get_str(base);
    Expect(to_string(x_[i], base) == want, "to_string gave " + to_string(x_[i], base));
    // to_chars into a buffer of the exact size and of one less.
    std::string buffer(want.size(), '?');
    auto put = to_chars(buffer.data(), buffer.data() + buffer.size(), x_[i], base);
    Expect(put.ec == std::errc() && put.ptr == buffer.data() + buffer.size() && buffer == want,
           "to_chars into its exact size");
    put = to_chars(buffer.data(), buffer.data() + buffer.size() - 1, x_[i], base);
    Expect(put.ec == std::errc::value_too_large && put.ptr == buffer.data() + buffer.size() - 1,
           "to_chars into one byte too few");
    // from_chars of the text with a tail, into another number, and the constructor.
    const int j = Slot();
    const std::string text = want + "!";
    const auto got = from_chars(text.data(), text.data() + text.size(), x_[j], base);
    Expect(got.ec == std::errc() && got.ptr == text.data() + want.size(), "from_chars");
    m_[j] = m_[i];
    Expect(T(want, base) == x_[i], "the text constructor");
    // Text one digit longer: past the capacity or not, as GMP says.
    const std::string longer = want + "1";
    const mpz_class value(longer, base);
    const mpz_class kept = m_[j];
    const auto more = from_chars(longer.data(), longer.data() + longer.size(), x_[j], base);
    if (InRange(value)) {
      Expect(more.ec == std::errc() && more.ptr == longer.data() + longer.size(), "from_chars");
      m_[j] = value;
    } else {
      Expect(more.ec == std::errc::result_out_of_range && more.ptr == longer.data() + longer.size(),
             "from_chars of a value past the capacity");
      Expect(ToMpz(x_[j]) == kept, "from_chars changed its target on a value too large");
    }
  }

  void Stream(int i) {
    const int form = in_.Byte() % 3;
    const int j = Slot();
    trace_ += "  stream " + N(i) + " into " + N(j) + ", form " + std::to_string(form) + "\n";
    const int base[] = {10, 16, 8};
    std::ostringstream out;
    if (form == 1) out << std::hex;
    if (form == 2) out << std::oct;
    out << x_[i];
    Expect(out.str() == m_[i].get_str(base[form]), "operator<< gave " + out.str());
    std::istringstream back(" " + out.str() + " tail");
    if (form == 1) back >> std::hex;
    if (form == 2) back >> std::oct;
    back >> x_[j];
    Expect(!back.fail() && back.peek() == ' ', "operator>> of what operator<< wrote");
    m_[j] = m_[i];
  }

  void Convert(int i) {
    const int j = Slot();
    trace_ += "  convert " + N(i) + " into " + N(j) + "\n";
    const mpz_class& a = m_[i];
    Expect(static_cast<bool>(x_[i]) == (a != 0), "bool");
    const bool fits64 =
        a >= mpz_class("-9223372036854775808") && a <= mpz_class("9223372036854775807");
    Expect(x_[i].template fits<long long>() == fits64, "fits<long long>");
    if (fits64) {
      Expect(std::to_string(x_[i].template to<long long>()) == a.get_str(), "to<long long>");
    } else {
      bool threw = false;
      try {
        (void)x_[i].template to<long long>();
      } catch (const std::overflow_error&) {
        threw = true;
      }
      Expect(threw, "to<long long> of a value past it did not throw");
    }
    const double want = NearestDouble(a);
    if (std::isinf(want)) {
      bool threw = false;
      try {
        (void)x_[i].to_double();
      } catch (const std::overflow_error&) {
        threw = true;
      }
      Expect(threw, "to_double past the largest double did not throw");
      return;
    }
    Expect(x_[i].to_double() == want, "to_double");
    // Back from the double, truncated: its value exactly.
    const mpz_class back(want);
    Expect(j, back, [&] { x_[j] = T(want); });
  }

  FuzzInput& in_;
  T x_[kNumbers] = {};
  mpz_class m_[kNumbers];
  std::string trace_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  if (in.Byte() % 2) {
    Harness<vln::BasicInteger<256>>(in).Run();
  } else {
    Harness<vln::Integer>(in).Run();
  }
  return 0;
}
