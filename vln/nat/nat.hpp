// Natural numbers as arrays of limbs, least significant limb first: the word-level loops behind
// multiplication (mul.cpp), division (div.cpp), powers, decimal output and roots.
//
// A limb is as wide as the target's registers: 64 bits where the compiler has the 128-bit type
// that holds a product of two, 32 bits elsewhere (32-bit targets), where a product is a plain
// 64-bit integer. Nothing else here depends on the width. A number's 16-bit words pack
// kWordsPerLimb to a limb (FromWords, ToWords in convert.hpp). The routines never allocate and
// keep nothing large on the stack: a caller holds its numbers as Nat on limbs borrowed from an
// arena that its caller lends (Arena, Scratch), and keep no state of their own (the decimal
// conversion's tables of powers are made once, on first use, and only read). Lengths are limb
// counts; a length of 0 is the empty number, zero. Unless a routine says otherwise, its result may
// share storage with an operand only when both start at the same limb.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <functional>
#include <limits>

#include "vln/nat/cpu.hpp"

namespace vln::nat {

#if defined(__SIZEOF_INT128__)
using Limb = std::uint64_t;
using Wide = unsigned __int128;  // a product of two limbs, or two limbs side by side
#else
using Limb = std::uint32_t;
using Wide = std::uint64_t;
#endif

class Arena;

inline constexpr int kLimbBits = std::numeric_limits<Limb>::digits;
inline constexpr int kWordBits = 16;
inline constexpr int kWordsPerLimb = kLimbBits / kWordBits;
// The longest number the layer holds, in 16-bit words: the record's capacity, which the record
// layer checks against its own.
inline constexpr int kMaxWords = 1000;
// Limbs of the longest number.
inline constexpr int kMaxLimbs = (kMaxWords + kWordsPerLimb - 1) / kWordsPerLimb;

// The number of limbs that hold n words.
constexpr int LimbsFor(int words) {
  return (words + kWordsPerLimb - 1) / kWordsPerLimb;
}

// The halves of a two-limb value, and the value of two halves.
constexpr Limb High(Wide w) {
  return static_cast<Limb>(w >> kLimbBits);
}
constexpr Limb Low(Wide w) {
  return static_cast<Limb>(w);
}
constexpr Wide Join(Limb high, Limb low) {
  return (static_cast<Wide>(high) << kLimbBits) | low;
}

// Whether a[0..an) and b[0..bn) share no element (limbs here, words in the words layer too).
template <class T>
bool Apart(const T* a, int an, const T* b, int bn) {
  const std::less<const T*> below;
  return an == 0 || bn == 0 || !below(a, b + bn) || !below(b, a + an);
}
// Whether a result r[0..rn) and an operand a[0..an) are the same elements or share none.
template <class T>
bool SameOrApart(const T* r, int rn, const T* a, int an) {
  return r == a || Apart(r, rn, a, an);
}

// The length of a[0..n) without its leading zero limbs.
inline int Normalized(const Limb* a, int n) {
  assert(n >= 0);
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}
// The number of 16-bit words that hold a[0..n), its leading zero limbs left out.
inline int WordLength(const Limb* a, int n) {
  n = Normalized(a, n);
  if (n == 0) return 0;
  const int top_bits = kLimbBits - std::countl_zero(a[n - 1]);
  return kWordsPerLimb * (n - 1) + (top_bits + kWordBits - 1) / kWordBits;
}
// -1, 0 or +1 as a[0..n) is less than, equal to or greater than b[0..n).
int Compare(const Limb* a, const Limb* b, int n);

// r := a + b over n limbs; returns the carry (0 or 1).
Limb Add(Limb* r, const Limb* a, const Limb* b, int n);
// r := a - b over n limbs; returns the borrow (0 or 1).
Limb Sub(Limb* r, const Limb* a, const Limb* b, int n);
// r := a + b for a single limb b; returns the carry.
Limb Add1(Limb* r, const Limb* a, int n, Limb b);
// r := a - b for a single limb b; returns the borrow.
Limb Sub1(Limb* r, const Limb* a, int n, Limb b);

// r[0..an) := a[0..an) + b[0..bn) for an >= bn; returns the carry. r may be a or b.
Limb Add(Limb* r, const Limb* a, int an, const Limb* b, int bn);
// r[0..an) := a[0..an) - b[0..bn) for an >= bn; returns the borrow. r may be a or b.
Limb Sub(Limb* r, const Limb* a, int an, const Limb* b, int bn);

// r := a · b over n limbs; returns the limb that goes above them.
Limb Mul1(Limb* r, const Limb* a, int n, Limb b);
// r := r + a · b over n limbs; returns the limb to add above them.
Limb AddMul1(Limb* r, const Limb* a, int n, Limb b);
// r := r - a · b over n limbs; returns the limb to subtract above them.
Limb SubMul1(Limb* r, const Limb* a, int n, Limb b);
// r[0..n] := r[0..n) + a · (b[0] + b[1]·B), two product rows in one pass; returns the limb
// above them, r[n+1]. r[n] is written, not read. r may be a; b must not overlap r.
Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b);
// r[0..2n) := 2·t[0..2n) + the sum of a[i]^2·2^(128i): the doubled off-diagonal products of a
// square plus its diagonal. Returns the limb above them (0, 1 or 2). r may be t.
Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n);

