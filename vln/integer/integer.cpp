// The routines behind vln::BasicInteger (vln/integer.hpp), on a number's limbs, length and
// capacity, over the limb layer. Each forms its result on the stack or in place where it cannot
// fail, and stores it only when it fits, so that a throwing call leaves its target and operands
// as they were, also when the target is an operand.
#include "vln/integer.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "vln/nat/decimal.hpp"
#include "vln/nat/div.hpp"
#include "vln/nat/mul.hpp"
#include "vln/nat/nat.hpp"
#include "vln/nat/thresholds.hpp"

namespace vln::detail {

static_assert(std::is_same_v<Limb, nat::Limb> && kLimbBits == nat::kLimbBits);

namespace {

// The longest number of any capacity, in limbs: Integer's.
constexpr int kMost = Integer::kLimbs;
static_assert(kMost == nat::kMaxLimbs);

// Scratch of the long products, the long divisions and the reading of decimal digits, for
// operands of up to kMost limbs: measured at most 1036, 1268 and 1956 limbs with 64-bit limbs
// (with IFMA and without), each bound with room above that. The arena checks every borrowing.
constexpr int kMulArenaLimbs = 5 * kMost;
constexpr int kDivArenaLimbs = 6 * kMost;
constexpr int kDecimalArenaLimbs = 9 * kMost;

// The most digits of any number: the 16000 binary digits of the largest Integer.
constexpr int kMaxText = kMost * kLimbBits;
// The most digits of a stream's bases, 8, 10 and 16.
constexpr int kMaxStreamText = kMost * kLimbBits / 3 + 1;

void Store(Out r, const Limb* from, int n, bool neg) {
  n = nat::Normalized(from, n);
  if (n > r.cap) ThrowOverflow();
  if (from != r.limb) std::memmove(r.limb, from, sizeof(Limb) * static_cast<std::size_t>(n));
  *r.len = n;
  *r.neg = neg && n > 0;
}

void SetZero(Out r) {
  *r.len = 0;
  *r.neg = false;
}

int CompareMagnitudes(Num a, Num b) {
  if (a.len != b.len) return a.len < b.len ? -1 : 1;
  return nat::Compare(a.limb, b.limb, a.len);
}

int BitLength(Num a) {
  return a.len == 0 ? 0 : (a.len - 1) * kLimbBits + std::bit_width(a.limb[a.len - 1]);
}

// The digit of c in base 2 to 36, or 36 for a character that is none.
int DigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

void CheckBase(int base) {
  if (base < 2 || base > 36) throw std::invalid_argument("vln::Integer: base outside 2 to 36");
}

// The largest power of base in a limb, and its exponent.
struct Chunk {
  Limb power;
  int digits;
};
Chunk ChunkOf(int base) {
  Chunk c{static_cast<Limb>(base), 1};
  while (c.power <= ~Limb{0} / static_cast<Limb>(base)) {
    c.power *= static_cast<Limb>(base);
    ++c.digits;
  }
  return c;
}

// The product of operands longer than the short ones, with its scratch.
[[gnu::noinline]] void MulLong(Limb* r, Num a, Num b) {
  nat::ArenaOf<kMulArenaLimbs> arena;
  if (a.limb == b.limb && a.len == b.len) {
    nat::Sqr(r, a.limb, a.len, arena);
  } else {
    nat::Mul(r, a.limb, a.len, b.limb, b.len, arena);
  }
}

// q := a div b, and rem := a mod b unless rem is null, of the magnitudes, for a >= b > 0 and
// b.len >= 2; q has a.len - b.len + 1 limbs, rem b.len.
[[gnu::noinline]] void DivLong(Limb* q, Limb* rem, Num a, Num b) {
  nat::ArenaOf<kDivArenaLimbs> arena;
  if (rem == nullptr) return nat::DivQ(q, a.limb, a.len, b.limb, b.len, arena);
  nat::DivRem(q, rem, a.limb, a.len, b.limb, b.len, arena);
}

// value := the n decimal digits at p, 0 < n <= kMaxDigits, in nat::kDecimalLimbs limbs; returns
// its length.
[[gnu::noinline]] int FromDecimal(Limb* value, const char* p, std::size_t n) {
  nat::ArenaOf<kDecimalArenaLimbs> arena;
  nat::Nat a(value, nat::kDecimalLimbs);
  nat::FromDecimal(a, p, n, arena);
  return a.len;
}

// The magnitudes' quotient and remainder, truncated, stored in the targets that are given.
void Divide(Out* q, Out* rem, Num a, Num b) {
  if (b.len == 0) throw std::domain_error("vln::Integer: division by zero");
  if (CompareMagnitudes(a, b) < 0) {
    if (rem != nullptr) Store(*rem, a.limb, a.len, a.neg);
    if (q != nullptr) SetZero(*q);
    return;
  }
  Limb quotient[kMost];
  Limb remainder[kMost];
  const int qn = a.len - b.len + 1;
  if (b.len == 1) {
    remainder[0] = nat::DivRem1(quotient, a.limb, a.len, b.limb[0]);
  } else if (a.len <= nat::kShortLimbs) {
    nat::DivRemShort(quotient, remainder, a.limb, a.len, b.limb, b.len);
  } else {
    DivLong(quotient, rem != nullptr ? remainder : nullptr, a, b);
  }
  if (rem != nullptr) Store(*rem, remainder, b.len, a.neg);
  if (q != nullptr) Store(*q, quotient, b.len == 1 ? a.len : qn, a.neg != b.neg);
}

// t[0..n) := a in two's complement over n limbs, n > a.len.
void TwosComplement(Limb* t, Num a, int n) {
  std::copy_n(a.limb, a.len, t);
  std::fill(t + a.len, t + n, Limb{0});
  if (a.neg) {
    nat::Sub1(t, t, n, 1);
    for (int i = 0; i < n; ++i) t[i] = ~t[i];
  }
}

template <class Op>
void Bitwise(Out r, Num a, Num b, Op op) {
  const int n = std::max(a.len, b.len) + 1;
  Limb x[kMost + 1];
  Limb y[kMost + 1];
  TwosComplement(x, a, n);
  TwosComplement(y, b, n);
  for (int i = 0; i < n; ++i) x[i] = op(x[i], y[i]);
  const bool neg = x[n - 1] >> (kLimbBits - 1) != 0;
  if (neg) {
    for (int i = 0; i < n; ++i) x[i] = ~x[i];
    nat::Add1(x, x, n, 1);
  }
  Store(r, x, n, neg);
}

// Bits [at, at + 64) of a's magnitude, and whether any bit below them is set.
std::uint64_t Bits64(Num a, int at, bool& sticky) {
  std::uint64_t v = 0;
  for (int k = 63; k >= 0; --k) {
    const int bit = at + k;
    v <<= 1;
    if (bit >= 0 && bit / kLimbBits < a.len)
      v |= (a.limb[bit / kLimbBits] >> (bit % kLimbBits)) & 1;
  }
  sticky = false;
  for (int bit = 0; bit < at && !sticky; ++bit) {
    if (bit % kLimbBits == 0 && bit + kLimbBits <= at) {
      sticky = a.limb[bit / kLimbBits] != 0;
      bit += kLimbBits - 1;
    } else {
      sticky = ((a.limb[bit / kLimbBits] >> (bit % kLimbBits)) & 1) != 0;
    }
  }
  return v;
}

// The magnitude's digits in base, most significant first, into text; returns their count or -1
// when they need more than room characters.
int Digits(char* text, int room, Num a, int base) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (a.len == 0) {
    if (room < 1) return -1;
    text[0] = '0';
    return 1;
  }
  if (std::has_single_bit(static_cast<unsigned>(base))) {
    const int shift = std::countr_zero(static_cast<unsigned>(base));
    const int bits = BitLength(a);
    const int n = (bits + shift - 1) / shift;
    if (n > room) return -1;
    for (int i = 0; i < n; ++i) {
      const int at = (n - 1 - i) * shift;
      Limb d = a.limb[at / kLimbBits] >> (at % kLimbBits);
      if (at % kLimbBits + shift > kLimbBits && at / kLimbBits + 1 < a.len)
        d |= a.limb[at / kLimbBits + 1] << (kLimbBits - at % kLimbBits);
      text[i] = kDigits[d & static_cast<Limb>(base - 1)];
    }
    return n;
  }
  // Chunks of digits, least significant first, by repeated division by the largest power of the
  // base in a limb; the top chunk without its leading zeros.
  const Chunk chunk = ChunkOf(base);
  Limb t[kMost];
  Limb chunks[2 * kMost + 2];
  std::copy_n(a.limb, a.len, t);
  int tn = a.len;
  int count = 0;
  const nat::Inverse inverse = nat::Invert1(chunk.power);
  while (tn > 0) {
    chunks[count++] = nat::DivRem1(t, t, tn, inverse);
    tn = nat::Normalized(t, tn);
  }
  int top = 0;
  for (Limb c = chunks[count - 1]; c != 0; c /= static_cast<Limb>(base)) ++top;
  const int n = top + (count - 1) * chunk.digits;
  if (n > room) return -1;
  char* end = text + n;
  for (int i = 0; i < count; ++i) {
    Limb c = chunks[i];
    const int digits = i == count - 1 ? top : chunk.digits;
    for (int k = 0; k < digits; ++k) {
      *--end = kDigits[c % static_cast<Limb>(base)];
      c /= static_cast<Limb>(base);
    }
  }
  return n;
}

}  // namespace

