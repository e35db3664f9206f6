// Integer n-th roots by Newton's method.
#include "vln/internal.hpp"
#include "vln/vln.hpp"

namespace vln {

void Root(std::int16_t, Vln&) { Fatal("not implemented"); }

}  // namespace vln
