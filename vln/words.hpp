// The loops over a number's 16-bit words: the one layer of the unit that walks word arrays for
// addition, subtraction and bit shifts.
//
// Chunks: on a little-endian machine four consecutive words, read as one 64-bit integer, give
// its value with the least significant word lowest, so the loops step four words at a time
// through such chunks and finish the last one to three words singly. A chunk is read and
// written with memcpy, since a number's words need not be 8-byte aligned. On other machines the
// loops go word by word.
//
// Arrays are least significant word first; lengths are word counts, 0 or more. A result may
// share storage with an operand only when both start at the same word.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "vln/nat/cpu.hpp"

namespace vln {

using Word = std::uint16_t;
using Chunk = unsigned long long;

// Words in a chunk.
inline constexpr int kChunkWords = 4;

// Whether words lie in memory least significant first within a wider integer, as chunks need.
using nat::kLittleEndian;

inline Chunk LoadChunk(const Word* w) {
  Chunk v;
  std::memcpy(&v, w, sizeof v);
  return v;
}
inline void StoreChunk(Word* w, Chunk v) {
  std::memcpy(w, &v, sizeof v);
}

// r[0..n) := a[0..n) + b[0..n); returns the carry out (0 or 1).
unsigned Add(Word* r, const Word* a, const Word* b, int n);
// r[0..n) := a[0..n) - b[0..n); returns the borrow out (0 or 1).
unsigned Sub(Word* r, const Word* a, const Word* b, int n);
// r[0..n) := r[0..n) + carry (0 or 1); returns the carry out of the top word.
unsigned Add1(Word* r, int n, unsigned carry);
// r[0..n) := r[0..n) - borrow (0 or 1); returns the borrow out of the top word.
unsigned Sub1(Word* r, int n, unsigned borrow);

// a[0..an) := 0 and b[0..bn) := 0, a length below 0 counting as 0; the words are read first
// and stored only where one is not zero.
void ClearBoth(Word* a, int an, Word* b, int bn);

// r[0..n) := r[0..n) · 2^s for 0 < s < 16 and n > 0; returns the bits that leave the top word.
Word ShiftLeft(Word* r, int n, unsigned s);
// r[0..n) := r[0..n) div 2^s for 0 < s < 16 and n > 0; the low bits of r[0] are lost.
void ShiftRight(Word* r, int n, unsigned s);

}  // namespace vln