void ThrowOverflow() {
  throw std::overflow_error("vln::Integer: result out of range");
}

int Compare(Num a, Num b) noexcept {
  if (a.neg != b.neg) return a.neg ? -1 : 1;
  const int order = CompareMagnitudes(a, b);
  return a.neg ? -order : order;
}

bool Equal(Num a, Num b) noexcept {
  return a.neg == b.neg && a.len == b.len && std::equal(a.limb, a.limb + a.len, b.limb);
}

std::size_t Hash(Num a) noexcept {
  std::uint64_t h = a.neg ? 0x9E3779B97F4A7C15u : 0;
  for (int i = 0; i < a.len; ++i) {
    h ^= static_cast<std::uint64_t>(a.limb[i]);
    h *= 0x100000001B3u;
    h ^= h >> 29;
  }
  return static_cast<std::size_t>(h ^ (h >> 32));
}

void Copy(Out r, Num a) {
  Store(r, a.limb, a.len, a.neg);
}

void Add(Out r, Num a, Num b) {
  if (a.len < b.len) std::swap(a, b);
  if (b.len == 0) return Store(r, a.limb, a.len, a.neg);
  if (a.neg == b.neg) {
    if (a.len < r.cap) {  // room for the carry: it cannot fail, so it goes in place
      r.limb[a.len] = nat::Add(r.limb, a.limb, a.len, b.limb, b.len);
      *r.len = a.len + static_cast<int>(r.limb[a.len]);
      *r.neg = a.neg;
      return;
    }
    Limb sum[kMost + 1];
    sum[a.len] = nat::Add(sum, a.limb, a.len, b.limb, b.len);
    return Store(r, sum, a.len + 1, a.neg);
  }
  const int order = CompareMagnitudes(a, b);
  if (order == 0) return SetZero(r);
  if (order < 0) std::swap(a, b);
  if (a.len <= r.cap) {
    nat::Sub(r.limb, a.limb, a.len, b.limb, b.len);
    *r.len = nat::Normalized(r.limb, a.len);
    *r.neg = a.neg;
    return;
  }
  Limb difference[kMost];
  nat::Sub(difference, a.limb, a.len, b.limb, b.len);
  Store(r, difference, a.len, a.neg);
}

