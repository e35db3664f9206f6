// vln::Integer: a signed integer value type of fixed capacity, with the operators and exceptions
// of a C++ integer and the exact results of an arbitrary-precision one.
//
// BasicInteger<Bits> holds every integer from -(2^Bits - 1) to 2^Bits - 1 as a sign and a
// magnitude whose limbs lie in the object itself: no heap, ever, and no state outside the object.
// Different numbers may be used from different threads at once, and a const number read from
// many. Integer is BasicInteger<16000>, the record's 1000 words.
//
// Where it departs from the built-in integers:
// - no wrap-around: a result outside the range throws std::overflow_error, and the operation then
//   leaves every operand and the target as they were (x *= x included);
// - a shift by any non-negative count is defined (x << 100000 throws unless x is 0; x >> 100000
//   is 0 or -1); a negative count throws std::domain_error;
// - >> floors, & | ^ ~ act on the two's-complement form of an unbounded width (~x is -x - 1);
// - comparisons with built-in integers go by value: Integer(-1) == UINT64_MAX is false;
// - division by zero throws std::domain_error.
//
// The operations live once, out of line in libvln, on a number's limbs, length and capacity; the
// template holds the storage and forwards. Each operation's scratch is on the caller's stack; the
// README lists the most each one takes.
//
// This header starts nothing: it does not include vln/vln.hpp, and a program that uses only it
// prints nothing and leaves its signal dispositions alone.
#pragma once

#include <bit>
#include <charconv>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace vln {

struct Vln;

template <int Bits>
class BasicInteger;