// r := a · 2^s over n limbs for 0 < s < kLimbBits; returns the bits that leave the top. r may be a.
Limb ShiftLeft(Limb* r, const Limb* a, int n, unsigned s);
// r := a div 2^s over n limbs for 0 < s < kLimbBits; returns the bits that leave the bottom, in the
// top of the limb. r may be a.
Limb ShiftRight(Limb* r, const Limb* a, int n, unsigned s);

// r[0..an+bn) := a · b. r must not overlap a or b; either length may be 0.
void Mul(Limb* r, const Limb* a, int an, const Limb* b, int bn, Arena& arena);
// The product of a few limbs on the stack, MulShort: vln/nat/mul.hpp.
// r[0..2n) := a · a, in about half the steps of Mul. r must not overlap a.
void Sqr(Limb* r, const Limb* a, int n, Arena& arena);

// q[0..n) := a div d and returns a mod d, for d != 0. q may be a.
Limb DivRem1(Limb* q, const Limb* a, int n, Limb d);
// q[0..an-dn+1) := a div d and rem[0..dn) := a mod d, for an >= dn >= 2 and a nonzero top limb
// of d. q and rem must not overlap each other or the operands.
void DivRem(Limb* q, Limb* rem, const Limb* a, int an, const Limb* d, int dn, Arena& arena);
// q[0..an-dn+1) := a div d without the remainder, for an >= dn >= 2 and a nonzero top limb of
// d; a short quotient reads only the top limbs of both in nearly every case. q must not overlap
// the operands.
void DivQ(Limb* q, const Limb* a, int an, const Limb* d, int dn, Arena& arena);

// ---- Numbers on borrowed limbs ---------------------------------------------------------------

// A natural number held in limb[0..len) with a nonzero top limb (len 0 is zero), in room for cap
// limbs that it borrows and does not own. It cannot be copied: Set copies the limbs in use.
struct Nat {
  Nat(Limb* storage, int capacity) : limb(storage), len(0), cap(capacity) {}
  Nat(const Nat&) = delete;
  Nat& operator=(const Nat&) = delete;

  Limb* limb;
  int len;
  int cap;
};

// The words of a number to limbs and back: vln/nat/convert.hpp.