void Mul(Out r, Num a, Num b) {
  if (a.len == 0 || b.len == 0) return SetZero(r);
  // A product of an and bn limbs has at least an + bn - 1.
  if (a.len + b.len - 1 > r.cap) ThrowOverflow();
  if (a.len < b.len) std::swap(a, b);
  Limb product[kMost + 1];
  const int n = a.len + b.len;
  if (b.len == 1) {
    product[a.len] = nat::Mul1(product, a.limb, a.len, b.limb[0]);
  } else if (a.len <= nat::kShortLimbs / 2) {
    nat::MulShort(product, a.limb, a.len, b.limb, b.len);
  } else {
    MulLong(product, a, b);
  }
  Store(r, product, n, a.neg != b.neg);
}

void Div(Out r, Num a, Num b) {
  Divide(&r, nullptr, a, b);
}

void Rem(Out r, Num a, Num b) {
  Divide(nullptr, &r, a, b);
}

void DivRem(Out q, Out r, Num a, Num b) {
  Divide(&q, &r, a, b);
}

void Shl(Out r, Num a, std::uint64_t s) {
  if (a.len == 0) return SetZero(r);
  const std::uint64_t room = static_cast<std::uint64_t>(r.cap) * kLimbBits;
  if (s > room - static_cast<std::uint64_t>(BitLength(a))) ThrowOverflow();
  const int words = static_cast<int>(s / kLimbBits);
  const unsigned bits = static_cast<unsigned>(s % kLimbBits);
  const int n = a.len + words;
  // From the top down, so that a target that is the operand is read before it is written.
  if (bits == 0) {
    std::memmove(r.limb + words, a.limb, sizeof(Limb) * static_cast<std::size_t>(a.len));
    *r.len = n;
  } else {
    const Limb top = a.limb[a.len - 1] >> (kLimbBits - bits);
    if (top != 0) r.limb[n] = top;
    for (int i = a.len - 1; i > 0; --i)
      r.limb[i + words] = a.limb[i] << bits | a.limb[i - 1] >> (kLimbBits - bits);
    r.limb[words] = a.limb[0] << bits;
    *r.len = n + (top != 0);
  }
  std::fill(r.limb, r.limb + words, Limb{0});
  *r.neg = a.neg;
}

