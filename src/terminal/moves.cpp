#include "terminal/moves.h"

#include <utility>

#include "terminal/counted_sequence.h"

namespace ostrivane {
namespace {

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
  return toRow < fromRow ? CountedSequence(fromRow - toRow, 'A') : CountedSequence(toRow - fromRow, 'B');
}

std::string HorizontalStep(int fromColumn, int toColumn) {
  if (toColumn == fromColumn) return {};
  if (toColumn > fromColumn) return CountedSequence(toColumn - fromColumn, 'C');
  const int back = fromColumn - toColumn;
  std::string backspaces(static_cast<std::size_t>(back), '\b');
  std::string step = CountedSequence(back, 'D');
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
  const std::string fromFirstColumn = toColumn == 1 ? "" : CountedSequence(toColumn - 1, 'C');
  if (fromRow == toRow && moves.columnAddress) consider(CountedSequence(toColumn, 'G'));
  if (fromColumn == toColumn && moves.rowAddress) consider(CountedSequence(toRow, 'd'));
  if (!fromRow) return best;
  const std::string vertical = VerticalStep(*fromRow, toRow);
  if (fromColumn) consider(vertical + HorizontalStep(*fromColumn, toColumn));
  consider(vertical + '\r' + fromFirstColumn);
  if (moves.columnAddress && toColumn != 1) consider(vertical + CountedSequence(toColumn, 'G'));
  if (toRow > *fromRow && moves.terminalRows >= toRow) {
    // The terminal's output is raw: a line feed goes down and keeps the column.
    const std::string feeds(static_cast<std::size_t>(toRow - *fromRow), '\n');
    consider('\r' + feeds + fromFirstColumn);
    if (fromColumn) consider(feeds + HorizontalStep(*fromColumn, toColumn));
    if (moves.columnAddress && toColumn != 1) consider(feeds + CountedSequence(toColumn, 'G'));
  }
  return best;
}

}  // namespace ostrivane
