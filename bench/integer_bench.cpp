// vln::Integer (BasicInteger<64> and <256> at those sizes) against mpz_class, Boost's fixed,
// checked cpp_int of the same capacity and Boost's cpp_int: the same expressions, each library
// as its users write it (GMP into an existing target, the compound forms). Rows "op/bits/library";
// which GMP this binary links (Debian's or the tuned one) is in its name, vln_integer_bench_<gmp>.
#include <benchmark/benchmark.h>
#include <gmpxx.h>

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <boost/multiprecision/integer.hpp>
#include <random>
#include <string>

#include "vln/integer.hpp"

namespace {

namespace mp = boost::multiprecision;
template <unsigned Bits>
using BoostFixed =
    mp::number<mp::cpp_int_backend<Bits, Bits, mp::signed_magnitude, mp::checked, void>>;

// A random odd value of exactly bits bits, as hexadecimal text: every library reads the same.
std::string Operand(std::mt19937_64& random, int bits) {
  mpz_class v = 0;
  for (int i = 0; i < bits; i += 32) v = (v << 32) + static_cast<unsigned long>(random() >> 32);
  mpz_fdiv_r_2exp(v.get_mpz_t(), v.get_mpz_t(), bits);
  mpz_setbit(v.get_mpz_t(), bits - 1);
  mpz_setbit(v.get_mpz_t(), 0);
  return v.get_str(16);
}

// The operands of a row of n bits: a and m of n bits, b of n/2 (the factors of the products and
// the divisor), e of n bits but at most 1024, the decimal text of a.
struct Operands {
  std::string a, b, m, e, decimal;
};
Operands MakeOperands(int bits) {
  std::mt19937_64 random(static_cast<unsigned>(bits));
  Operands o{Operand(random, bits), Operand(random, bits / 2), Operand(random, bits),
             Operand(random, std::min(bits, 1024)), ""};
  o.decimal = mpz_class(o.a, 16).get_str(10);
  return o;
}

// Each library's spelling of the operations.
struct Gmp {
  using T = mpz_class;
  static T From(const std::string& hex) { return T(hex, 16); }
  static void Isqrt(T& r, const T& a) { mpz_sqrt(r.get_mpz_t(), a.get_mpz_t()); }
  static void Powm(T& r, const T& a, const T& e, const T& m) {
    mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
  }
  static void Gcd(T& r, const T& a, const T& b) {
    mpz_gcd(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  }
  static std::string Text(const T& a) { return a.get_str(10); }
  static void Parse(T& r, const std::string& s) { r.set_str(s, 10); }
};

template <int Bits>
struct Vln {
  using T = vln::BasicInteger<Bits>;
  static T From(const std::string& hex) { return T(hex, 16); }
  static void Isqrt(T& r, const T& a) { r = vln::isqrt(a); }
  static void Powm(T& r, const T& a, const T& e, const T& m) { r = vln::powm(a, e, m); }
  static void Gcd(T& r, const T& a, const T& b) { r = vln::gcd(a, b); }
  static std::string Text(const T& a) { return vln::to_string(a); }
  static void Parse(T& r, const std::string& s) { r = T(s); }
};

template <class Number>
struct Boost {
  using T = Number;
  static T From(const std::string& hex) { return T("0x" + hex); }
  static void Isqrt(T& r, const T& a) { r = mp::sqrt(a); }
  static void Powm(T& r, const T& a, const T& e, const T& m) { r = mp::powm(a, e, m); }
  static void Gcd(T& r, const T& a, const T& b) { r = mp::gcd(a, b); }
  static std::string Text(const T& a) { return a.str(); }
  static void Parse(T& r, const std::string& s) { r = T(s); }
};

template <class L>
void Register(const std::string& library, int bits) {
  using T = typename L::T;
  const Operands o = MakeOperands(bits);
  const auto row = [&](const char* op) {
    return std::string(op) + "/" + std::to_string(bits) + "/" + library;
  };
  const auto add = [&](const char* op, auto body) {
    benchmark::RegisterBenchmark(row(op).c_str(), [o, body](benchmark::State& state) {
      T a = L::From(o.a), b = L::From(o.b), m = L::From(o.m), e = L::From(o.e);
      T r = a;
      std::string text;
      for (auto _ : state) {
        // The operands as if changed each time, so that no library's inline code is hoisted
        // out of the loop.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(m);
        body(r, a, b, m, e, o.decimal, text);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(text);
      }
    });
  };
  using S = std::string;
  add("add", [](T& r, const T& a, const T& b, const T&, const T&, const S&, S&) {
    r = a;
    r += b;
  });
  add("mul", [](T& r, const T&, const T& b, const T&, const T&, const S&, S&) {
    r = b;
    r *= b + 1;
  });
  add("sqr", [](T& r, const T&, const T& b, const T&, const T&, const S&, S&) { r = b * b; });
  add("div", [](T& r, const T& a, const T& b, const T&, const T&, const S&, S&) { r = a / b; });
  add("mod", [](T& r, const T& a, const T& b, const T&, const T&, const S&, S&) { r = a % b; });
  add("compare", [](T& r, const T& a, const T&, const T& m, const T&, const S&, S&) {
    benchmark::DoNotOptimize(a < m);
    benchmark::DoNotOptimize(r == a);
  });
  add("to_string",
      [](T&, const T& a, const T&, const T&, const T&, const S&, S& text) { text = L::Text(a); });
  add("parse",
      [](T& r, const T&, const T&, const T&, const T&, const S& s, S&) { L::Parse(r, s); });
  add("isqrt",
      [](T& r, const T& a, const T&, const T&, const T&, const S&, S&) { L::Isqrt(r, a); });
  add("powm", [](T& r, const T& a, const T&, const T& m, const T& e, const S&, S&) {
    L::Powm(r, a, e, m);
  });
  add("gcd",
      [](T& r, const T& a, const T&, const T& m, const T&, const S&, S&) { L::Gcd(r, a, m); });
}

template <int Bits>
void RegisterSize(int bits) {
  constexpr int kCap = Bits;
  Register<Vln<kCap>>("vln", bits);
  Register<Gmp>("gmp", bits);
  Register<Boost<BoostFixed<kCap>>>("boost_fixed", bits);
  Register<Boost<mp::cpp_int>>("cpp_int", bits);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterSize<64>(64);
  RegisterSize<256>(256);
  RegisterSize<16000>(1024);
  RegisterSize<16000>(4096);
  RegisterSize<16000>(16000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