void Shr(Out r, Num a, std::uint64_t s) {
  if (s >= static_cast<std::uint64_t>(a.len) * kLimbBits) {
    if (!a.neg) return SetZero(r);
    const Limb one = 1;
    return Store(r, &one, 1, true);
  }
  const int words = static_cast<int>(s / kLimbBits);
  const unsigned bits = static_cast<unsigned>(s % kLimbBits);
  assert(a.len - words <= r.cap);
  // A negative number rounds toward minus infinity: one more when a bit shifted out is set.
  bool inexact = false;
  if (a.neg) {
    for (int i = 0; i < words && !inexact; ++i) inexact = a.limb[i] != 0;
    if (bits != 0 && (a.limb[words] & ((Limb{1} << bits) - 1)) != 0) inexact = true;
  }
  // From the bottom up, so that a target that is the operand is read before it is written.
  const int n = a.len - words;
  if (bits == 0) {
    std::memmove(r.limb, a.limb + words, sizeof(Limb) * static_cast<std::size_t>(n));
  } else {
    for (int i = 0; i + 1 < n; ++i)
      r.limb[i] = a.limb[i + words] >> bits | a.limb[i + words + 1] << (kLimbBits - bits);
    r.limb[n - 1] = a.limb[a.len - 1] >> bits;
  }
  int len = nat::Normalized(r.limb, n);
  if (inexact) {
    // |a| >> s < |a|, so the increment stays within a's limbs.
    if (len == 0) r.limb[0] = 0;
    const Limb carry = nat::Add1(r.limb, r.limb, std::max(len, 1), 1);
    len = std::max(len, 1);
    if (carry != 0) r.limb[len++] = carry;
  }
  *r.len = len;
  *r.neg = a.neg;
}

void And(Out r, Num a, Num b) {
  Bitwise(r, a, b, [](Limb x, Limb y) { return x & y; });
}
void Or(Out r, Num a, Num b) {
  Bitwise(r, a, b, [](Limb x, Limb y) { return x | y; });
}
void Xor(Out r, Num a, Num b) {
  Bitwise(r, a, b, [](Limb x, Limb y) { return x ^ y; });
}

void FromFloat(Out r, long double v) {
  if (!std::isfinite(v)) throw std::domain_error("vln::Integer: NaN or infinity");
  v = std::trunc(v);
  const bool neg = v < 0;
  if (neg) v = -v;
  if (v == 0) return SetZero(r);
  int exponent = 0;
  std::frexp(v, &exponent);  // 2^(exponent - 1) <= v < 2^exponent
  if (exponent > r.cap * kLimbBits) ThrowOverflow();
  Limb limbs[kMost];
  const int n = (exponent + kLimbBits - 1) / kLimbBits;
  for (int i = n - 1; i >= 0; --i) {
    const long double part = std::floor(std::ldexp(v, -i * kLimbBits));
    limbs[i] = static_cast<Limb>(part);
    v -= std::ldexp(part, i * kLimbBits);
  }
  Store(r, limbs, n, neg);
}

double ToDouble(Num a) {
  if (a.len == 0) return 0;
  constexpr int kMantissa = std::numeric_limits<double>::digits;  // 53
  const int bits = BitLength(a);
  bool sticky = false;
  const std::uint64_t top = Bits64(a, bits - 64, sticky);
  std::uint64_t m = top >> (64 - kMantissa);
  const std::uint64_t rest = top & ((std::uint64_t{1} << (64 - kMantissa)) - 1);
  const std::uint64_t half = std::uint64_t{1} << (63 - kMantissa);
  if (rest > half || (rest == half && (sticky || (m & 1) != 0))) ++m;
  int exponent = bits - kMantissa;
  if (m >> kMantissa != 0) {
    m >>= 1;
    ++exponent;
  }
  if (exponent + kMantissa > std::numeric_limits<double>::max_exponent) ThrowOverflow();
  const double d = std::ldexp(static_cast<double>(m), exponent);
  return a.neg ? -d : d;
}

