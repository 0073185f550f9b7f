#include "terminal/renderer.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace ostrivane {

TerminalRenderer::TerminalRenderer(TerminalProfile profile) : profile_(std::move(profile)) {}

void TerminalRenderer::SetCursorRestore(std::string bytes) { profile_.cursorShapes.restore = std::move(bytes); }

std::string TerminalRenderer::RescueBytes() const {
  std::string out = profile_.glyphs.lineDrawing().exit;
  out += "\x1b[?7h";  // autowrap on
  out += "\x1b[0m";
  out += profile_.cursorShapes.restore;
  out += "\x1b[?25h";
  return out;
}

void TerminalRenderer::Invalidate() { state_.cells.clear(); }

void TerminalRenderer::SetTerminalSize(int rows, int columns) {
  size_ = {std::max(rows, 0), std::max(columns, 0)};
  Invalidate();
}

Frame TerminalRenderer::ShownFrame(const TextScreen& screen) {
  Frame whole = screen.frame();
  ViewportSpan rows = FollowCursor(rowSpan_, whole.cursorRow, whole.rows, size_.rows);
  // The function-key legend lives on the last row: while it shows, the
  // window reaches down to it wherever that keeps the cursor in sight.
  const int legendFirst = whole.rows - rows.shown + 1;
  if (screen.keyLegendOn() && rows.shown < whole.rows && std::min(whole.cursorRow, whole.rows) >= legendFirst) {
    rows.first = legendFirst;
  }
  const ViewportSpan columns = FollowCursor(columnSpan_, whole.cursorColumn, whole.columns, size_.columns);
  if (rows.first != rowSpan_.first || columns.first != columnSpan_.first) Invalidate();
  rowSpan_ = rows;
  columnSpan_ = columns;
  if (rows.shown == whole.rows && columns.shown == whole.columns) return whole;
  Frame shown = whole;
  shown.rows = rows.shown;
  shown.columns = columns.shown;
  shown.cells.clear();
  for (int row = rows.first; row < rows.first + rows.shown; ++row) {
    for (int column = columns.first; column < columns.first + columns.shown; ++column) {
      shown.cells.push_back(whole.at(row, column));
    }
  }
  // A pending wrap (column screenColumns + 1) shows on the row's last column.
  shown.cursorRow = std::clamp(whole.cursorRow - rows.first + 1, 1, rows.shown);
  shown.cursorColumn = std::clamp(whole.cursorColumn - columns.first + 1, 1, columns.shown);
  return shown;
}

std::string TerminalRenderer::Render(const TextScreen& screen) {
  Rendered rendered = ostrivane::Render(state_, ShownFrame(screen), profile_, size_);
  state_ = std::move(rendered.state);
  lastChangedOneRun_ = rendered.oneRun;
  return std::move(rendered.bytes);
}

std::string TerminalRenderer::Ending(const TextScreen& screen) {
  Rendered rendered = RenderEnding(state_, ShownFrame(screen), profile_, size_);
  state_ = std::move(rendered.state);
  lastChangedOneRun_ = rendered.oneRun;
  return std::move(rendered.bytes);
}

bool TerminalRenderer::ShowedAllText(const TextScreen& screen) const {
  for (int row = 1; row <= screen.screenRows(); ++row) {
    for (int column = 1; column <= screen.screenColumns(); ++column) {
      const std::uint8_t glyph = screen.charAt(row, column);
      const bool inWindow = row >= rowSpan_.first && row < rowSpan_.first + rowSpan_.shown &&
                            column >= columnSpan_.first && column < columnSpan_.first + columnSpan_.shown;
      if (!inWindow && glyph != ' ' && glyph != 0x00) return false;
    }
  }
  return true;
}

}  // namespace ostrivane
