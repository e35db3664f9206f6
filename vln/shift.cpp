// Shifts by words and bits, and powers of two.
#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln {

void ShiftLeftWords(std::int16_t, Vln&) { Fatal("not implemented"); }
void ShlBits(std::uint16_t, Vln&) { Fatal("not implemented"); }
void Shl1(Vln&) { Fatal("not implemented"); }
void Shr1(Vln&) { Fatal("not implemented"); }
void TwoNth(std::uint16_t, Vln&) { Fatal("not implemented"); }

}  // namespace vln