std::to_chars_result ToChars(char* first, char* last, Num a, int base) {
  CheckBase(base);
  char* p = first;
  if (a.neg) {
    if (p == last) return {last, std::errc::value_too_large};
    *p++ = '-';
  }
  const int n = Digits(p, static_cast<int>(std::min<std::ptrdiff_t>(last - p, kMaxText)), a, base);
  if (n < 0) return {last, std::errc::value_too_large};
  return {p + n, std::errc{}};
}

std::from_chars_result FromChars(Out r, const char* first, const char* last, int base) {
  CheckBase(base);
  const char* p = first;
  const bool neg = p != last && *p == '-';
  if (neg) ++p;
  const char* digits = p;
  while (p != last && DigitOf(*p) < base) ++p;
  if (p == digits) return {first, std::errc::invalid_argument};
  const char* const end = p;
  while (digits != end && *digits == '0') ++digits;
  const std::size_t n = static_cast<std::size_t>(end - digits);
  if (n == 0) {
    SetZero(r);
    return {end, std::errc{}};
  }
  // n digits, the first nonzero, are at least base^(n - 1) >= 2^((n - 1)·floor(log2 base)).
  const std::size_t bits =
      static_cast<std::size_t>(std::bit_width(static_cast<unsigned>(base)) - 1);
  if ((n - 1) * bits >= static_cast<std::size_t>(r.cap) * kLimbBits)
    return {end, std::errc::result_out_of_range};
  Limb value[nat::kDecimalLimbs + kMost];
  int len = 0;
  if (base == 10 && n <= static_cast<std::size_t>(nat::kMaxDigits)) {
    len = FromDecimal(value, digits, n);
  } else {
    const Chunk chunk = ChunkOf(base);
    std::size_t first_digits = n % static_cast<std::size_t>(chunk.digits);
    if (first_digits == 0) first_digits = static_cast<std::size_t>(chunk.digits);
    for (const char* q = digits; q != end;) {
      const std::size_t k = q == digits ? first_digits : static_cast<std::size_t>(chunk.digits);
      Limb scale = 1;
      Limb part = 0;
      for (std::size_t i = 0; i < k; ++i, ++q) {
        part = part * static_cast<Limb>(base) + static_cast<Limb>(DigitOf(*q));
        scale *= static_cast<Limb>(base);
      }
      if (len == 0) {
        value[0] = part;
        len = part != 0;
      } else {
        // The product's top limb is below scale, so adding the carry of part cannot wrap.
        const Limb top = nat::Mul1(value, value, len, scale);
        const Limb carry = top + nat::Add1(value, value, len, part);
        if (carry != 0) value[len++] = carry;
      }
      if (len > r.cap) return {end, std::errc::result_out_of_range};
    }
  }
  if (len > r.cap) return {end, std::errc::result_out_of_range};
  Store(r, value, len, neg);
  return {end, std::errc{}};
}

void FromText(Out r, std::string_view text, int base) {
  CheckBase(base);
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') throw std::invalid_argument("vln::Integer: not a number");
  }
  const std::from_chars_result result = FromChars(r, first, last, base);
  if (result.ec == std::errc::result_out_of_range) ThrowOverflow();
  if (result.ec != std::errc{} || result.ptr != last)
    throw std::invalid_argument("vln::Integer: not a number");
}

std::string ToString(Num a, int base) {
  CheckBase(base);
  // A sign and at most one digit for each floor(log2 base) bits.
  const int per_digit = std::bit_width(static_cast<unsigned>(base)) - 1;
  std::string text(static_cast<std::size_t>(BitLength(a) / per_digit + 2), '\0');
  const std::to_chars_result result = ToChars(text.data(), text.data() + text.size(), a, base);
  assert(result.ec == std::errc{});
  text.resize(static_cast<std::size_t>(result.ptr - text.data()));
  return text;
}

