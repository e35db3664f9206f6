// What the record operations leave in the work numbers beside their results, in one place: the
// accumulators after a product (and what the unit knows of them, so that a product need not
// clear them all), the work numbers after WriteVln, which reproduces its last division by 10^9,
// and what Root's step-by-step passes show before the limb layer takes over. vln.hpp lists these
// effects beside each operation. In line where they are used: most of them cost a few moves, a
// call as much again.
#pragma once

#include <algorithm>
#include <cstdint>

#include "vln/internal.hpp"
#include "vln/nat/entry.hpp"
#include "vln/vln.hpp"
#include "vln/words.hpp"

namespace vln {

// What the unit knows of the accumulators' words, kept so that a product need not read them all
// to find them zero: over MaxWords words (max_words), ProdAcc's are zero from prod_end on and
// CarryAcc's all are. Nothing is known after AllocWork (max_words is -1).
struct AccumulatorRecord {
  int prod_end = 0;
  int max_words = -1;
};

namespace detail {
inline AccumulatorRecord accumulators;
inline bool accumulators_taken = false;
}  // namespace detail

// ---- The accumulators ------------------------------------------------------------------------

// Nothing known of the accumulators (AllocWork and the start-up).
inline void ForgetAccumulators() {
  detail::accumulators = AccumulatorRecord{};
  detail::accumulators_taken = false;
}

// A caller has taken an accumulator through ProdAcc() or CarryAcc(): it may write into it.
inline void GiveUpAccumulators() {
  detail::accumulators_taken = true;
}

// The record, or nullptr once a caller has taken an accumulator since AllocWork.
inline AccumulatorRecord* KnownAccumulators() {
  return detail::accumulators_taken ? nullptr : &detail::accumulators;
}

// ProdAcc's words (prod_acc is ProdAcc) from stored up to max_words := 0, and CarryAcc's below
// max_words: the accumulators after a product whose words ProdAcc holds below stored. While the
// unit's record holds, only the words it wrote since are stored to. Otherwise the
// accumulators are mostly zero there already: reading the words is cheaper than storing to all
// of them, so they are stored only when one is not zero; and the record starts again.
inline void ClearAccumulators(Vln& prod_acc, int stored, int max_words) {
  std::uint16_t* acc = prod_acc.Words;
  AccumulatorRecord* known = KnownAccumulators();
  if (known != nullptr && known->max_words == max_words) {
    if (known->prod_end > stored) std::fill(acc + stored, acc + known->prod_end, 0);
    known->prod_end = stored;
    return;
  }
  std::uint16_t* carry = OwnCarryAcc().Words;
  const int acc_words = std::max(max_words - stored, 0);
  const int carry_words = std::max(max_words, 0);
  ClearBoth(acc + stored, acc_words, carry, carry_words);
  if (known != nullptr) *known = AccumulatorRecord{stored, max_words};
}

// Both accumulators := 0 over max_words words, as a refused product leaves them.
inline void ZeroAccumulators(int max_words) {
  std::fill_n(OwnProdAcc().Words, max_words, 0);
  std::fill_n(OwnCarryAcc().Words, max_words, 0);
  if (AccumulatorRecord* known = KnownAccumulators()) *known = AccumulatorRecord{0, max_words};
}

// ProdAcc's words below words may be nonzero now (WriteVln's copy).
inline void NoteProdAccWords(int words) {
  if (AccumulatorRecord* known = KnownAccumulators())
    known->prod_end = std::max(known->prod_end, words);
}

// ---- WriteVln's last division ----------------------------------------------------------------

namespace detail {

// Copy(y, x) and Clear(n, x) where they move at most the two words of a group, word by word
// rather than through calls; longer moves and every refusal go to Copy and Clear.
inline void CopyFew(const Vln& y, Vln& x) {
  if (y.Len > 2 || y.Len > x.MaxLen || &x == &y) return Copy(y, x);
  x.Len = y.Len;
  x.Sign = y.Sign;
  if (y.Len > 0) x.Words[0] = y.Words[0];
  if (y.Len > 1) x.Words[1] = y.Words[1];
}

inline void ClearFew(std::int16_t n, Vln& x) {
  if (n > 2 || n > x.MaxLen) return Clear(n, x);
  x.Len = 0;
  x.Sign = 1;
  if (n > 0) x.Words[0] = 0;
  if (n > 1) x.Words[1] = 0;
}

}  // namespace detail

// Leaves the work numbers as the last of the divisions by 10^9 would: the copy then held the top
// group, or was the number itself if it had only one, below 10^9 either way. That division finds
// the copy below the divisor: DivWork holds 10^9, Work(5) and RemWork are cleared over the copy's
// length, RemWork takes the copy, normalized, and the copy becomes a zero of no words; all +1.
inline void LeaveLastDivision(Vln& rest, const Vln& billion, Vln& divisor, bool top_group,
                              std::uint32_t top) {
  if (top_group) {
    rest.Words[0] = static_cast<std::uint16_t>(top);
    rest.Words[1] = static_cast<std::uint16_t>(top >> 16);
    rest.Len = static_cast<std::int16_t>(top >> 16 == 0 ? 1 : 2);
  }
  const std::int16_t length = rest.Len;
  detail::CopyFew(billion, divisor);
  rest.Sign = 1;
  Normalize(rest);
  detail::ClearFew(length, Work(5));
  Vln& remainder = RemWork();
  detail::ClearFew(length, remainder);
  detail::CopyFew(rest, remainder);
  rest.Len = 0;
}

// ---- Root's first pass ----------------------------------------------------------------------

// The step-by-step passes start by making 2^a in Work(1), which warns when it needs more words
// than the working size. They copy x into a work number only after the first pass has written
// its dot, so a radicand longer than the working size fails that copy on the dot's line. For
// n >= 2 and a nonzero x.
inline void LeaveRootPassesStart(std::int16_t n, Vln& x) {
  const int bits = BitLength(x);
  if (nat::RootStartExponent(bits, n) / 16 + 1 > GetMaxWords()) Warn("Two Big in TwoNth");
  if (x.Len > GetMaxWords()) {
    WriteText(".");
    Fatal("copy too big error");
  }
}

}  // namespace vln
