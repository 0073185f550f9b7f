#pragma once
// The bytes that give the terminal back what the run changed on it: after
// the last frame, where the terminal's state tells what is set already, and
// for the signal path, which cannot know where a frame stopped. One list of
// steps for both, each mode given back once; a new mode the run sets gets
// its step here.

#include <string>
#include <string_view>

#include "screen/frame.h"
#include "terminal/glyph_encoding.h"
#include "terminal/render.h"
#include "terminal/terminal_profile.h"

namespace ostrivane {

// What the run changed beyond what its frames set.
struct RunChanges {
  std::string_view keyboardPop;     // the bytes that pop a pushed keyboard mode; empty: none pushed
  bool synchronizedOutput = false;  // frames go in synchronized updates, one of which a signal may cut
};

// After the last frame: the line-drawing set left, autowrap on, the pen
// reset, the cursor in the shape and colour it had before the run and
// shown, the keyboard mode popped, the keypad mode left. `state` becomes what the terminal then has.
std::string HandBackAfter(TerminalState& state, const TerminalProfile& profile, const RunChanges& changes);
// The same from whatever the terminal has, a synchronized update ended
// first; nothing on plain lines, which set no mode.
std::string RescueBytes(const TerminalProfile& profile, const RunChanges& changes);
// After the hand-back on a terminal that showed a window of the screen
// only: the whole text again below, as lines, where the scrollback keeps it.
std::string WholeTextBelow(const Frame& frame, const GlyphEncoding& glyphs);

}  // namespace ostrivane
