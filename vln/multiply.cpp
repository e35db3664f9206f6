// Multiplication and powers.
#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln {

void Multiply(const Vln&, Vln&) { Fatal("not implemented"); }
void MulInt(std::int16_t, Vln&) { Fatal("not implemented"); }
void Power(std::int16_t, Vln&) { Fatal("not implemented"); }

}  // namespace vln
