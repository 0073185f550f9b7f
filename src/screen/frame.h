#pragma once
// What the terminal should show, as a value: the cells with their glyph
// and attribute, the cursor's place, whether it shows and in what shape,
// and whether the last row is the function-key legend.
// The console model makes it; the renderers compare two of them.

#include <cstdint>
#include <vector>

namespace ostrivane {

enum class CursorShape : std::uint8_t {
  Underline,        // overwrite mode: the cell's last scan line
  HalfBlock,        // insert mode: the lower half of the cell
  TerminalDefault,  // what the display had at start-up (startCursorShape)
};

struct FrameCell {
  std::uint8_t glyph = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const FrameCell&, const FrameCell&) = default;
};

struct Frame {
  int rows = 0;
  int columns = 0;
  std::vector<FrameCell> cells;  // row by row
  int cursorRow = 1;             // 1-based; columns + 1: a pending wrap
  int cursorColumn = 1;
  bool cursorShown = false;
  CursorShape cursorShape = CursorShape::TerminalDefault;  // while shown
  bool keyLegendShown = false;  // the last row holds the function-key legend

  const FrameCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column - 1)];
  }
  friend bool operator==(const Frame&, const Frame&) = default;
};

}  // namespace ostrivane
