#pragma once
// The part of the PC screen that a terminal smaller than the screen shows:
// a window that always holds the cursor, following it across and down.

namespace ostrivane {

struct ViewportSpan {
  int first = 1;  // the PC row or column shown first
  int shown = 0;  // how many the terminal shows
};

// The span along one axis after the cursor moved to `cursor` (1-based; a
// pending wrap past the last cell counts as the last cell). The window
// keeps still while the cursor stays inside it; when it leaves, the window
// jumps a quarter of its size beyond, so that typing does not shift it at
// every key. terminalSize 0 (unknown) or at least screenSize shows it all.
ViewportSpan FollowCursor(ViewportSpan current, int cursor, int screenSize, int terminalSize);

}  // namespace ostrivane
