#include "terminal/viewport.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace ostrivane {

ViewportSpan FollowCursor(ViewportSpan current, int cursor, int screenSize, int terminalSize) {
  if (terminalSize <= 0 || terminalSize >= screenSize) return {1, screenSize};
  const int lastFirst = screenSize - terminalSize + 1;
  const int at = std::clamp(cursor, 1, screenSize);
  const int margin = std::max(terminalSize / 4, 1);
  int first = std::clamp(current.first, 1, lastFirst);
  if (at < first) {
    first = at - margin + 1;
  } else if (at >= first + terminalSize) {
    first = at - terminalSize + margin;
  }
  return {std::clamp(first, 1, lastFirst), terminalSize};
}

namespace {

bool Inside(const ViewportSpan& span, int at) { return at >= span.first && at < span.first + span.shown; }

}  // namespace

Cropped CropToTerminal(const Frame& whole, const ShownWindow& last, int rows, int columns) {
  ShownWindow window{FollowCursor(last.rows, whole.cursorRow, whole.rows, rows),
                     FollowCursor(last.columns, whole.cursorColumn, whole.columns, columns)};
  const int legendFirst = whole.rows - window.rows.shown + 1;
  if (whole.keyLegendShown && window.rows.shown < whole.rows &&
      std::min(whole.cursorRow, whole.rows) >= legendFirst) {
    window.rows.first = legendFirst;
  }
  if (window.rows.shown == whole.rows && window.columns.shown == whole.columns) return {std::nullopt, window};
  Frame shown = whole;
  shown.rows = window.rows.shown;
  shown.columns = window.columns.shown;
  shown.cells.clear();
  shown.cells.reserve(static_cast<std::size_t>(shown.rows) * static_cast<std::size_t>(shown.columns));
  for (int row = window.rows.first; row < window.rows.first + window.rows.shown; ++row) {
    for (int column = window.columns.first; column < window.columns.first + window.columns.shown; ++column) {
      shown.cells.push_back(whole.at(row, column));
    }
  }
  // A pending wrap (column columns + 1) shows on the row's last column.
  shown.cursorRow = std::clamp(whole.cursorRow - window.rows.first + 1, 1, window.rows.shown);
  shown.cursorColumn = std::clamp(whole.cursorColumn - window.columns.first + 1, 1, window.columns.shown);
  return {std::move(shown), window};
}

bool WindowHoldsAllText(const Frame& whole, const ShownWindow& window) {
  for (int row = 1; row <= whole.rows; ++row) {
    for (int column = 1; column <= whole.columns; ++column) {
      if (Inside(window.rows, row) && Inside(window.columns, column)) continue;
      if (!HoldsNoText(whole.at(row, column).glyph)) return false;
    }
  }
  return true;
}

}  // namespace ostrivane
