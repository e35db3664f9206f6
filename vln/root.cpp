// Integer n-th roots: the record's tests and warnings, then the limb layer's root
// (nat/root.cpp), which writes one "." per Newton pass through its callback.
#include "vln/nat/root.hpp"

#include <algorithm>

#include "vln/internal.hpp"
#include "vln/nat/convert.hpp"
#include "vln/nat/nat.hpp"
#include "vln/vln.hpp"

namespace vln {
namespace {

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
  const int bits = BitLength(x);
  // The step-by-step passes start by making 2^a in Work(1), which warns when it needs more words
  // than the working size.
  if (nat::RootStartExponent(bits, n) / 16 + 1 > GetMaxWords()) Warn("Two Big in TwoNth");
  // Those passes copy x into a work number only after the first pass has written its dot, so a
  // radicand longer than the working size fails that copy on the dot's line.
  if (x.Len > GetMaxWords()) {
    WriteText(".");
    Fatal("copy too big error");
  }

  UnitArena arena;
  nat::Scratch scratch(arena);
  nat::Nat radicand = scratch.Make(nat::LimbsFor(x.Len));
  nat::Load(radicand, x.Words, x.Len);
  nat::Nat root = scratch.Make(nat::kRootLimbs);
  nat::Root(
      root, radicand, n, [] { WriteText("."); }, arena);

  // The root is at most x, so it fits x's words.
  const int words = std::min<int>(root.len * nat::kWordsPerLimb, x.Len);
  nat::Store(x.Words, words, root);
  x.Len = static_cast<std::int16_t>(words);
  Normalize(x);
}

}  // namespace vln