namespace detail {

#if defined(__SIZEOF_INT128__)
using Limb = std::uint64_t;
using Widest = unsigned __int128;
#else
using Limb = std::uint32_t;
using Widest = std::uint64_t;
#endif
inline constexpr int kLimbBits = std::numeric_limits<Limb>::digits;
// Limbs of the widest built-in integer.
inline constexpr int kBuiltinLimbs = static_cast<int>(sizeof(Widest) / sizeof(Limb));

// The built-in integer types that convert: every standard integer type but bool, and the 128-bit
// ones where the compiler has them (which std::integral leaves out in a strict build).
template <class T>
concept Builtin = (std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>)
#if defined(__SIZEOF_INT128__)
                  || std::same_as<std::remove_cv_t<T>, __int128> ||
                  std::same_as<std::remove_cv_t<T>, unsigned __int128>
#endif
    ;

template <Builtin T>
inline constexpr bool kSigned = static_cast<T>(-1) < static_cast<T>(0);
template <Builtin T>
inline constexpr int kDigits = static_cast<int>(8 * sizeof(T)) - (kSigned<T> ? 1 : 0);
template <Builtin T>
using Unsigned = std::conditional_t<(sizeof(T) > sizeof(std::uint64_t)), Widest, std::uint64_t>;

// A number's value as the routines read it: limb[0..len), the top limb nonzero, and its sign
// (a zero is never negative).
struct Num {
  const Limb* limb;
  int len;
  bool neg;
};
// A target: room for cap limbs, and where the routine stores the length and sign of its result.
// A routine stores them only when it succeeds.
struct Out {
  Limb* limb;
  int cap;
  int* len;
  bool* neg;
};

// A built-in integer's value in limbs of its own, for an operand that is not a BasicInteger.
struct Small {
  Limb limb[kBuiltinLimbs];
  int len;
  bool neg;
  constexpr Num num() const noexcept { return {limb, len, neg}; }
};
template <Builtin T>
constexpr Small MakeSmall(T v) noexcept {
  using U = Unsigned<T>;
  Small s{};
  s.neg = v < 0;
  U m = s.neg ? U(0) - static_cast<U>(v) : static_cast<U>(v);
  s.len = 0;
  while (m != 0) {
    s.limb[s.len++] = static_cast<Limb>(m);
    if constexpr (kLimbBits < static_cast<int>(8 * sizeof(U))) {
      m >>= kLimbBits;
    } else {
      m = 0;
    }
  }
  return s;
}

inline constexpr Num Negated(Num a) noexcept {
  return {a.limb, a.len, a.len > 0 && !a.neg};
}

// The routines of libvln (vln/integer.cpp). Each stores its result only when it succeeds, and
// each may be given a target that is one of its operands.
[[noreturn]] void ThrowOverflow();
int Compare(Num a, Num b) noexcept;
bool Equal(Num a, Num b) noexcept;
std::size_t Hash(Num a) noexcept;
void Copy(Out r, Num a);                  // overflow when a does not fit r
void Add(Out r, Num a, Num b);            // r := a + b
void Mul(Out r, Num a, Num b);            // r := a · b
void Div(Out r, Num a, Num b);            // r := a / b, truncated
void Rem(Out r, Num a, Num b);            // r := a % b, the sign of a
void Shl(Out r, Num a, std::uint64_t s);  // r := a · 2^s
void Shr(Out r, Num a, std::uint64_t s);  // r := floor(a / 2^s)
void And(Out r, Num a, Num b);
void Or(Out r, Num a, Num b);
void Xor(Out r, Num a, Num b);
void FromFloat(Out r, long double v);
double ToDouble(Num a);
std::to_chars_result ToChars(char* first, char* last, Num a, int base);
std::from_chars_result FromChars(Out r, const char* first, const char* last, int base);
void FromText(Out r, std::string_view text, int base);
std::string ToString(Num a, int base);
std::ostream& Write(std::ostream& os, Num a);
std::istream& Read(std::istream& is, Out r);
void FromVln(Out r, const Vln& v);
void ToVln(Num a, Vln& v);

// A shift count: negative ones throw std::domain_error, those past 64 bits are as large as any.
template <Builtin T>
constexpr std::uint64_t ShiftCount(T s) {
  if (s < 0) throw std::domain_error("vln::Integer: negative shift count");
  if constexpr (sizeof(T) > sizeof(std::uint64_t)) {
    if (static_cast<Widest>(s) > ~std::uint64_t{0}) return ~std::uint64_t{0};
  }
  return static_cast<std::uint64_t>(s);
}

// Reaches a number's fields from the free functions.
struct Access {
  template <int Bits>
  static constexpr Num num(const BasicInteger<Bits>& x) noexcept {
    return {x.limb_, x.len_, x.neg_};
  }
  template <int Bits>
  static constexpr Out out(BasicInteger<Bits>& x) noexcept {
    return {x.limb_, BasicInteger<Bits>::kLimbs, &x.len_, &x.neg_};
  }
  // 2^Bits - 1.
  template <int Bits>
  static constexpr BasicInteger<Bits> Max() noexcept {
    BasicInteger<Bits> x;
    x.len_ = BasicInteger<Bits>::kLimbs;
    for (Limb& limb : x.limb_) limb = ~Limb{0};
    return x;
  }
};

template <class T>
inline constexpr bool kIsInteger = false;
template <int Bits>
inline constexpr bool kIsInteger<BasicInteger<Bits>> = true;

}  // namespace detail

template <int Bits>
class BasicInteger {
  static_assert(Bits % 64 == 0 && Bits >= 64 && Bits <= 16000,
                "a capacity of 64 to 16000 bits, a multiple of 64");

 public:
  // Limbs of the storage: Bits bits exactly.
  static constexpr int kLimbs = Bits / detail::kLimbBits;

  // Zero. The storage above the length is never read, so it is left as it is.
  constexpr BasicInteger() noexcept {}

  // Copies, moves and assignments copy the limbs in use only.
  constexpr BasicInteger(const BasicInteger& x) noexcept : len_(x.len_), neg_(x.neg_) {
    CopyLimbs(x.limb_, x.len_);
  }
  constexpr BasicInteger& operator=(const BasicInteger& x) noexcept {
    len_ = x.len_;
    neg_ = x.neg_;
    if (&x != this) CopyLimbs(x.limb_, x.len_);
    return *this;
  }

  // Every built-in integer converts; a value past the capacity (an __int128 into 64 bits)
  // throws std::overflow_error.
  template <detail::Builtin T>
  constexpr BasicInteger(T v) noexcept(detail::kDigits<T> <= Bits) {
    const detail::Small s = detail::MakeSmall(v);
    if (s.len > kLimbs) detail::ThrowOverflow();
    len_ = s.len;
    neg_ = s.neg;
    CopyLimbs(s.limb, s.len);
  }

