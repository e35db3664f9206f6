// The fuzzer's input read as a stream of small choices. Past the end every read gives 0, so any
// input, the empty one included, is a valid script.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vln::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Done() const { return pos_ >= size_; }
  std::size_t Left() const { return Done() ? 0 : size_ - pos_; }

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t Word() {
    const unsigned low = Byte();
    return static_cast<std::uint16_t>(low | static_cast<unsigned>(Byte()) << 8);
  }
  std::uint64_t Seed() {
    std::uint64_t seed = 0;
    for (int i = 0; i < 8; ++i) seed = seed << 8 | Byte();
    return seed;
  }
  // A value from lo to hi, both included (hi >= lo).
  int Range(int lo, int hi) {
    const unsigned span = static_cast<unsigned>(hi - lo) + 1;
    const unsigned pick = span <= 256 ? Byte() : Word();
    return lo + static_cast<int>(pick % span);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A small fast generator for the words of large operands (splitmix64).
class Words64 {
 public:
  explicit Words64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

}  // namespace vln::fuzz