std::ostream& Write(std::ostream& os, Num a) {
  const std::ostream::sentry sentry(os);
  if (!sentry) return os;
  const std::ios_base::fmtflags flags = os.flags();
  const std::ios_base::fmtflags basefield = flags & std::ios_base::basefield;
  const int base = basefield == std::ios_base::hex ? 16 : basefield == std::ios_base::oct ? 8 : 10;
  char text[kMaxStreamText + 3];
  int n = 0;
  if (a.neg) {
    text[n++] = '-';
  } else if (flags & std::ios_base::showpos) {
    text[n++] = '+';
  }
  if ((flags & std::ios_base::showbase) && a.len != 0 && base != 10) {
    text[n++] = '0';
    if (base == 16) text[n++] = flags & std::ios_base::uppercase ? 'X' : 'x';
  }
  const int prefix = n;
  n += Digits(text + n, kMaxStreamText, a, base);
  if (flags & std::ios_base::uppercase) {
    for (int i = prefix; i < n; ++i)
      if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
  }
  const std::streamsize width = os.width();
  const std::streamsize pad = width > n ? width - n : 0;
  const std::ios_base::fmtflags adjust = flags & std::ios_base::adjustfield;
  const int before = adjust == std::ios_base::internal ? prefix : 0;
  std::streambuf* out = os.rdbuf();
  bool ok = true;
  auto fill = [&] {
    for (std::streamsize i = 0; i < pad && ok; ++i)
      ok = !std::ostream::traits_type::eq_int_type(out->sputc(os.fill()),
                                                   std::ostream::traits_type::eof());
  };
  if (adjust != std::ios_base::left) {
    ok = out->sputn(text, before) == before;
    fill();
    ok = ok && out->sputn(text + before, n - before) == n - before;
  } else {
    ok = out->sputn(text, n) == n;
    fill();
  }
  os.width(0);
  if (!ok) os.setstate(std::ios_base::badbit);
  return os;
}

std::istream& Read(std::istream& is, Out r) {
  const std::istream::sentry sentry(is);
  if (!sentry) return is;
  const std::ios_base::fmtflags basefield = is.flags() & std::ios_base::basefield;
  int base = basefield == std::ios_base::hex ? 16 : basefield == std::ios_base::oct ? 8 : 10;
  // The sign and the digits after leading zeros; a longer run of digits is past every capacity.
  char text[kMaxStreamText + 2];
  int n = 0;
  bool any = false;
  bool too_long = false;
  std::streambuf* in = is.rdbuf();
  using Traits = std::istream::traits_type;
  std::istream::int_type c = in->sgetc();
  if (!Traits::eq_int_type(c, Traits::eof()) &&
      (Traits::to_char_type(c) == '-' || Traits::to_char_type(c) == '+')) {
    if (Traits::to_char_type(c) == '-') text[n++] = '-';
    c = in->snextc();
  }
  const int start = n;
  // As for a built-in integer: under hex an optional 0x or 0X; with no base set, 0x or 0X for hex,
  // a leading 0 for octal, else decimal. The 0 of a prefix is no digit.
  const bool prefixed = basefield == std::ios_base::hex || basefield == std::ios_base::fmtflags{};
  if (prefixed && !Traits::eq_int_type(c, Traits::eof()) && Traits::to_char_type(c) == '0') {
    any = true;
    c = in->snextc();
    if (!Traits::eq_int_type(c, Traits::eof()) &&
        (Traits::to_char_type(c) == 'x' || Traits::to_char_type(c) == 'X')) {
      any = false;
      base = 16;
      c = in->snextc();
    } else if (basefield != std::ios_base::hex) {
      base = 8;
    }
  }
  for (; !Traits::eq_int_type(c, Traits::eof()); c = in->snextc()) {
    const char ch = Traits::to_char_type(c);
    if (DigitOf(ch) >= base) break;
    any = true;
    if (n == start && ch == '0') continue;
    if (n < kMaxStreamText + 1) {
      text[n++] = ch;
    } else {
      too_long = true;
    }
  }
  std::ios_base::iostate state = std::ios_base::goodbit;
  if (Traits::eq_int_type(c, Traits::eof())) state |= std::ios_base::eofbit;
  if (!any || too_long) {
    state |= std::ios_base::failbit;
  } else if (n == start) {
    SetZero(r);
  } else {
    const std::from_chars_result result = FromChars(r, text, text + n, base);
    if (result.ec != std::errc{}) state |= std::ios_base::failbit;
  }
  is.setstate(state);
  return is;
}

}  // namespace vln::detail
