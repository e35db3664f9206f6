// Numbers as text in memory: reading a signed decimal, and the text of WriteVln or plain decimal
// digits written into a caller's buffer.
//
// Reading takes the digits eighteen at a time (nine with 32-bit limbs), most significant first,
// and folds each chunk into the limbs by one multiplication by 10^18 (10^9) and one addition. That
// costs a pass over the limbs per chunk, so a long text is split in two before its last
// 18·2^k digits and read as high · 10^(18·2^k) + low, each half the same way, where the
// multiplication of the halves costs less than the passes it saves. The texts written are those
// that output.cpp forms for WriteVln, so that the console and a buffer get the same bytes.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "vln/internal.hpp"
#include "vln/nat/convert.hpp"
#include "vln/nat/nat.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

using nat::Limb;

// The most decimal digits that a limb always holds: 18, or 9 with 32-bit limbs; and 10^that.
constexpr int kChunkDigits = 9 * (nat::kLimbBits / 32);
constexpr Limb kChunkBase = [] {
  Limb power = 1;
  for (int i = 0; i < kChunkDigits; ++i) power *= 10;
  return power;
}();

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of the eight decimal digits at p, in three multiplications: the bytes, first digit
// lowest, are turned into digit values, then neighbours are joined into values of two digits,
// then of four, and the two halves into one.
std::uint64_t EightDigits(const char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<unsigned char>(p[i])} << 8 * i;
  v -= 0x3030303030303030;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;    // two digits in each 16 bits
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;  // four digits in each 32 bits
  return ((v & 0xFFFFFFFF) * 10000 + (v >> 32));   // eight digits
}

// The value of the n <= kChunkDigits decimal digits at p: eight at a time, the rest one by one.
Limb ChunkValue(const char* p, std::size_t n) {
  Limb value = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) value = value * 100000000 + static_cast<Limb>(EightDigits(p + i));
  for (; i < n; ++i) value = value * 10 + static_cast<Limb>(p[i] - '0');
  return value;
}

// a := the value of the n digits at p, chunk by chunk, most significant first: one
// multiplication by 10^kChunkDigits and one addition each.
void ReadChunks(nat::Nat& a, const char* p, std::size_t n) {
  std::size_t head = n % kChunkDigits;
  if (head == 0) head = kChunkDigits;
  nat::SetLimb(a, ChunkValue(p, head));
  for (std::size_t pos = head; pos < n; pos += kChunkDigits) {
    const Limb chunk = ChunkValue(p + pos, kChunkDigits);
    if (a.len == 0) {
      nat::SetLimb(a, chunk);
      continue;
    }
    Limb carry = nat::Mul1(a.limb, a.limb, a.len, kChunkBase);
    carry += nat::Add1(a.limb, a.limb, a.len, chunk);
    if (carry != 0) a.limb[a.len++] = carry;
  }
}

// The powers 10^(kChunkDigits·2^k) that split a long text, made once, on first use.
class SplitPowers {
 public:
  // Enough for the split of the longest text: kChunkDigits·2^(kLevels - 1) digits or more.
  static constexpr int kLevels = [] {
    int k = 0;
    while ((std::size_t{kChunkDigits} << k) < kMaxDecimalText - 1) ++k;
    return k;
  }();

  SplitPowers() {
    nat::Scratch scratch;
    nat::Nat power = scratch.Make(nat::kMaxLimbs + 1);
    nat::SetLimb(power, kChunkBase);
    for (int k = 0; k < kLevels; ++k) {
      if (k > 0) {
        nat::Nat square = scratch.Make(2 * power.len);
        nat::Sqr(square, power);
        nat::Set(power, square);
      }
      length_[k] = power.len;
      std::copy_n(power.limb, power.len, limbs_[k]);
    }
  }

  Limb* Limbs(int k) { return limbs_[k]; }
  int Length(int k) const { return length_[k]; }

 private:
  Limb limbs_[kLevels][nat::kMaxLimbs];
  int length_[kLevels];
};

// Texts of up to this many digits go chunk by chunk; longer ones are split in two.
constexpr std::size_t kSplitDigits = std::size_t{kChunkDigits} << 6;

// a := the value of the n digits at p. A long text is split before its last L = kChunkDigits·2^k
// digits, the largest such L below n, and a is high · 10^L + low.
void ReadDigits(nat::Nat& a, const char* p, std::size_t n) {
  if (n <= kSplitDigits) return ReadChunks(a, p, n);
  static SplitPowers powers;
  int k = 0;
  while ((std::size_t{kChunkDigits} << (k + 1)) < n) ++k;
  assert(k < SplitPowers::kLevels);
  const std::size_t low_digits = std::size_t{kChunkDigits} << k;
  nat::Scratch scratch;
  nat::Nat high = scratch.Make(a.cap);
  nat::Nat low = scratch.Make(a.cap);
  ReadDigits(high, p, n - low_digits);
  ReadDigits(low, p + n - low_digits, low_digits);
  nat::Nat power(powers.Limbs(k), powers.Length(k));
  power.len = powers.Length(k);
  if (high.len == 0) return nat::Set(a, low);
  nat::Mul(a, high, power);
  const Limb carry = nat::Add(a.limb, a.limb, a.len, low.limb, low.len);
  if (carry != 0) a.limb[a.len++] = carry;  // in the room for a product's extra limb
}

// Copies text and a terminating NUL into buffer when both fit its size; returns the text's length.
std::size_t Deliver(std::string_view text, char* buffer, std::size_t size) {
  if (text.size() < size) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
  }
  return text.size();
}

}  // namespace

bool ParseVln(std::string_view text, Vln& x) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  if (i == text.size() || !std::all_of(text.begin() + i, text.end(), IsDigit)) {
    Warn("ParseVln not a number error");
    return false;
  }
  while (i + 1 < text.size() && text[i] == '0') ++i;  // leading zeros, the last digit kept
  const std::string_view digits = text.substr(i);
  if (digits.size() > kMaxDecimalText - 1) {  // beyond the digits of the largest number
    Warn("ParseVln too big error");
    return false;
  }

  // 10^(digits) < B^(kMaxLimbs + 1) for every count of digits that passed, and a product of two
  // parts has at most one limb more than the value.
  Limb limbs[nat::kMaxLimbs + 2];
  nat::Nat a(limbs, nat::kMaxLimbs + 2);
  ReadDigits(a, digits.data(), digits.size());

  const int words = nat::WordLength(a);
  if (words > x.MaxLen) {
    Warn("ParseVln too big error");
    return false;
  }
  nat::Store(x.Words, words, a);
  x.Len = static_cast<std::int16_t>(words);
  x.Sign = static_cast<std::int16_t>(negative && words > 0 ? -1 : 1);
  return true;
}

std::size_t FormatVln(std::int16_t mode, const Vln& x, char* buffer, std::size_t size) {
  if (x.Len > kMaxCapacity) Fatal("FormatVln too big error");
  int groups;
  std::uint32_t top;
  return Deliver(VlnText(mode, x, groups, top), buffer, size);
}

std::size_t FormatDecimal(const Vln& x, char* buffer, std::size_t size) {
  if (x.Len > kMaxCapacity) Fatal("FormatDecimal too big error");
  return Deliver(DecimalText(x), buffer, size);
}

}  // namespace vln
