// Word loops for addition, subtraction and bit shifts, by chunks of four words where possible.
#include "vln/words.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vln/nat/cpu.hpp"
#include "vln/nat/entry.hpp"

namespace vln {
namespace {

// One step of a carry chain: the sum of two words or chunks and a carry (0 or 1), with the carry
// out left in carry. On x86-64 a chunk step is one add-with-carry instruction, and a run of
// them keeps the carry in the flags.
struct Plus {
  static Chunk Step(Chunk a, Chunk b, unsigned char& carry) {
#if defined(__x86_64__)
    Chunk sum;
    carry = _addcarry_u64(carry, a, b, &sum);
    return sum;
#else
    const Chunk partial = a + b;
    const Chunk sum = partial + carry;
    carry = static_cast<unsigned char>((partial < a) | (sum < partial));
    return sum;
#endif
  }
  static Word Step(Word a, Word b, unsigned char& carry) {
    const unsigned sum = a + b + carry;
    carry = static_cast<unsigned char>(sum >> 16);
    return static_cast<Word>(sum);
  }
};

// One step of a borrow chain: a - b - borrow, with the borrow out (0 or 1) left in borrow.
struct Minus {
  static Chunk Step(Chunk a, Chunk b, unsigned char& borrow) {
#if defined(__x86_64__)
    Chunk difference;
    borrow = _subborrow_u64(borrow, a, b, &difference);
    return difference;
#else
    const Chunk partial = a - b;
    const Chunk difference = partial - borrow;
    borrow = static_cast<unsigned char>((a < b) | (partial < borrow));
    return difference;
#endif
  }
  static Word Step(Word a, Word b, unsigned char& borrow) {
    const unsigned difference = a - b - borrow;
    borrow = static_cast<unsigned char>((difference >> 16) & 1);
    return static_cast<Word>(difference);
  }
};

#if defined(__x86_64__)
// The chunks on x86-64: k chunks of r := a op b in assembler, the carry kept in the flags from
// the first chunk to the last. The loop counts with inc, dec and lea and tests with jrcxz,
// which leave the carry flag alone, so that it never has to be saved and restored: first the
// k mod 4 single chunks, then turns of four. An index from -k up to 0 addresses all three
// arrays from their ends. The portable kernels (cpu.hpp) run the C++ turns below instead.
// One instruction a line.
// clang-format off
#define VLN_CHUNK_LOOP(step)                      \
  "btl $0, %k[carry]\n\t"                         \
  "jrcxz 2f\n"                                    \
  "1:\n\t"                                        \
  "movq (%[a],%[i],8), %[t0]\n\t"                 \
  step " (%[b],%[i],8), %[t0]\n\t"                \
  "movq %[t0], (%[r],%[i],8)\n\t"                 \
  "incq %[i]\n\t"                                 \
  "decq %%rcx\n\t"                                \
  "jnz 1b\n"                                      \
  "2:\n\t"                                        \
  "movq %[turns], %%rcx\n\t"                      \
  "jrcxz 4f\n"                                    \
  "3:\n\t"                                        \
  "movq (%[a],%[i],8), %[t0]\n\t"                 \
  "movq 8(%[a],%[i],8), %[t1]\n\t"                \
  step " (%[b],%[i],8), %[t0]\n\t"                \
  step " 8(%[b],%[i],8), %[t1]\n\t"               \
  "movq %[t0], (%[r],%[i],8)\n\t"                 \
  "movq %[t1], 8(%[r],%[i],8)\n\t"                \
  "movq 16(%[a],%[i],8), %[t0]\n\t"               \
  "movq 24(%[a],%[i],8), %[t1]\n\t"               \
  step " 16(%[b],%[i],8), %[t0]\n\t"              \
  step " 24(%[b],%[i],8), %[t1]\n\t"              \
  "movq %[t0], 16(%[r],%[i],8)\n\t"               \
  "movq %[t1], 24(%[r],%[i],8)\n\t"               \
  "leaq 4(%[i]), %[i]\n\t"                        \
  "decq %%rcx\n\t"                                \
  "jnz 3b\n"                                      \
  "4:\n\t"                                        \
  "setc %[carry]\n\t"
// clang-format on

template <class Op>
[[gnu::always_inline]] inline void ChunkLoop(Word* r, const Word* a, const Word* b, int k,
                                             unsigned char& carry) {
  std::ptrdiff_t i = -static_cast<std::ptrdiff_t>(k);
  std::ptrdiff_t singles = k % 4;
  const std::ptrdiff_t turns = k / 4;
  Chunk t0, t1;
  const Word* const a_end = a + kChunkWords * k;
  const Word* const b_end = b + kChunkWords * k;
  Word* const r_end = r + kChunkWords * k;
  if constexpr (std::is_same_v<Op, Plus>) {
    asm volatile(VLN_CHUNK_LOOP("adcq")
                 : [i] "+r"(i), [carry] "+q"(carry), "+c"(singles), [t0] "=&r"(t0), [t1] "=&r"(t1)
                 : [a] "r"(a_end), [b] "r"(b_end), [r] "r"(r_end), [turns] "r"(turns)
                 : "cc", "memory");
  } else {
    asm volatile(VLN_CHUNK_LOOP("sbbq")
                 : [i] "+r"(i), [carry] "+q"(carry), "+c"(singles), [t0] "=&r"(t0), [t1] "=&r"(t1)
                 : [a] "r"(a_end), [b] "r"(b_end), [r] "r"(r_end), [turns] "r"(turns)
                 : "cc", "memory");
  }
}
#undef VLN_CHUNK_LOOP

// Chunks from which a chain runs as two, where the processor has adx: below about 380 words
// the setting up and the passing on of the carry cost more than the second chain saves.
constexpr int kTwoChainChunks = 96;

// Four chunks of each chain a turn, chain 1 on CF with adcx, chain 2 on OF with adox; lea and
// jrcxz leave both flags alone. rcx counts from -chunks up to 0. A subtraction adds the
// complement of b, the flags then holding "no borrow".
// One instruction a line.
// clang-format off
#define VLN_TWO_CHAIN_STEP(load, add1, add2, off)              \
  load(off, "a1", "b1", "t0")                                  \
  "adcx " off "(%[" add1 "],%%rcx,8), %[t0]\n\t"               \
  "movq %[t0], " off "(%[r1],%%rcx,8)\n\t"                     \
  load(off, "a2", "b2", "t1")                                  \
  "adox " off "(%[" add2 "],%%rcx,8), %[t1]\n\t"               \
  "movq %[t1], " off "(%[r2],%%rcx,8)\n\t"
#define VLN_TWO_CHAIN_LOOP(load, add1, add2)                   \
  "movq $-1, %[t0]\n\t"                                       \
  "xorl %k[t1], %k[t1]\n\t"                                   \
  "adcx %[c1], %[t0]\n\t"                                     \
  "movq $-1, %[t0]\n\t"                                       \
  "adox %[c2], %[t0]\n"                                       \
  "1:\n\t"                                                    \
  VLN_TWO_CHAIN_STEP(load, add1, add2, "")                    \
  VLN_TWO_CHAIN_STEP(load, add1, add2, "8")                   \
  VLN_TWO_CHAIN_STEP(load, add1, add2, "16")                  \
  VLN_TWO_CHAIN_STEP(load, add1, add2, "24")                  \
  "leaq 4(%%rcx), %%rcx\n\t"                                  \
  "jrcxz 2f\n\t"                                              \
  "jmp 1b\n"                                                  \
  "2:\n\t"                                                    \
  "setc %b[c1]\n\t"                                           \
  "seto %b[c2]\n\t"
// A chain's first operand: a's chunk, or b's complemented.
#define VLN_LOAD_A(off, a, b, t) "movq " off "(%[" a "],%%rcx,8), %[" t "]\n\t"
#define VLN_LOAD_NOT_B(off, a, b, t) \
  "movq " off "(%[" b "],%%rcx,8), %[" t "]\n\t" "notq %[" t "]\n\t"
// clang-format on

// r[0..n) := a[0..n) op b[0..n) + carry as two carry chains side by side: chain 1 over the
// low m chunks, m a multiple of four, chain 2 over the rest, its first k mod 8 chunks in C++
// so that both chains have m chunks in the loop. Chain 2 starts without chain 1's carry, which
// is then passed into the words above chain 1 (it stops at the first word it does not wrap);
// the carry out is one of the two, since a sum that wrapped cannot wrap again by one. Returns
// the carry out.
template <class Op>
unsigned TwoChains(Word* r, const Word* a, const Word* b, int n, unsigned char carry) {
  constexpr bool kPlus = std::is_same_v<Op, Plus>;
  const int k = n / kChunkWords;
  const int m = k / 8 * 4;  // chunks of each chain in the loop
  const int low = kChunkWords * m;
  unsigned char carry2 = 0;
  for (int j = m; j < k - m; ++j) {
    StoreChunk(r + kChunkWords * j,
               Op::Step(LoadChunk(a + kChunkWords * j), LoadChunk(b + kChunkWords * j), carry2));
  }
  // The flags of a difference hold 1 - borrow.
  Chunk c1 = kPlus ? carry : 1u - carry;
  Chunk c2 = kPlus ? carry2 : 1u - carry2;
  Chunk t0, t1;
  std::ptrdiff_t count = -static_cast<std::ptrdiff_t>(m);
  const Word* const a1 = a + low;
  const Word* const b1 = b + low;
  Word* const r1 = r + low;
  const Word* const a2 = a + kChunkWords * k;  // the ends of the chains' parts in the loop
  const Word* const b2 = b + kChunkWords * k;
  Word* const r2 = r + kChunkWords * k;
  // The sum loads a's chunks and adds b's; the difference loads b's, complemented, and adds a's.
#define VLN_TWO_CHAIN_ASM(load, add1, add2)                                                \
  asm volatile(                                                                            \
      VLN_TWO_CHAIN_LOOP(load, add1, add2)                                                 \
      : "+c"(count), [c1] "+r"(c1), [c2] "+r"(c2), [t0] "=&r"(t0), [t1] "=&r"(t1)          \
      : [a1] "r"(a1), [b1] "r"(b1), [r1] "r"(r1), [a2] "r"(a2), [b2] "r"(b2), [r2] "r"(r2) \
      : "cc", "memory")
  if constexpr (kPlus) {
    VLN_TWO_CHAIN_ASM(VLN_LOAD_A, "b1", "b2");
  } else {
    VLN_TWO_CHAIN_ASM(VLN_LOAD_NOT_B, "a1", "a2");
  }
#undef VLN_TWO_CHAIN_ASM
  carry = static_cast<unsigned char>(kPlus ? c1 & 1 : 1u - (c1 & 1));
  carry2 = static_cast<unsigned char>(kPlus ? c2 & 1 : 1u - (c2 & 1));
  for (int i = kChunkWords * k; i < n; ++i) r[i] = Op::Step(a[i], b[i], carry2);
  const unsigned passed = kPlus ? Add1(r + low, n - low, carry) : Sub1(r + low, n - low, carry);
  return carry2 | passed;
}
#undef VLN_TWO_CHAIN_STEP
#undef VLN_TWO_CHAIN_LOOP
#undef VLN_LOAD_A
#undef VLN_LOAD_NOT_B
#define VLN_CHUNK_ASM 1
#else
#define VLN_CHUNK_ASM 0
#endif

// Chunks per turn of the main loop. The loop's own count and test overwrite the flags, so the
// carry leaves them once a turn; eight chunks a turn keep that cost small.
constexpr int kTurnChunks = 8;

// One turn: chunks k... of r := a op b in order, the carry passed along; straight-line code.
template <class Op, std::size_t... k>
void ChunkTurn(Word* r, const Word* a, const Word* b, unsigned char& carry,
               std::index_sequence<k...>) {
  ((StoreChunk(r + kChunkWords * k,
               Op::Step(LoadChunk(a + kChunkWords * k), LoadChunk(b + kChunkWords * k), carry))),
   ...);
}

// r[0..n) := a[0..n) op b[0..n) with a carry passed from each word to the next; returns the
// carry out. Words go singly until r reaches an 8-byte boundary (numbers share their
// alignment, so a and b usually do too), then by turns of chunks, and the rest singly: with a
// second loop of chunks, g++ 12 passes every chunk's sum through the stack.
template <class Op>
unsigned CarryChain(Word* r, const Word* a, const Word* b, int n) {
  assert(n >= 0);
  assert(nat::SameOrApart(r, n, a, n) && nat::SameOrApart(r, n, b, n));
  unsigned char carry = 0;
  if constexpr (kLittleEndian) {
    const auto misaligned = reinterpret_cast<std::uintptr_t>(r) % sizeof(Chunk) / sizeof(Word);
    const int head = std::min(n, static_cast<int>((kChunkWords - misaligned) % kChunkWords));
    for (int i = 0; i < head; ++i) r[i] = Op::Step(a[i], b[i], carry);
    r += head, a += head, b += head, n -= head;
#if VLN_CHUNK_ASM
    if (nat::cpu::RunsX86()) {
      const int chunks = n / kChunkWords;
      if (chunks >= kTwoChainChunks && nat::cpu::RunsMulx())
        return TwoChains<Op>(r, a, b, n, carry);
      ChunkLoop<Op>(r, a, b, chunks, carry);
      r += kChunkWords * chunks, a += kChunkWords * chunks, b += kChunkWords * chunks;
      n -= kChunkWords * chunks;
    }
#endif
    constexpr int kTurnWords = kTurnChunks * kChunkWords;
    for (; n >= kTurnWords; n -= kTurnWords, r += kTurnWords, a += kTurnWords, b += kTurnWords) {
      ChunkTurn<Op>(r, a, b, carry, std::make_index_sequence<kTurnChunks>());
    }
  }
  for (int i = 0; i < n; ++i) r[i] = Op::Step(a[i], b[i], carry);
  return carry;
}

// 32 bytes, the width of an AVX2 register, in which the scan for zero words reads them.
using Block = std::uint64_t __attribute__((vector_size(32)));
constexpr int kBlockWords = sizeof(Block) / sizeof(Word);

// Whether words[0..n) are all zero, n >= kBlockWords: a block at each end and the aligned
// blocks between them, so that no load crosses a cache line there.
[[gnu::always_inline]] inline bool ZeroBlocks(const Word* words, int n) {
  Block c0, c1, c2{}, c3{};
  std::memcpy(&c0, words, sizeof c0);
  std::memcpy(&c1, words + n - kBlockWords, sizeof c1);
  const auto start = reinterpret_cast<std::uintptr_t>(words);
  int i = static_cast<int>((0 - start) % sizeof(Block) / 2);
  const int last =
      n - static_cast<int>((start + 2 * static_cast<std::uintptr_t>(n)) % sizeof(Block) / 2);
  // c |= the aligned block at word k.
  const auto put = [words](Block& c, int k) {
    Block t;
    std::memcpy(&t, __builtin_assume_aligned(words + k, sizeof(Block)), sizeof t);
    c |= t;
  };
  for (; i + 4 * kBlockWords <= last; i += 4 * kBlockWords) {
    put(c0, i);
    put(c1, i + kBlockWords);
    put(c2, i + 2 * kBlockWords);
    put(c3, i + 3 * kBlockWords);
  }
  for (; i + kBlockWords <= last; i += kBlockWords) put(c0, i);
  const Block c = (c0 | c1) | (c2 | c3);
  return (c[0] | c[1] | c[2] | c[3]) == 0;
}

// Whether words[0..n) are all zero.
[[gnu::always_inline]] inline bool Zero(const Word* words, int n) {
  if (n >= kBlockWords) return ZeroBlocks(words, n);
  unsigned any = 0;
  for (int i = 0; i < n; ++i) any |= words[i];
  return any == 0;
}

// Bit 0 set when a[0..an) holds a nonzero word, bit 1 when b[0..bn) does.
unsigned NonzeroBaseline(const Word* a, int an, const Word* b, int bn) {
  return (Zero(a, an) ? 0u : 1u) | (Zero(b, bn) ? 0u : 2u);
}

#if defined(__x86_64__)
// The same built for AVX2, which runs where cpu.hpp says so.
__attribute__((target("avx2"))) unsigned NonzeroAvx2(const Word* a, int an, const Word* b, int bn) {
  return (Zero(a, an) ? 0u : 1u) | (Zero(b, bn) ? 0u : 2u);
}
#endif

unsigned Nonzero(const Word* a, int an, const Word* b, int bn) {
#if defined(__x86_64__)
  if (nat::cpu::RunsAvx2()) return NonzeroAvx2(a, an, b, bn);
#endif
  return NonzeroBaseline(a, an, b, bn);
}

}  // namespace

unsigned Add(Word* r, const Word* a, const Word* b, int n) {
  return CarryChain<Plus>(r, a, b, n);
}

unsigned Sub(Word* r, const Word* a, const Word* b, int n) {
  return CarryChain<Minus>(r, a, b, n);
}

// The carry stops at the first word that does not wrap to zero.
unsigned Add1(Word* r, int n, unsigned carry) {
  assert(n >= 0 && carry <= 1);
  for (int i = 0; carry && i < n; ++i) carry = ++r[i] == 0;
  return carry;
}

// The borrow stops at the first word that was not zero.
unsigned Sub1(Word* r, int n, unsigned borrow) {
  assert(n >= 0 && borrow <= 1);
  for (int i = 0; borrow && i < n; ++i) borrow = r[i]-- == 0;
  return borrow;
}

// Runs top down, so that every word is read before it is overwritten.
Word ShiftLeft(Word* r, int n, unsigned s) {
  assert(n > 0 && s > 0 && s < 16);
  const Word out = static_cast<Word>(r[n - 1] >> (16 - s));
  int i = n - 1;
  if constexpr (kLittleEndian) {
    for (; i >= kChunkWords; i -= kChunkWords) {
      Word* chunk = r + i - (kChunkWords - 1);
      StoreChunk(chunk, LoadChunk(chunk) << s | r[i - kChunkWords] >> (16 - s));
    }
  }
  for (; i > 0; --i) r[i] = static_cast<Word>(r[i] << s | r[i - 1] >> (16 - s));
  r[0] = static_cast<Word>(r[0] << s);
  return out;
}

// Runs bottom up, so that every word is read before it is overwritten.
void ShiftRight(Word* r, int n, unsigned s) {
  assert(n > 0 && s > 0 && s < 16);
  int i = 0;
  if constexpr (kLittleEndian) {
    for (; i + kChunkWords < n; i += kChunkWords) {
      const Chunk above = r[i + kChunkWords];
      StoreChunk(r + i, LoadChunk(r + i) >> s | above << (64 - s));
    }
  }
  for (; i + 1 < n; ++i) r[i] = static_cast<Word>(r[i] >> s | r[i + 1] << (16 - s));
  r[n - 1] = static_cast<Word>(r[n - 1] >> s);
}

// Mostly zero there already: reading the words is cheaper than storing to all of them, so they
// are stored only when one is not zero.
void ClearBoth(Word* a, int an, Word* b, int bn) {
  an = std::max(an, 0);
  bn = std::max(bn, 0);
  const unsigned nonzero = Nonzero(a, an, b, bn);
  if (nonzero & 1) [[unlikely]]
    std::fill_n(a, an, 0);
  if (nonzero & 2) [[unlikely]]
    std::fill_n(b, bn, 0);
}

}  // namespace vln
