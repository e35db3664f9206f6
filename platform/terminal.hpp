// The keyboard of an interactive terminal on standard input.
//
// To see a single key without Enter, the terminal runs in non-canonical mode without echo from
// the first console read or key test on; the console then reads lines through LineEditor, which
// echoes and edits them itself. The mode found at that point is put back on every way out.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/line_editor.hpp"

namespace platform {
namespace terminal {

// True when standard input is an interactive terminal.
bool Interactive();

// Switches the terminal to the line editor's mode, saving the mode in force the first time;
// false when standard input is no terminal. Leaves the mode alone in the background, where the
// terminal still edits lines itself until the program is continued in the foreground.
bool EnterEditMode();

// Puts back the saved mode if the edit mode is on. Safe to call from a signal handler.
void Restore();

// True once since the program was stopped and continued (the edited line is then redrawn).
bool TakeResumed();

// Waits until standard input has a key to read; false when a stop and continue came first, also
// one that came just before the wait, so that the line editor redraws its line.
bool WaitForKey();

// For the tests: hook, when not null, runs in every wait for keys between the look at the flag
// of a stop and continue and the wait itself, where such a signal may come.
void SetWaitHook(void (*hook)());

// How many of the keys waiting when the edit mode last began the terminal has already shown;
// counted once.
std::size_t TakeShownAhead();

// The editing keys of the saved mode.
EditKeys Keys();

// Writes text to the terminal while the edit mode is on; nothing otherwise.
void Echo(std::string_view text);

}  // namespace terminal
}  // namespace platform
