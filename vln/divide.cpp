// Long division with remainder.
#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln {

std::int16_t AlignShift(const Vln&, const Vln&) { Fatal("not implemented"); }
void Divide(const Vln&, Vln&, Vln&) { Fatal("not implemented"); }

}  // namespace vln