  // A narrower capacity converts implicitly; a wider one explicitly, throwing
  // std::overflow_error when the value does not fit.
  template <int Other>
  requires(Other != Bits) constexpr explicit(Other > Bits)
      BasicInteger(const BasicInteger<Other>& x) noexcept(Other < Bits) {
    if (x.len_ > kLimbs) detail::ThrowOverflow();
    len_ = x.len_;
    neg_ = x.neg_;
    CopyLimbs(x.limb_, x.len_);
  }

  // The value of v truncated toward zero; std::domain_error for NaN or an infinity,
  // std::overflow_error past the capacity.
  template <std::floating_point F>
  explicit BasicInteger(F v) {
    detail::FromFloat(out(), static_cast<long double>(v));
  }

  // The value of text in base 2 to 36: what from_chars reads, with one optional leading '+', the
  // whole text. std::invalid_argument for any other text or base, std::overflow_error for a value
  // past the capacity.
  explicit BasicInteger(std::string_view text, int base = 10) {
    detail::FromText(out(), text, base);
  }

  // The value of a record; std::overflow_error when it does not fit.
  explicit BasicInteger(const Vln& v) { detail::FromVln(out(), v); }

  // ---- Conversions out ----------------------------------------------------------------------

  constexpr explicit operator bool() const noexcept { return len_ != 0; }

  // Whether the value is one of T's.
  template <detail::Builtin T>
  constexpr bool fits() const noexcept {
    if (len_ > detail::kBuiltinLimbs) return false;
    using U = detail::Unsigned<T>;
    if (len_ * detail::kLimbBits > static_cast<int>(8 * sizeof(U))) return false;
    const U m = Magnitude<U>();
    if constexpr (!detail::kSigned<T>) {
      if constexpr (detail::kDigits<T> >= static_cast<int>(8 * sizeof(U))) {
        return !neg_;
      } else {
        return !neg_ && m <= (U(1) << detail::kDigits<T>)-1;
      }
    } else {
      const U top = U(1) << detail::kDigits<T>;  // |T's min|
      return neg_ ? m <= top : m < top;
    }
  }
  // The value as a T; std::overflow_error when it is not one of T's.
  template <detail::Builtin T>
  constexpr T to() const {
    if (!fits<T>()) detail::ThrowOverflow();
    using U = detail::Unsigned<T>;
    const U m = Magnitude<U>();
    return static_cast<T>(neg_ ? U(0) - m : m);
  }
  // The nearest double, ties to even; std::overflow_error above the largest double.
  double to_double() const { return detail::ToDouble(num()); }

  // ---- Arithmetic ---------------------------------------------------------------------------
  // Exact results; std::overflow_error outside ±(2^Bits - 1), the target then unchanged.

  constexpr BasicInteger operator+() const noexcept { return *this; }
  // Never overflows: the range is symmetric.
  constexpr BasicInteger operator-() const noexcept {
    BasicInteger r(*this);
    r.neg_ = len_ != 0 && !neg_;
    return r;
  }
  // -x - 1.
  BasicInteger operator~() const {
    BasicInteger r;
    detail::Small one = detail::MakeSmall(-1);
    detail::Add(r.out(), detail::Negated(num()), one.num());
    return r;
  }
  BasicInteger& operator++() { return *this += 1; }
  BasicInteger& operator--() { return *this -= 1; }
  BasicInteger operator++(int) {
    BasicInteger old(*this);
    *this += 1;
    return old;
  }
  BasicInteger operator--(int) {
    BasicInteger old(*this);
    *this -= 1;
    return old;
  }

  // Compound assignments from any capacity or built-in integer. / truncates, % takes the
  // dividend's sign, both throw std::domain_error for a zero divisor. Shifts as above.
  template <class Y>
  BasicInteger& operator+=(const Y& y) {
    return Apply(detail::Add, y);
  }
  template <class Y>
  BasicInteger& operator-=(const Y& y) {
    if constexpr (detail::kIsInteger<Y>) {
      detail::Add(out(), num(), detail::Negated(detail::Access::num(y)));
    } else {
      const detail::Small s = detail::MakeSmall(y);
      detail::Add(out(), num(), detail::Negated(s.num()));
    }
    return *this;
  }
  template <class Y>
  BasicInteger& operator*=(const Y& y) {
    return Apply(detail::Mul, y);
  }
  template <class Y>
  BasicInteger& operator/=(const Y& y) {
    return Apply(detail::Div, y);
  }
  template <class Y>
  BasicInteger& operator%=(const Y& y) {
    return Apply(detail::Rem, y);
  }
  template <class Y>
  BasicInteger& operator&=(const Y& y) {
    return Apply(detail::And, y);
  }
  template <class Y>
  BasicInteger& operator|=(const Y& y) {
    return Apply(detail::Or, y);
  }
  template <class Y>
  BasicInteger& operator^=(const Y& y) {
    return Apply(detail::Xor, y);
  }
  template <detail::Builtin T>
  BasicInteger& operator<<=(T s) {
    detail::Shl(out(), num(), detail::ShiftCount(s));
    return *this;
  }
  template <detail::Builtin T>
  BasicInteger& operator>>=(T s) {
    detail::Shr(out(), num(), detail::ShiftCount(s));
    return *this;
  }

