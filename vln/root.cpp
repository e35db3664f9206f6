// Integer n-th roots: the record's tests and warnings, then the limb layer's root
// (nat/root.cpp), which writes one "." per Newton pass through its callback.
#include <algorithm>

#include "vln/internal.hpp"
#include "vln/nat/entry.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

void WriteDot() {
  WriteText(".");
}

bool IsZero(const Vln& x) {
  return std::all_of(x.Words, x.Words + std::max<int>(x.Len, 0), [](auto w) { return w == 0; });
}

}  // namespace

void Root(std::int16_t n, Vln& x) {
  NeedWork();
  if (n < 2) {
    Warn("Illegal Root parameter");
    return;
  }
  if (IsZero(x)) {
    x.Len = 0;
    x.Sign = 1;
    return;
  }
  if (x.Sign < 0 && n % 2 == 0) {
    Warn("Illegal Root parameter");
    return;
  }
  LeaveRootPassesStart(n, x);

  x.Len = static_cast<std::int16_t>(nat::RootWords(x.Words, x.Len, n, WriteDot, UnitScratch()));
  Normalize(x);
}

}  // namespace vln
