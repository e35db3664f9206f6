// Signed addition and subtraction on sign and magnitude.
#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln {

void AddAbs(Vln&, Vln&) { Fatal("not implemented"); }
void SubAbs(Vln&, Vln&) { Fatal("not implemented"); }
void AddWords(const std::uint16_t*, std::uint16_t*, std::int16_t, std::int16_t&) { Fatal("not implemented"); }
void Add(Vln&, Vln&) { Fatal("not implemented"); }
void Sub(Vln&, Vln&) { Fatal("not implemented"); }
void SubInt(std::int16_t, Vln&) { Fatal("not implemented"); }
void Complement(std::int16_t, Vln&) { Fatal("not implemented"); }

}  // namespace vln