  friend constexpr void swap(BasicInteger& a, BasicInteger& b) noexcept {
    BasicInteger t(a);
    a = b;
    b = t;
  }

 private:
  template <int>
  friend class BasicInteger;
  friend struct detail::Access;

  constexpr detail::Num num() const noexcept { return {limb_, len_, neg_}; }
  constexpr detail::Out out() noexcept { return {limb_, kLimbs, &len_, &neg_}; }

  constexpr void CopyLimbs(const detail::Limb* from, int n) noexcept {
    for (int i = 0; i < n; ++i) limb_[i] = from[i];
  }
  template <class U>
  constexpr U Magnitude() const noexcept {
    U m = 0;
    for (int i = len_ - 1; i >= 0; --i) {
      if constexpr (detail::kLimbBits < static_cast<int>(8 * sizeof(U))) m <<= detail::kLimbBits;
      m |= limb_[i];
    }
    return m;
  }
  template <class Y>
  BasicInteger& Apply(void (*op)(detail::Out, detail::Num, detail::Num), const Y& y) {
    if constexpr (detail::kIsInteger<Y>) {
      op(out(), num(), detail::Access::num(y));
    } else {
      static_assert(detail::Builtin<Y>, "an operand of a BasicInteger or a built-in integer");
      const detail::Small s = detail::MakeSmall(y);
      op(out(), num(), s.num());
    }
    return *this;
  }

  int len_ = 0;
  bool neg_ = false;
  detail::Limb limb_[kLimbs];
};

using Integer = BasicInteger<16000>;

namespace detail {

// The wider of two capacities, the type of a mixed operation's result.
template <int A, int B>
using Wider = BasicInteger<(A > B ? A : B)>;

template <class X>
constexpr int kBitsOf = 0;
template <int Bits>
constexpr int kBitsOf<BasicInteger<Bits>> = Bits;

// An operand's value: a number's own limbs, or a built-in integer's in a Small.
template <int Bits>
constexpr Num NumOf(const BasicInteger<Bits>& x, Small&) noexcept {
  return Access::num(x);
}
template <Builtin T>
constexpr Num NumOf(T v, Small& s) noexcept {
  s = MakeSmall(v);
  return s.num();
}

// The result type of a binary operation: the wider number's, or the number's beside a built-in.
template <class X, class Y>
struct ResultOf;
template <int A, int B>
struct ResultOf<BasicInteger<A>, BasicInteger<B>> {
  using type = Wider<A, B>;
};
template <int A, Builtin T>
struct ResultOf<BasicInteger<A>, T> {
  using type = BasicInteger<A>;
};
template <Builtin T, int B>
struct ResultOf<T, BasicInteger<B>> {
  using type = BasicInteger<B>;
};

template <class X, class Y>
concept Operands = requires {
  typename ResultOf<std::remove_cvref_t<X>, std::remove_cvref_t<Y>>::type;
};

template <class X, class Y>
auto Binary(void (*op)(Out, Num, Num), const X& x, const Y& y) {
  typename ResultOf<X, Y>::type r;
  Small sx, sy;
  op(Access::out(r), NumOf(x, sx), NumOf(y, sy));
  return r;
}

}  // namespace detail

