#pragma once
// The shortest cursor move between two cells, from the moves the terminal
// has: CUP, the relative steps, CR, LF, backspace, HPA and VPA.

#include <optional>
#include <string>

namespace ostrivane {

struct CursorMoves {
  bool columnAddress = false;  // HPA (terminfo hpa)
  bool rowAddress = false;     // VPA (terminfo vpa)
  // The terminal's rows when known (0: unknown): line feeds stay clear of
  // scrolling only on a terminal known to be tall enough.
  int terminalRows = 0;
};

// Empty when the cursor already stands there. An unknown row or column
// (nothing) leaves only the absolute moves that do not need it.
std::string CursorMove(std::optional<int> fromRow, std::optional<int> fromColumn, int toRow, int toColumn,
                       const CursorMoves& moves);

}  // namespace ostrivane
