// Private operations of the unit, shared between its source files and its tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "vln/nat/entry.hpp"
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

// Room for the groups and the text of the longest number, 12 KB, on the caller's stack.
struct TextRoom {
  // The longest text: "VLN= ", then for each group a mark, a value of nine digits, a position of
  // four and the brackets and blanks, and a line break before every fourth; with 8 bytes more
  // that a group's text may overwrite past its end.
  static constexpr int kMaxText =
      5 + nat::kMaxGroups * (1 + 9 + 4 + 4) + (nat::kMaxGroups / 4 + 1) * 6 + 8;
  std::uint32_t groups[nat::kMaxGroups];
  char text[kMaxText];
};

// The text that WriteVln writes for x (at most kMaxCapacity words), in room or a literal;
// count receives the number of groups and top the most significant one, both 0 for a Len of 0
// or below.
std::string_view VlnText(std::int16_t mode, const Vln& x, int& count, std::uint32_t& top,
                         TextRoom& room);
// x in signed decimal, in room or a literal: "-" for a negative nonzero number, then its digits
// without leading zeros; "0" for every zero.
std::string_view DecimalText(const Vln& x, TextRoom& room);

// The accumulators for the unit's own use; these do not count as a caller's taking them.
Vln& OwnProdAcc();
Vln& OwnCarryAcc();

// The limbs that the record operations lend the limb layer: a block the unit keeps (the record
// API runs on one thread), nat::kMaxArenaLimbs limbs, as a root of the longest radicand needs
// more than a small thread's stack holds. Each entry point lays its own arena on it, so one that
// ended early, through a fatal handler's longjmp, leaves nothing lent for the next.
namespace detail {
extern nat::Limb unit_limbs[nat::kMaxArenaLimbs];
}  // namespace detail
inline nat::ScratchLimbs UnitScratch() {
  return {detail::unit_limbs, nat::kMaxArenaLimbs};
}

namespace detail {
// Runs the start-up again with the sink now in use (tests only): a new Billion, MaxWords 100 and
// no work numbers. The start-up's own Billion goes back to the sink it came from; blocks taken
// from earlier test sinks are left to them.
void RestartUnit();
}  // namespace detail

}  // namespace vln

// What the operations leave in the work numbers.
#include "vln/work_effects.hpp"  // IWYU pragma: export