// Binary operators on two numbers of any capacities (the result has the wider one) or a number
// and a built-in integer; a built-in operand makes no temporary number.
template <class X, class Y>
requires detail::Operands<X, Y>
auto operator+(const X& x, const Y& y) {
  return detail::Binary(detail::Add, x, y);
}
template <class X, class Y>
requires detail::Operands<X, Y>
auto operator-(const X& x, const Y& y) {
  typename detail::ResultOf<X, Y>::type r;
  detail::Small sx, sy;
  detail::Add(detail::Access::out(r), detail::NumOf(x, sx), detail::Negated(detail::NumOf(y, sy)));
  return r;
}
template <class X, class Y>
requires detail::Operands<X, Y>
auto operator*(const X& x, const Y& y) {
  return detail::Binary(detail::Mul, x, y);
}
template <class X, class Y>
requires detail::Operands<X, Y>
auto operator/(const X& x, const Y& y) {
  return detail::Binary(detail::Div, x, y);
}
template <class X, class Y>
requires detail::Operands<X, Y>
auto operator%(const X& x, const Y& y) {
  return detail::Binary(detail::Rem, x, y);
}
template <class X, class Y>
requires detail::Operands<X, Y>
auto operator&(const X& x, const Y& y) {
  return detail::Binary(detail::And, x, y);
}
template <class X, class Y>
requires detail::Operands<X, Y>
auto operator|(const X& x, const Y& y) {
  return detail::Binary(detail::Or, x, y);
}
template <class X, class Y>
requires detail::Operands<X, Y>
auto operator^(const X& x, const Y& y) {
  return detail::Binary(detail::Xor, x, y);
}
template <int Bits, detail::Builtin T>
BasicInteger<Bits> operator<<(const BasicInteger<Bits>& x, T s) {
  BasicInteger<Bits> r;
  detail::Shl(detail::Access::out(r), detail::Access::num(x), detail::ShiftCount(s));
  return r;
}
template <int Bits, detail::Builtin T>
BasicInteger<Bits> operator>>(const BasicInteger<Bits>& x, T s) {
  BasicInteger<Bits> r;
  detail::Shr(detail::Access::out(r), detail::Access::num(x), detail::ShiftCount(s));
  return r;
}

// Comparisons by value, against any capacity and every built-in integer.
template <int A, int B>
bool operator==(const BasicInteger<A>& x, const BasicInteger<B>& y) noexcept {
  return detail::Equal(detail::Access::num(x), detail::Access::num(y));
}
template <int A, detail::Builtin T>
bool operator==(const BasicInteger<A>& x, T y) noexcept {
  const detail::Small s = detail::MakeSmall(y);
  return detail::Equal(detail::Access::num(x), s.num());
}
template <int A, int B>
std::strong_ordering operator<=>(const BasicInteger<A>& x, const BasicInteger<B>& y) noexcept {
  return detail::Compare(detail::Access::num(x), detail::Access::num(y)) <=> 0;
}
template <int A, detail::Builtin T>
std::strong_ordering operator<=>(const BasicInteger<A>& x, T y) noexcept {
  const detail::Small s = detail::MakeSmall(y);
  return detail::Compare(detail::Access::num(x), s.num()) <=> 0;
}

// |x|; never overflows.
template <int Bits>
constexpr BasicInteger<Bits> abs(const BasicInteger<Bits>& x) noexcept {
  return x < 0 ? -x : x;
}

// ---- Text ---------------------------------------------------------------------------------------
// Bases 2 to 36, lower-case letters, a leading '-', no prefix; another base throws
// std::invalid_argument.

// The text of x.
template <int Bits>
std::string to_string(const BasicInteger<Bits>& x, int base = 10) {
  return detail::ToString(detail::Access::num(x), base);
}
// As std::to_chars: the text at first, or {last, errc::value_too_large} when it does not fit.
template <int Bits>
std::to_chars_result to_chars(char* first, char* last, const BasicInteger<Bits>& x, int base = 10) {
  return detail::ToChars(first, last, detail::Access::num(x), base);
}
// As std::from_chars: an optional '-' and the longest run of digits; errc::invalid_argument with
// ptr = first when there are none, errc::result_out_of_range past the capacity, x then unchanged.
template <int Bits>
std::from_chars_result from_chars(const char* first, const char* last, BasicInteger<Bits>& x,
                                  int base = 10) {
  return detail::FromChars(detail::Access::out(x), first, last, base);
}

