// Private operations of the unit, shared between its source files and its tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "vln/sink.hpp"
#include "vln/vln.hpp"

namespace vln {

// Writes text on the console through the sink in use.
inline void WriteText(std::string_view text) {
  CurrentSink().Write(text);
}

// Writes a warning: the message and a line end, or hands it to the caller's warning handler. The
// operation then returns.
void Warn(std::string_view message);
// Ends the program through Fatal unless the work numbers exist, from AllocWork to FreeWork.
void NeedWork();

// Magnitude of x := |x| + |y|, not normalized; "Add Abs too big error" if it does not fit.
// y's words from its Len up to the longer length are zeroed, no further than its capacity.
void AddAbs(Vln& x, Vln& y);
// Words of x := |x| - |y|, a two's complement when negative; normalized. y's words are zeroed
// as in AddAbs.
void SubAbs(Vln& x, Vln& y);
// b := b + a over the longer of the two lengths, one word more after a final carry; nb receives
// the sum's length. No capacity test: b has room for that word.
void AddWords(const std::uint16_t* a, std::uint16_t* b, std::int16_t na, std::int16_t& nb);

// The text that WriteVln writes for x (at most kMaxCapacity words), in a buffer the unit keeps
// until the next call; count receives the number of groups and top the most significant one,
// both 0 for a Len of 0 or below.
std::string_view VlnText(std::int16_t mode, const Vln& x, int& count, std::uint32_t& top);
// x in signed decimal, in the same buffer: "-" for a negative nonzero number, then its digits
// without leading zeros; "0" for every zero.
std::string_view DecimalText(const Vln& x);

// What the unit knows of the accumulators' words, kept so that a product need not read them all
// to find them zero: over MaxWords words (max_words), ProdAcc's are zero from prod_end on and
// CarryAcc's all are. Nothing is known after AllocWork (max_words is -1).
struct AccumulatorRecord {
  int prod_end = 0;
  int max_words = -1;
};
// The record, or nullptr once a caller has taken an accumulator through ProdAcc() or CarryAcc()
// since AllocWork: the caller may have written into it since.
AccumulatorRecord* KnownAccumulators();
// The accumulators for the unit's own use, which keeps the record true; these do not count as
// a caller's taking them.
Vln& OwnProdAcc();
Vln& OwnCarryAcc();

namespace detail {
// Runs the start-up again with the sink now in use (tests only): a new Billion, MaxWords 100 and
// no work numbers. The start-up's own Billion goes back to the sink it came from; blocks taken
// from earlier test sinks are left to them.
void RestartUnit();
}  // namespace detail

}  // namespace vln
