#pragma once
// One pure step from what the terminal shows to what it should show: the
// state the last step left and the next frame in, the bytes and the new
// state out. No I/O and nothing kept between calls.

#include <optional>
#include <string>
#include <vector>

#include "screen/frame.h"
#include "terminal/pen.h"
#include "terminal/terminal_profile.h"

namespace ostrivane {

// What the terminal shows and how it is set, as far as the bytes sent so
// far tell.
struct TerminalState {
  int rows = 0;
  int columns = 0;
  // Row by row; nothing where a cell looks like no PC cell (erased in the
  // terminal's own colours). No cells at all: the contents are unknown and
  // the next step clears the terminal and draws everything.
  std::vector<std::optional<FrameCell>> cells;
  Pen pen;
  std::optional<int> cursorRow;
  std::optional<int> cursorColumn;
  bool lineDrawing = false;  // between the line-drawing set's enter and exit
  bool autowrapOff = false;
  std::optional<bool> cursorShown;
  std::optional<CursorShape> cursorShape;
  std::optional<std::uint8_t> cursorColour;  // the PC colour OSC 12 last set

  bool known() const { return !cells.empty(); }
};

// The terminal's size when the host knows it; 0 for unknown.
struct KnownSize {
  int rows = 0;
  int columns = 0;
};

struct Rendered {
  std::string bytes;
  TerminalState state;
  // The step changed at most one run of cells on one row (a typed
  // character, a Backspace), so the terminal cannot show it half done.
  bool oneRun = false;
};

// `now` is what the terminal shows of the screen: as large as the terminal
// or smaller, its cursor inside it. Erases, repeats and moves come from
// the profile's drawing abilities.
// `last` is taken by value so that a caller done with it can move it in.
Rendered Render(TerminalState last, const Frame& now, const TerminalProfile& profile, KnownSize size);

}  // namespace ostrivane