// Writes x in the stream's base (dec, hex, oct), with showbase, showpos, uppercase, width and
// fill as for a built-in integer; a negative number as '-' and its magnitude.
template <int Bits>
std::ostream& operator<<(std::ostream& os, const BasicInteger<Bits>& x) {
  return detail::Write(os, detail::Access::num(x));
}
// Reads an optional sign and digits in the stream's base as for a built-in integer: hex with an
// optional 0x or 0X, oct, dec, or with no base set the base its prefix gives (0x, 0, none);
// failbit on no digits or a value past the capacity, x then unchanged.
template <int Bits>
std::istream& operator>>(std::istream& is, BasicInteger<Bits>& x) {
  return detail::Read(is, detail::Access::out(x));
}

// ---- Records ------------------------------------------------------------------------------------

// v := x; std::overflow_error when x needs more words than v's capacity, v then unchanged.
template <int Bits>
void to_vln(const BasicInteger<Bits>& x, Vln& v) {
  detail::ToVln(detail::Access::num(x), v);
}

// ---- Number theory, bits and bytes -----------------------------------------------------------
// Free functions on every capacity, out of line in libvln (vln/integer/functions.cpp). Each
// stores its results only when it succeeds: a throwing call leaves its operands and targets as
// they were, also when they are the same number.

namespace detail {

// A quotient and remainder, or a root and remainder, in the targets given.
void DivRem(Out q, Out r, Num a, Num b);         // truncated, as / and %
void Pow(Out r, Num a, unsigned e);              // r := a^e
void PowMod(Out r, Num a, Num e, Num m);         // r := a^e mod m in [0, m)
void Invert(Out r, Num a, Num m);                // r := a^-1 mod m in [0, m)
void Gcd(Out r, Num a, Num b);                   // r := gcd(|a|, |b|)
void Lcm(Out r, Num a, Num b);                   // r := lcm(|a|, |b|)
void SqrtRem(Out s, Out* r, Num a);              // s := floor(sqrt(a)), r := a - s^2
void RootRem(Out s, Out* r, Num a, unsigned n);  // s := a^(1/n) toward zero, r := a - s^n
bool IsSquare(Num a);
int CompareAbs(Num a, Num b) noexcept;
int BitLengthOf(Num a) noexcept;
int PopCount(Num a) noexcept;
int CountrZero(Num a) noexcept;  // -1 for 0
bool TestBit(Num a, std::uint64_t i) noexcept;
void SetBit(Out r, Num a, std::uint64_t i, bool one);
std::vector<std::uint8_t> ToBytes(Num a, bool big);
void FromBytes(Out r, std::span<const std::uint8_t> bytes, bool big);
void Factorial(Out r, unsigned n);
void Fibonacci(Out r, unsigned n);

}  // namespace detail

// A quotient and a remainder, a root and a remainder.
template <int Bits>
struct QuotRem {
  BasicInteger<Bits> quot;
  BasicInteger<Bits> rem;
};
template <int Bits>
struct RootRem {
  BasicInteger<Bits> root;
  BasicInteger<Bits> rem;
};

// {a / b, a % b}: the quotient truncated toward zero and the remainder with a's sign, as
// std::div (Python's divmod floors instead); std::domain_error for b = 0.
template <int Bits>
QuotRem<Bits> div_rem(const BasicInteger<Bits>& a, const BasicInteger<Bits>& b) {
  QuotRem<Bits> r;
  detail::DivRem(detail::Access::out(r.quot), detail::Access::out(r.rem), detail::Access::num(a),
                 detail::Access::num(b));
  return r;
}

