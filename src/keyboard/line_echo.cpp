#include "keyboard/line_echo.h"

#include <algorithm>

#include "base/control_bytes.h"

namespace ostrivane {

LineEcho::LineEcho(ScreenWriter& writer, bool shown, bool maskEcho)
    : writer_(writer), screen_(writer.screen()), shown_(shown), maskEcho_(maskEcho) {
  if (!shown_) return;
  // A prompt that filled its row leaves the cursor pending past the last
  // column; the text then starts on the next row, which PlaceOf gives.
  startOffset_ = static_cast<std::size_t>(screen_.cursorColumn() - 1);
  rows_[0] = screen_.cursorRow();
  rowCount_ = 1;
  screen_.BeginTypedLine();
  MoveTo(0);
}

LineEcho::~LineEcho() {
  if (shown_) screen_.EndTypedLine();
}

void LineEcho::Update(const EditLine& line, const EditChanges& changes) {
  if (!shown_) return;
  if (changes.redrawFrom) {
    Redraw(line.text(), *changes.redrawFrom);
    screen_.ShowTypedText(maskEcho_ ? ByteString(line.text().size(), kMaskByte) : line.text());
  }
  MoveTo(line.cursor());
}

void LineEcho::MoveTo(std::size_t index) {
  if (!shown_) return;
  const Place place = PlaceOf(index);
  const int row = RowOf(place.line);
  if (Reachable(row)) screen_.MoveCursor(row, place.column);
}

LineEcho::Place LineEcho::PlaceOf(std::size_t index) const {
  const auto columns = static_cast<std::size_t>(screen_.screenColumns());
  const std::size_t offset = startOffset_ + index;
  return {offset / columns, static_cast<int>(offset % columns) + 1};
}

int LineEcho::RowOf(std::size_t line) {
  while (rowCount_ <= line && rowCount_ < kMaxRows) {
    const int previous = rows_[rowCount_ - 1];
    const bool roomBelow = previous >= screen_.windowTop() && previous < screen_.windowBottom();
    if (roomBelow) {
      rows_[rowCount_++] = previous + 1;
      continue;
    }
    // Below the window's bottom row, or on the row under the window: the
    // window scrolls, as a line end there does, and the text moves up with it.
    screen_.ScrollWindow();
    for (std::size_t i = 0; i < rowCount_; ++i) {
      int& row = rows_[i];
      if (row < screen_.windowTop() || row > screen_.windowBottom()) continue;
      row = row == screen_.windowTop() ? 0 : row - 1;
    }
    rows_[rowCount_++] = screen_.windowBottom();
  }
  return line < rowCount_ ? rows_[line] : 0;
}

// MoveCursor refuses the last row while the legend is drawn there.
bool LineEcho::Reachable(int row) const {
  const bool inWindow = row >= screen_.windowTop() && row <= screen_.windowBottom();
  return inWindow || (row == screen_.screenRows() && !screen_.keyLegendOn());
}

void LineEcho::Redraw(const ByteString& text, std::size_t from) {
  const std::size_t end = std::max(text.size(), shownLength_);
  const auto columns = static_cast<std::size_t>(screen_.screenColumns());
  ByteString shownBytes;
  for (std::size_t runStart = from; runStart < end;) {
    // One run per screen row: the cursor is placed before each, so no glyph
    // ever lands on a pending wrap.
    const std::size_t rowEnd = runStart + (columns - (startOffset_ + runStart) % columns);
    const std::size_t runEnd = std::min(end, rowEnd);
    shownBytes.clear();
    for (std::size_t i = runStart; i < runEnd; ++i) {
      if (i < text.size()) {
        AppendShown(shownBytes, static_cast<std::uint8_t>(text[i]));
      } else {
        shownBytes.push_back(static_cast<char>(kBlank));  // a cell the text no longer covers
      }
    }
    WriteRun(runStart, shownBytes);
    runStart = runEnd;
  }
  shownLength_ = text.size();
}

void LineEcho::WriteRun(std::size_t from, std::string_view shownBytes) {
  const Place place = PlaceOf(from);
  const int row = RowOf(place.line);
  if (!Reachable(row)) return;
  screen_.MoveCursor(row, place.column);
  writer_.WriteText(shownBytes);
}

void LineEcho::AppendShown(ByteString& out, std::uint8_t byte) const {
  if (maskEcho_) {
    out.push_back(kMaskByte);
    return;
  }
  // In echo mode FFh is the prefix of an action; doubled it shows its glyph.
  if (byte == ScreenWriter::kEchoPrefix) out.push_back(static_cast<char>(ScreenWriter::kEchoPrefix));
  out.push_back(static_cast<char>(byte));
}

}  // namespace ostrivane
