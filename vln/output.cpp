// Decimal output in groups of nine digits.
#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln {

void WriteVln(std::int16_t, const Vln&) { Fatal("not implemented"); }

}  // namespace vln
