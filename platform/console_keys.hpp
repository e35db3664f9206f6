// Whether a Windows console input holds a key to read, apart from the console API so that it is
// tested on every platform.
#pragma once

#include <cstddef>

namespace platform {

// One event of a console's input, as much of it as the key test needs.
struct ConsoleEvent {
  bool key_down = false;   // a key event of a key going down
  char32_t character = 0;  // the character the key types, 0 for none (Shift, cursor keys)
};

// What the events waiting in the input say: whether a key that types a character is among them,
// and how many events in front of the first such key (or all of them, when there is none) count
// for nothing: key-up, keys without a character, mouse, focus, menu and resize events. Those
// may be dropped so that they do not pile up; the key and what follows it stay for the next
// line read.
struct KeyScan {
  bool key = false;
  std::size_t drop = 0;
};

inline KeyScan ScanKeys(const ConsoleEvent* events, std::size_t count) {
  KeyScan scan;
  while (scan.drop < count && !(events[scan.drop].key_down && events[scan.drop].character != 0))
    ++scan.drop;
  scan.key = scan.drop < count;
  return scan;
}

}  // namespace platform
