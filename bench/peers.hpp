// The peer libraries of the benchmarks, libtommath and Boost.Multiprecision's cpp_int: their
// numbers made from the same 16-bit words as the unit's operands, and read back as words so
// that their results can be checked against GMP's.
#pragma once

#include <tommath.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace peers {

// 16-bit words, least significant first, and a sign.
struct SignedWords {
  std::vector<std::uint16_t> words;
  bool negative = false;
};

// Ends the benchmark on an error of libtommath, which only fails when memory runs out.
inline void Ok(mp_err err) {
  if (err != MP_OKAY) std::abort();
}

// A libtommath integer that frees itself.
class Tom {
 public:
  Tom() { Ok(mp_init(&v_)); }
  explicit Tom(const SignedWords& x) : Tom() {
    if (!x.words.empty()) {
      Ok(mp_unpack(&v_, x.words.size(), MP_LSB_FIRST, 2, MP_NATIVE_ENDIAN, 0, x.words.data()));
    }
    if (x.negative) Ok(mp_neg(&v_, &v_));
  }
  ~Tom() { mp_clear(&v_); }
  Tom(const Tom&) = delete;
  Tom& operator=(const Tom&) = delete;
  mp_int* get() { return &v_; }
  const mp_int* get() const { return &v_; }

  SignedWords Words() const {
    SignedWords x;
    x.words.resize(mp_pack_count(&v_, 0, 2));
    std::size_t written = 0;
    Ok(mp_pack(x.words.data(), x.words.size(), &written, MP_LSB_FIRST, 2, MP_NATIVE_ENDIAN, 0,
               &v_));
    x.words.resize(written);
    x.negative = mp_isneg(&v_);
    return x;
  }

 private:
  mp_int v_;
};

using Boost = boost::multiprecision::cpp_int;

inline Boost ToBoost(const SignedWords& x) {
  Boost value;
  if (!x.words.empty()) {
    boost::multiprecision::import_bits(value, x.words.begin(), x.words.end(), 16, false);
  }
  return x.negative ? Boost(-value) : value;
}

inline SignedWords WordsOf(const Boost& value) {
  SignedWords x;
  if (value != 0) {
    boost::multiprecision::export_bits(Boost(abs(value)), std::back_inserter(x.words), 16, false);
  }
  x.negative = value < 0;
  return x;
}

}  // namespace peers
