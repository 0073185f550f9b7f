#pragma once
// What the terminal should show, as a value: the cells with their glyph
// and attribute, the cursor's place, whether it shows and in what shape,
// and whether the last row is the function-key legend.
// The console model makes it; the renderers compare two of them.

#include <cstdint>
#include <optional>
#include <string>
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

// A glyph that puts no text in its cell: a space or a NUL.
inline bool HoldsNoText(std::uint8_t glyph) { return glyph == ' ' || glyph == 0x00; }

// The line the line editor shows, told by the editor itself, so that a
// display of plain lines need not guess it from the cells.
struct TypedLine {
  std::uint32_t serial = 0;  // one for each line typed in the run, from 1
  int row = 0;               // where its text starts; below 1 once scrolled off the top
  int column = 1;            // the prompt is the row before it
  std::string shown;         // the text as it shows (a masked answer: one * a byte)
  bool done = false;         // accepted or broken off: its line has ended
  friend bool operator==(const TypedLine&, const TypedLine&) = default;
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
  std::uint64_t scrolledRows = 0;  // how often the window scrolled up since start-up
  std::optional<TypedLine> typedLine;  // the line typed last, until the next one starts
  // Row by row, when a line end last left the row, by the count of line
  // ends since start-up (0: never): a line of text even where no cell of it
  // changed.
  std::vector<std::uint64_t> leftByLineEnd;
  std::uint64_t lineEnds = 0;

  const FrameCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column - 1)];
  }
  friend bool operator==(const Frame&, const Frame&) = default;
};

}  // namespace ostrivane
