// Private operations of the unit, shared between its source files and its tests.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vln/vln.hpp"

namespace vln {

// On a little-endian machine four consecutive words read as one 64-bit integer, least
// significant word lowest, so word loops can move 64 bits per step.
inline constexpr bool kChunks = std::endian::native == std::endian::little;

inline std::uint64_t Load4(const std::uint16_t* w) {
  std::uint64_t v;
  std::memcpy(&v, w, sizeof v);
  return v;
}
inline void Store4(std::uint16_t* w, std::uint64_t v) {
  std::memcpy(w, &v, sizeof v);
}

// Writes a warning: the message and a line end. The operation then returns.
void Warn(std::string_view message);

// Magnitude of x := |x| + |y|, not normalized; "Add Abs too big error" if it does not fit.
void AddAbs(Vln& x, Vln& y);
// Words of x := |x| - |y|, a two's complement when negative; normalized.
void SubAbs(Vln& x, Vln& y);
// b := b + a over the longer of the two lengths; nb receives the sum's length. No capacity test.
void AddWords(const std::uint16_t* a, std::uint16_t* b, std::int16_t na, std::int16_t& nb);

namespace detail {
// Runs the start-up again with the services now installed (tests only): a new Billion,
// MaxWords 100 and no work numbers. The start-up's own Billion goes back to the real heap;
// blocks taken from earlier test services are left to them.
void RestartUnit();
}  // namespace detail

}  // namespace vln
