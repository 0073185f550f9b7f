#include "terminal/moves.h"

#include <utility>

namespace ostrivane {
namespace {

// CSI n <final>, leaving out a count of 1.
std::string CursorStep(int count, char final) {
  std::string out = "\x1b[";
  if (count != 1) out += std::to_string(count);
  out += final;
  return out;
}

// CUP, leaving out parameters that are 1.
std::string CursorPosition(int row, int column) {
  std::string out = "\x1b[";
  if (row != 1) out += std::to_string(row);
  if (column != 1) {
    out += ';';
    out += std::to_string(column);
  }
  out += 'H';
  return out;
}

std::string VerticalStep(int fromRow, int toRow) {
  if (toRow == fromRow) return {};
  return toRow < fromRow ? CursorStep(fromRow - toRow, 'A') : CursorStep(toRow - fromRow, 'B');
}

std::string HorizontalStep(int fromColumn, int toColumn) {
  if (toColumn == fromColumn) return {};
  if (toColumn > fromColumn) return CursorStep(toColumn - fromColumn, 'C');
  const int back = fromColumn - toColumn;
  std::string backspaces(static_cast<std::size_t>(back), '\b');
  std::string step = CursorStep(back, 'D');
  return backspaces.size() <= step.size() ? backspaces : step;
}

}  // namespace

std::string CursorMove(std::optional<int> fromRow, std::optional<int> fromColumn, int toRow, int toColumn,
                       const CursorMoves& moves) {
  if (fromRow == toRow && fromColumn == toColumn) return {};
  std::string best = CursorPosition(toRow, toColumn);
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  const std::string fromFirstColumn = toColumn == 1 ? "" : CursorStep(toColumn - 1, 'C');
  if (fromRow == toRow && moves.columnAddress) consider(CursorStep(toColumn, 'G'));
  if (fromColumn == toColumn && moves.rowAddress) consider(CursorStep(toRow, 'd'));
  if (!fromRow) return best;
  const std::string vertical = VerticalStep(*fromRow, toRow);
  if (fromColumn) consider(vertical + HorizontalStep(*fromColumn, toColumn));
  consider(vertical + '\r' + fromFirstColumn);
  if (moves.columnAddress && toColumn != 1) consider(vertical + CursorStep(toColumn, 'G'));
  if (toRow > *fromRow && moves.terminalRows >= toRow) {
    // The terminal's output is raw: a line feed goes down and keeps the column.
    const std::string feeds(static_cast<std::size_t>(toRow - *fromRow), '\n');
    consider('\r' + feeds + fromFirstColumn);
    if (fromColumn) consider(feeds + HorizontalStep(*fromColumn, toColumn));
    if (moves.columnAddress && toColumn != 1) consider(feeds + CursorStep(toColumn, 'G'));
  }
  return best;
}

}  // namespace ostrivane