// x^e (pow(0, 0) is 1); std::overflow_error past the capacity.
template <int Bits>
BasicInteger<Bits> pow(const BasicInteger<Bits>& x, unsigned e) {
  BasicInteger<Bits> r;
  detail::Pow(detail::Access::out(r), detail::Access::num(x), e);
  return r;
}
// base^exp mod mod, in [0, mod) whatever base's sign (so not pow(base, exp) % mod for a negative
// base and odd exp); std::domain_error unless exp >= 0 and mod > 0.
template <int Bits>
BasicInteger<Bits> powm(const BasicInteger<Bits>& base, const BasicInteger<Bits>& exp,
                        const BasicInteger<Bits>& mod) {
  BasicInteger<Bits> r;
  detail::PowMod(detail::Access::out(r), detail::Access::num(base), detail::Access::num(exp),
                 detail::Access::num(mod));
  return r;
}
// The inverse of a modulo mod, in [0, mod); std::domain_error when mod <= 0 or a has none.
template <int Bits>
BasicInteger<Bits> invert(const BasicInteger<Bits>& a, const BasicInteger<Bits>& mod) {
  BasicInteger<Bits> r;
  detail::Invert(detail::Access::out(r), detail::Access::num(a), detail::Access::num(mod));
  return r;
}
// The greatest common divisor, never negative; gcd(0, 0) is 0.
template <int Bits>
BasicInteger<Bits> gcd(const BasicInteger<Bits>& a, const BasicInteger<Bits>& b) {
  BasicInteger<Bits> r;
  detail::Gcd(detail::Access::out(r), detail::Access::num(a), detail::Access::num(b));
  return r;
}
// The least common multiple, never negative, 0 when either is 0; std::overflow_error past the
// capacity.
template <int Bits>
BasicInteger<Bits> lcm(const BasicInteger<Bits>& a, const BasicInteger<Bits>& b) {
  BasicInteger<Bits> r;
  detail::Lcm(detail::Access::out(r), detail::Access::num(a), detail::Access::num(b));
  return r;
}

// floor(sqrt(x)); std::domain_error for x < 0.
template <int Bits>
BasicInteger<Bits> isqrt(const BasicInteger<Bits>& x) {
  BasicInteger<Bits> s;
  detail::SqrtRem(detail::Access::out(s), nullptr, detail::Access::num(x));
  return s;
}
// {isqrt(x), x - isqrt(x)^2}; std::domain_error for x < 0.
template <int Bits>
RootRem<Bits> sqrtrem(const BasicInteger<Bits>& x) {
  RootRem<Bits> r;
  detail::Out rem = detail::Access::out(r.rem);
  detail::SqrtRem(detail::Access::out(r.root), &rem, detail::Access::num(x));
  return r;
}
// Whether x is the square of an integer (0 and 1 are; no negative is).
template <int Bits>
bool is_square(const BasicInteger<Bits>& x) {
  return detail::IsSquare(detail::Access::num(x));
}
// The n-th root of x rounded toward zero: an odd root of a negative is negative;
// std::domain_error for n = 0 or an even root of a negative.
template <int Bits>
BasicInteger<Bits> iroot(const BasicInteger<Bits>& x, unsigned n) {
  BasicInteger<Bits> s;
  detail::RootRem(detail::Access::out(s), nullptr, detail::Access::num(x), n);
  return s;
}
// {iroot(x, n), x - iroot(x, n)^n}, the remainder with x's sign.
template <int Bits>
RootRem<Bits> rootrem(const BasicInteger<Bits>& x, unsigned n) {
  RootRem<Bits> r;
  detail::Out rem = detail::Access::out(r.rem);
  detail::RootRem(detail::Access::out(r.root), &rem, detail::Access::num(x), n);
  return r;
}

// -1, 0 or +1.
template <int Bits>
constexpr int sign(const BasicInteger<Bits>& x) noexcept {
  const detail::Num n = detail::Access::num(x);
  return n.len == 0 ? 0 : n.neg ? -1 : 1;
}
template <int Bits>
constexpr bool is_zero(const BasicInteger<Bits>& x) noexcept {
  return detail::Access::num(x).len == 0;
}
// -1, 0 or +1 as |a| is less than, equal to or greater than |b|.
template <int A, int B>
int cmpabs(const BasicInteger<A>& a, const BasicInteger<B>& b) noexcept {
  return detail::CompareAbs(detail::Access::num(a), detail::Access::num(b));
}

// ---- Bits: of the magnitude, except the single bits (two's complement, as & | ^) ----