// Drops a's leading zero limbs.
inline void Trim(Nat& a) {
  a.len = Normalized(a.limb, a.len);
}
// r := the single limb v.
inline void SetLimb(Nat& r, Limb v) {
  assert(r.cap >= 1);
  r.limb[0] = v;
  r.len = v != 0;
}
// r := a, copying a's len limbs. r may be a.
void Set(Nat& r, const Nat& a);
// -1, 0 or +1 as a is less than, equal to or greater than b.
int Cmp(const Nat& a, const Nat& b);
// r := a + b, with room for the longer length and a limb. r may be a or b.
void Add(Nat& r, const Nat& a, const Nat& b);
// r := a - b for a >= b. r may be a or b.
void Sub(Nat& r, const Nat& a, const Nat& b);
// r := a + b for a single limb b, with room for a.len + 1 limbs. r may be a.
void Add1(Nat& r, const Nat& a, Limb b);
// r := a - b for a single limb b <= a. r may be a.
void Sub1(Nat& r, const Nat& a, Limb b);
// r := a · m for a single limb m, with room for a.len + 1 limbs. r may be a.
void Mul1(Nat& r, const Nat& a, Limb m);
// r := a div 2^s for 0 < s < kLimbBits. r may be a.
void ShiftRight(Nat& r, const Nat& a, unsigned s);
// r := 2^e, with room for e / kLimbBits + 1 limbs.
void SetPowerOfTwo(Nat& r, int e);
// q := a div d for a single limb d != 0, with room for a.len limbs; returns a mod d. q may be a.
Limb DivRem1(Nat& q, const Nat& a, Limb d);
// q := a div d for d != 0, with room for a.len limbs. q must not be a or d.
void DivQ(Nat& q, const Nat& a, const Nat& d, Arena& arena);
// q := a div d and rem := a mod d for d != 0, with room for a.len and d.len limbs. q and rem
// must not be a or d, nor each other.
void DivRem(Nat& q, Nat& rem, const Nat& a, const Nat& d, Arena& arena);
// r := a · b; r apart from a and b, with room for a.len + b.len limbs.
void Mul(Nat& r, const Nat& a, const Nat& b, Arena& arena);
// r := a · a; r apart from a, with room for 2·a.len limbs.
void Sqr(Nat& r, const Nat& a, Arena& arena);
// The number of bits that hold a, 0 for zero.
int BitLength(const Nat& a);
// The number of 16-bit words that hold a.
inline int WordLength(const Nat& a) {
  return WordLength(a.limb, a.len);
}

// Limbs that a caller lends the layer for one call: a block it owns (on its stack, or storage it
// keeps), of which the routines borrow what they need through Scratch, last taken first returned.
// The layer keeps no limbs of its own, so calls on different arenas may run at once. An arena
// serves one call at a time; its size is checked on every borrowing, in every build.
class Arena {
 public:
  Arena(Limb* limbs, int size) : limbs_(limbs), size_(size) { assert(size >= 0); }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // The most limbs lent at once since the arena was made.
  int HighWater() const { return high_water_; }

 private:
  friend class Scratch;
  Limb* limbs_;
  int size_;
  int lent_ = 0;
  int high_water_ = 0;
};

// An arena of kSize limbs in the object itself, for a caller's stack.
template <int kSize>
class ArenaOf : public Arena {
 public:
  ArenaOf() : Arena(storage_, kSize) {}

 private:
  Limb storage_[kSize];
};

// Limbs enough for every routine of the layer on numbers of up to kMaxLimbs limbs: the deepest
// is a root of a radicand of kMaxLimbs limbs, whose exact correction keeps seven numbers of a
// double-length product and, below them, a long division or a Karatsuba square with their own
// scratch: some 6500 limbs in the worst case counted, and 4524 measured.
inline constexpr int kMaxArenaLimbs = 16 * kMaxLimbs + 4096;

// Ends the program with a message on stderr: a routine wanted more limbs than its arena had left,
// a caller's arena smaller than the routine's stated bound.
[[noreturn]] void ArenaExhausted(int wanted, int left);

// A lease on an arena: takes limbs on top of those already lent and gives them all back when it
// ends.
class Scratch {
 public:
  explicit Scratch(Arena& arena) : arena_(arena), mark_(arena.lent_) {}
  ~Scratch() { arena_.lent_ = mark_; }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // n limbs whose values are undefined.
  Limb* Take(int n) {
    const int left = arena_.size_ - arena_.lent_;
    if (n < 0 || n > left) [[unlikely]]
      ArenaExhausted(n, left);
    Limb* limbs = arena_.limbs_ + arena_.lent_;
    arena_.lent_ += n;
    arena_.high_water_ = std::max(arena_.high_water_, arena_.lent_);
    return limbs;
  }
  // An empty number with room for capacity limbs.
  Nat Make(int capacity) { return Nat(Take(capacity), capacity); }
  // The arena, for the routines that this one calls: they borrow on top of this lease.
  Arena& arena() { return arena_; }

 private:
  Arena& arena_;
  int mark_;
};

}  // namespace vln::nat
