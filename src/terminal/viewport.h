#pragma once
// The part of the PC screen that a terminal smaller than the screen shows:
// a window that always holds the cursor, following it across and down.

#include <optional>

#include "screen/frame.h"

namespace ostrivane {

struct ViewportSpan {
  int first = 1;  // the PC row or column shown first
  int shown = 0;  // how many the terminal shows
  friend bool operator==(const ViewportSpan&, const ViewportSpan&) = default;
};

// The span along one axis after the cursor moved to `cursor` (1-based; a
// pending wrap past the last cell counts as the last cell). The window
// keeps still while the cursor stays inside it; when it leaves, the window
// jumps a quarter of its size beyond, so that typing does not shift it at
// every key. terminalSize 0 (unknown) or at least screenSize shows it all.
ViewportSpan FollowCursor(ViewportSpan current, int cursor, int screenSize, int terminalSize);

// The window of the screen a terminal shows, row and column.
struct ShownWindow {
  ViewportSpan rows;
  ViewportSpan columns;
  friend bool operator==(const ShownWindow&, const ShownWindow&) = default;
};
struct Cropped {
  // The cells in the window, the cursor inside it; none where the window
  // holds the whole frame, which then shows as it is.
  std::optional<Frame> frame;
  ShownWindow window;
};
// The part of `whole` a terminal of `rows` x `columns` (0: unknown, taken
// to hold it all) shows after `last`: the window follows the cursor, and
// reaches down to the function-key legend wherever that keeps the cursor
// in sight.
Cropped CropToTerminal(const Frame& whole, const ShownWindow& last, int rows, int columns);
// Whether every cell of the frame that holds text lies inside the window.
bool WindowHoldsAllText(const Frame& whole, const ShownWindow& window);

}  // namespace ostrivane
