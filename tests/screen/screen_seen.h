#pragma once
// What a screen's hidden state shows once it is used: each reading works on
// a copy, so the screen under test is left as it was. Tests read the model
// through these and its frame, as a display would come to see it.

#include <cstdint>
#include <optional>
#include <string>

#include "screen/frame.h"
#include "screen/text_screen.h"

namespace ostrivane::testing {

// The attribute the next glyph or blank gets: a cleared window shows it.
inline std::uint8_t WritingAttribute(TextScreen screen) {
  screen.ClearScreen();
  return screen.frame().at(screen.windowTop(), 1).attribute;
}

// The attribute made anew from the stored foreground and background, as a
// colour change of the border alone makes it.
inline std::uint8_t StoredColoursAttribute(TextScreen screen) {
  screen.SetColours(std::nullopt, std::nullopt, 0);
  return WritingAttribute(screen);
}

// Whether the screen was prepared: only then does RestoreScreen show the
// cursor.
inline bool IsPrepared(TextScreen screen) {
  screen.RestoreScreen();
  return screen.frame().cursorShown;
}

// The shape the display had at start-up, which RestoreScreen shows.
inline CursorShape StartCursorShape(TextScreen screen) {
  screen.PrepareScreen();
  screen.RestoreScreen();
  return screen.frame().cursorShape;
}

// The cells as the text memory holds them: glyph, attribute, cell by cell.
inline std::string CellBytes(const TextScreen& screen) {
  std::string bytes;
  for (const FrameCell& cell : screen.frame().cells) {
    bytes += static_cast<char>(cell.glyph);
    bytes += static_cast<char>(cell.attribute);
  }
  return bytes;
}

// The frame without its cells: everything else a display is told.
inline Frame FrameBesideCells(const TextScreen& screen) {
  Frame frame = screen.frame();
  frame.cells.clear();
  return frame;
}

}  // namespace ostrivane::testing
