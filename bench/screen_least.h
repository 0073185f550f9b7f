#pragma once
// The honest least a screen change can cost on a terminal: only the cells
// whose look changes, each glyph once, the shortest pen and move wherever
// one must change, the cursor's own changes as the terminal spells them,
// and the fixed bytes of the start and the end as the program sent them.
// No terminal can show the same screens for less.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace ostrivane::bench {

// What the emulator shows after a change.
struct Snapshot {
  std::vector<testing::Cell> cells;  // kRows x kColumns, row by row
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorShown = false;
  testing::CursorLook cursorShape = testing::CursorLook::Block;
};

// One screen change: what it is, the screen before (nothing: the first,
// from a terminal in an unknown state) and after.
struct Change {
  std::string name;
  std::size_t bytes = 0;
  std::optional<Snapshot> before;
  Snapshot after;
  // Of `bytes`, those the least takes as sent (sent_as_is.h): the start-up
  // questions and the keyboard's modes, which no cell shows.
  std::size_t sentAsIs = 0;
};

// How a terminal takes a cursor shape.
enum class CursorShapeSpelling {
  Decscusr,      // CSI n SP q
  LinuxConsole,  // CSI ? n c, which the emulator does not take
};

struct LeastTerminal {
  bool bce = false;  // erases in the pen's colour
  bool rep = false;
  // The shown cursor takes its cell's foreground (OSC 12), given back at the end.
  bool cursorColour = false;
  CursorShapeSpelling cursorShapes = CursorShapeSpelling::Decscusr;
};

// The shortest sequence that gives the cursor the shape on that terminal.
std::string LeastCursorShape(CursorShapeSpelling spelling, testing::CursorLook shape);

// Each change's least, in order, with the bytes it sent as is; the last
// one also holds the ending's modes.
std::vector<std::size_t> LeastOfRun(const std::vector<Change>& changes, const LeastTerminal& terminal);

}  // namespace ostrivane::bench
