// The Windows console's key test over the events waiting in its input.
#include "platform/console_keys.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

constexpr ConsoleEvent kKey{true, U'7'};     // a key going down that types '7'
constexpr ConsoleEvent kKeyUp{false, U'7'};  // the same key going up
constexpr ConsoleEvent kShift{true, 0};      // Shift, Ctrl or a cursor key going down
constexpr ConsoleEvent kOther{false, 0};     // mouse, focus, menu or resize

struct ScanCase {
  std::vector<ConsoleEvent> events;
  bool key;
  std::size_t drop;
};

TEST(ConsoleKeys, FindsTheFirstCharacterKeyAndDropsOnlyWhatComesBefore) {
  const ScanCase cases[] = {
      {{}, false, 0},
      {{kKey}, true, 0},
      {{kKey, kKeyUp, kOther}, true, 0},  // what follows the key stays
      {{kKeyUp}, false, 1},               // a key let go after the last line read
      {{kShift, kKeyUp, kOther}, false, 3},
      {{kOther, kShift, kKey, kOther}, true, 2},
      {{kOther, kOther, kOther, kKeyUp, kKey}, true, 4},
  };
  for (const ScanCase& c : cases) {
    const KeyScan scan = ScanKeys(c.events.data(), c.events.size());
    EXPECT_EQ(scan.key, c.key) << c.events.size() << " events";
    EXPECT_EQ(scan.drop, c.drop) << c.events.size() << " events";
  }
}

}  // namespace
}  // namespace platform