// The bits of |x|, 0 for 0, as std::bit_width.
template <int Bits>
int bit_length(const BasicInteger<Bits>& x) noexcept {
  return detail::BitLengthOf(detail::Access::num(x));
}
// The ones of |x|.
template <int Bits>
int popcount(const BasicInteger<Bits>& x) noexcept {
  return detail::PopCount(detail::Access::num(x));
}
// The zeros below the lowest one (the same for x and -x); Bits for 0, as std::countr_zero.
template <int Bits>
int countr_zero(const BasicInteger<Bits>& x) noexcept {
  const int n = detail::CountrZero(detail::Access::num(x));
  return n < 0 ? Bits : n;
}
// Bit i of x in two's complement of an unbounded width: a negative number's bits above its
// magnitude are ones. A negative i throws std::domain_error.
template <int Bits, detail::Builtin T>
bool test_bit(const BasicInteger<Bits>& x, T i) {
  return detail::TestBit(detail::Access::num(x), detail::ShiftCount(i));
}
// x := x with bit i set (or cleared), in that two's complement; std::overflow_error when the
// result lies past the capacity, x then unchanged.
template <int Bits, detail::Builtin T>
void set_bit(BasicInteger<Bits>& x, T i) {
  detail::SetBit(detail::Access::out(x), detail::Access::num(x), detail::ShiftCount(i), true);
}
template <int Bits, detail::Builtin T>
void clear_bit(BasicInteger<Bits>& x, T i) {
  detail::SetBit(detail::Access::out(x), detail::Access::num(x), detail::ShiftCount(i), false);
}

// ---- Bytes: the magnitude, without sign, as mpz_export / mpz_import with bytes of one ----

// The bytes of |x|, most significant first (std::endian::big) or last, without leading zeros:
// none for 0.
template <int Bits>
std::vector<std::uint8_t> to_bytes(const BasicInteger<Bits>& x,
                                   std::endian order = std::endian::big) {
  return detail::ToBytes(detail::Access::num(x), order == std::endian::big);
}
// The non-negative number of the bytes; std::overflow_error past the capacity.
template <class T = Integer>
requires detail::kIsInteger<T> T from_bytes(std::span<const std::uint8_t> bytes,
                                            std::endian order = std::endian::big) {
  T x;
  detail::FromBytes(detail::Access::out(x), bytes, order == std::endian::big);
  return x;
}

// ---- Sequences ----

// n! and the n-th Fibonacci number (F(0) = 0, F(1) = 1); std::overflow_error past the capacity.
template <class T = Integer>
requires detail::kIsInteger<T> T factorial(unsigned n) {
  T x;
  detail::Factorial(detail::Access::out(x), n);
  return x;
}
template <class T = Integer>
requires detail::kIsInteger<T> T fibonacci(unsigned n) {
  T x;
  detail::Fibonacci(detail::Access::out(x), n);
  return x;
}

}  // namespace vln

// Hashes of equal values are equal, whatever the capacity.
template <int Bits>
struct std::hash<vln::BasicInteger<Bits>> {
  std::size_t operator()(const vln::BasicInteger<Bits>& x) const noexcept {
    return vln::detail::Hash(vln::detail::Access::num(x));
  }
};

template <int Bits>
class std::numeric_limits<vln::BasicInteger<Bits>> {
  using T = vln::BasicInteger<Bits>;

 public:
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = true;
  static constexpr bool is_exact = true;
  static constexpr bool has_infinity = false;
  static constexpr bool has_quiet_NaN = false;
  static constexpr bool has_signaling_NaN = false;
  static constexpr std::float_round_style round_style = std::round_toward_zero;
  static constexpr bool is_iec559 = false;
  static constexpr bool is_bounded = true;
  static constexpr bool is_modulo = false;
  static constexpr int digits = Bits;
  static constexpr int digits10 = static_cast<int>(Bits * 30103LL / 100000);
  static constexpr int max_digits10 = 0;
  static constexpr int radix = 2;
  static constexpr int min_exponent = 0;
  static constexpr int min_exponent10 = 0;
  static constexpr int max_exponent = 0;
  static constexpr int max_exponent10 = 0;
  static constexpr bool traps = true;
  static constexpr bool tinyness_before = false;

  // 2^Bits - 1 and its negative.
  static constexpr T max() noexcept { return vln::detail::Access::Max<Bits>(); }
  static constexpr T min() noexcept { return -max(); }
  static constexpr T lowest() noexcept { return min(); }
  static constexpr T epsilon() noexcept { return T(0); }
  static constexpr T round_error() noexcept { return T(0); }
  static constexpr T infinity() noexcept { return T(0); }
  static constexpr T quiet_NaN() noexcept { return T(0); }
  static constexpr T signaling_NaN() noexcept { return T(0); }
  static constexpr T denorm_min() noexcept { return T(0); }
};
