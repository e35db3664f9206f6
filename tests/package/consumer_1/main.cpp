// The block of a number as vln 1.x gave it, through its platform header: against 2.x this must
// not compile (the block comes from vln::Take in vln/sink.hpp now).
#include "platform/platform.hpp"
#include "vln/vln.hpp"

int main() {
  auto* x = static_cast<vln::Vln*>(platform::Take(vln::BlockBytes(10)));
  vln::Init(0, 10, 1, nullptr, *x);
  platform::Give(x, vln::BlockBytes(10));
  return 0;
}
