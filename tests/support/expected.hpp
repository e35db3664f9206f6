// What the unit's operations must give, computed with GMP from the operations' rules; shared by
// the unit tests and the fuzz harness, which needs no GoogleTest.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vln::test {

// Words of 16 bits in the magnitude m, without leading zeros.
inline int WordLength(const mpz_class& m) {
  return m == 0 ? 0 : static_cast<int>((mpz_sizeinbase(m.get_mpz_t(), 2) + 15) / 16);
}

// The text of WriteVln(mode, x) for an x of Len above 0 and magnitude m: "VLN= ", then the groups
// of nine digits in the layout of the mode (0, 1, 2; any other mode writes nothing more).
inline std::string WriteVlnText(int mode, const mpz_class& m) {
  std::vector<std::string> groups;  // least significant first
  std::vector<bool> short_after;    // the quotient after group k is below 2^32
  mpz_class rest = m;
  do {
    groups.push_back(mpz_class(rest % 1000000000).get_str());
    rest /= 1000000000;
    short_after.push_back(rest < mpz_class(1) << 32);
  } while (rest != 0);
  auto group = [&](int k) { return groups[k - 1] + "[" + std::to_string(9 * (k - 1)) + "]  "; };
  const int n = static_cast<int>(groups.size());
  std::string text = "VLN= ";
  if (mode == 0) {
    text.append(n, '+');
    for (int j = n; j >= 1; --j) {
      if (j % 4 == n % 4) text += "\n --- ";
      text += group(j);
    }
  } else if (mode == 1) {
    for (int k = 1; k <= n; ++k) {
      text += group(k);
      if (k % 4 == 0) text += "\n --- ";
    }
  } else if (mode == 2) {
    for (int k = 1; k <= n; ++k) {
      text += "+";
      if (short_after[k - 1]) text += group(k);
    }
  }
  return text;
}

// An operand of Add or Sub as it is before the operation.
struct SumOperand {
  mpz_class magnitude;
  int len;       // Len as stored, maybe with zero words on top
  int sign;      // Sign
  int capacity;  // MaxLen
};

// What x := x + y gives when y counts with the sign y_sign (Sub: -y.sign), and what it leaves
// in y.
struct SumResult {
  std::string fatal;  // the fatal message, or empty
  mpz_class magnitude;
  int sign = 1;
  int len = 0;
  int y_len = 0;      // y's Len afterwards
  int zeroed_to = 0;  // y's words from y_len up to here are zero afterwards
};

// With equal signs the magnitudes are added into the longer of the two lengths as stored, and
// one word more after a final carry; the result keeps x's sign. With differing signs both are
// normalized, the smaller magnitude is taken from the larger, and the result has x's sign, or
// the opposite one when |x| < |y|; a zero result keeps x's sign.
inline SumResult ExpectedSum(const SumOperand& x, const SumOperand& y, int y_sign) {
  SumResult r;
  if (x.sign + y_sign != 0) {
    const int m = std::max(x.len, y.len);
    r.y_len = y.len;
    r.zeroed_to = m;
    r.magnitude = x.magnitude + y.magnitude;
    r.sign = x.sign;
    r.len = m + (WordLength(r.magnitude) > m ? 1 : 0);
    if (r.len > x.capacity) r.fatal = "Add Abs too big error";
    return r;
  }
  const int m = std::max(WordLength(x.magnitude), WordLength(y.magnitude));
  r.y_len = WordLength(y.magnitude);
  r.zeroed_to = m;
  const bool flips = x.magnitude < y.magnitude;
  if (flips && m > x.capacity) r.fatal = "Sub Abs too big error";
  r.magnitude = flips ? mpz_class(y.magnitude - x.magnitude) : mpz_class(x.magnitude - y.magnitude);
  r.sign = flips ? -x.sign : x.sign;
  r.len = WordLength(r.magnitude);
  return r;
}

}  // namespace vln::test
