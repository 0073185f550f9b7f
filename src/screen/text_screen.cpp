#include "screen/text_screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <type_traits>

#include "base/control_bytes.h"
#include "base/error_numbers.h"
#include "base/run_error.h"

namespace ostrivane {

namespace {

constexpr std::uint8_t kStartAttribute = 0x07;

constexpr int kLegendFieldWidth = 8;

constexpr int kStartForeground = 7;
constexpr int kStartBackground = 0;
constexpr int kStartBorder = 0;
constexpr int kForegroundLimit = 31;
constexpr int kBackgroundLimit = 15;
constexpr int kBorderLimit = 15;

std::uint8_t AttributeOf(int foreground, int background) {
  const int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink + (background % 8) * 16 + (foreground % 16));
}

bool InRange(std::optional<int> value, int limit) {
  return !value || (*value >= 0 && *value <= limit);
}

}  // namespace

TextScreen::TextScreen() { ScreenStartUp(); }

void TextScreen::ScreenStartUp(const DisplayStartState& display) {
  // A terminal always stands in for an 80x25 colour text display.
  screenColumns_ = kColumns;
  screenRows_ = kRows;
  windowTop_ = 1;
  windowBottom_ = screenRows_ - 1;
  foreground_ = kStartForeground;
  background_ = kStartBackground;
  border_ = kStartBorder;
  attribute_ = kStartAttribute;
  for (std::size_t i = 0; i < textMemory_.size(); i += 2) {
    textMemory_[i] = kBlank;
    textMemory_[i + 1] = kStartAttribute;
  }
  cursorRow_ = std::clamp(display.cursorRow, 1, screenRows_);
  cursorColumn_ = std::clamp(display.cursorColumn, 1, screenColumns_);
  scrollPending_ = cursorRow_ == screenRows_;
  if (scrollPending_) cursorRow_ = windowBottom_;
  startCursorShape_ = display.cursorShape;
  cursorVisible_ = false;
  insertShape_ = false;
  usingStartShape_ = false;
  keyLegendOn_ = false;
  prepared_ = false;
}

void TextScreen::PrepareScreen() {
  if (prepared_) return;
  prepared_ = true;
  if (scrollPending_) {
    scrollPending_ = false;
    ScrollWindow();
  }
}

std::size_t TextScreen::CellOffset(int row, int column) const {
  assert(row >= 1 && row <= screenRows_ && column >= 1 && column <= screenColumns_);
  return (static_cast<std::size_t>(row - 1) * screenColumns_ + (column - 1)) * 2;
}

void TextScreen::BlankRows(int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 1; column <= screenColumns_; ++column) {
      const std::size_t offset = CellOffset(row, column);
      textMemory_[offset] = kBlank;
      textMemory_[offset + 1] = attribute_;
    }
  }
}

// The window, not the whole screen: the legend row is drawn anew.
void TextScreen::ClearScreen() {
  PrepareScreen();
  BlankRows(windowTop_, windowBottom_);
  RefreshLegendRow();
  HomeCursor();
}

void TextScreen::SetColours(std::optional<int> foreground, std::optional<int> background,
                            std::optional<int> border) {
  PrepareScreen();
  const bool anyPresent = foreground || background || border;
  if (!anyPresent || !InRange(foreground, kForegroundLimit) ||
      !InRange(background, kBackgroundLimit) || !InRange(border, kBorderLimit)) {
    RaiseError(error_number::kIllegalFunctionCall);
  }
  foreground_ = foreground.value_or(foreground_);
  background_ = background.value_or(background_);
  border_ = border.value_or(border_);  // a terminal has no border area to colour
  attribute_ = AttributeOf(foreground_, background_);
}

void TextScreen::MoveCursor(std::optional<int> row, std::optional<int> column) {
  const bool rowValid = !row || (*row >= windowTop_ && *row <= windowBottom_) ||
                        (*row == screenRows_ && !keyLegendOn_);
  const bool columnValid = !column || (*column >= 1 && *column <= screenColumns_);
  if (!rowValid || !columnValid) RaiseError(error_number::kIllegalFunctionCall);
  PrepareScreen();
  cursorRow_ = row.value_or(cursorRow_);
  cursorColumn_ = column.value_or(cursorColumn_);
}

void TextScreen::WrapIfPending() {
  if (cursorColumn_ > screenColumns_) LineEnd();
}

void TextScreen::PutGlyph(std::uint8_t byte) {
  WrapIfPending();
  const std::size_t offset = CellOffset(cursorRow_, cursorColumn_);
  textMemory_[offset] = byte;
  textMemory_[offset + 1] = attribute_;
  ++cursorColumn_;
}

void TextScreen::PutGlyphKeepingAttribute(std::uint8_t byte) {
  WrapIfPending();
  textMemory_[CellOffset(cursorRow_, cursorColumn_)] = byte;
  ++cursorColumn_;
}

void TextScreen::EraseLeft() {
  if (cursorColumn_ <= 1) return;
  --cursorColumn_;
  const std::size_t offset = CellOffset(cursorRow_, cursorColumn_);
  textMemory_[offset] = kBlank;
  textMemory_[offset + 1] = attribute_;
}

void TextScreen::HomeCursor() {
  cursorRow_ = windowTop_;
  cursorColumn_ = 1;
}

bool TextScreen::InsideWindow() const {
  return cursorRow_ >= windowTop_ && cursorRow_ <= windowBottom_;
}

void TextScreen::StepCursor(CursorDirection direction) {
  switch (direction) {
    case CursorDirection::Right:
      if (cursorColumn_ < screenColumns_) {
        ++cursorColumn_;
      } else if (InsideWindow() && cursorRow_ < windowBottom_) {
        ++cursorRow_;
        cursorColumn_ = 1;
      }
      return;
    case CursorDirection::Left:
      if (cursorColumn_ > 1) {
        --cursorColumn_;
      } else if (InsideWindow() && cursorRow_ > windowTop_) {
        --cursorRow_;
        cursorColumn_ = screenColumns_;
      }
      return;
    case CursorDirection::Up:
      if (InsideWindow() && cursorRow_ > windowTop_) --cursorRow_;
      return;
    case CursorDirection::Down:
      if (InsideWindow() && cursorRow_ < windowBottom_) ++cursorRow_;
      return;
  }
}

void TextScreen::LineEnd() {
  CarriageReturn();
  LineFeed();
}

void TextScreen::CarriageReturn() { cursorColumn_ = 1; }

void TextScreen::LineFeed() {
  leftByLineEnd_[static_cast<std::size_t>(cursorRow_ - 1)] = ++lineEnds_;
  const bool scrolls = cursorRow_ == windowBottom_ || cursorRow_ == screenRows_;
  RowDown();
  if (scrolls) ScrollWindow();
}

void TextScreen::FollowLineEndElsewhere() {
  CarriageReturn();
  RowDown();
}

// The row under the window leads back onto the window's bottom row, which
// is the lowest a line end reaches.
void TextScreen::RowDown() {
  if (cursorRow_ == screenRows_) {
    cursorRow_ = windowBottom_;
  } else if (cursorRow_ != windowBottom_) {
    ++cursorRow_;
  }
}

void TextScreen::ScrollWindow() {
  const std::size_t rowBytes = static_cast<std::size_t>(screenColumns_) * 2;
  if (windowBottom_ > windowTop_) {
    std::memmove(textMemory_.data() + CellOffset(windowTop_, 1),
                 textMemory_.data() + CellOffset(windowTop_ + 1, 1),
                 rowBytes * static_cast<std::size_t>(windowBottom_ - windowTop_));
  }
  std::copy(leftByLineEnd_.begin() + windowTop_, leftByLineEnd_.begin() + windowBottom_,
            leftByLineEnd_.begin() + (windowTop_ - 1));
  leftByLineEnd_[static_cast<std::size_t>(windowBottom_ - 1)] = 0;
  BlankRows(windowBottom_, windowBottom_);
  ++scrolledRows_;
  if (typedLine_ && typedLine_->row <= windowBottom_) --typedLine_->row;
}

void TextScreen::BeginTypedLine() {
  typedLine_ = TypedLine{++typedLines_, cursorRow_, cursorColumn_, {}, false};
}

void TextScreen::ShowTypedText(std::string_view shown) {
  if (typedLine_ && !typedLine_->done) typedLine_->shown = shown;
}

void TextScreen::EndTypedLine() {
  if (typedLine_) typedLine_->done = true;
}

void TextScreen::RefreshLegendRow() {
  BlankRows(screenRows_, screenRows_);
  if (!keyLegendOn_) return;
  for (int key = 1; key <= screenColumns_ / kLegendFieldWidth; ++key) {
    const std::string number = std::to_string(key);
    const int fieldStart = (key - 1) * kLegendFieldWidth + 1;
    for (std::size_t i = 0; i < number.size(); ++i) {
      textMemory_[CellOffset(screenRows_, fieldStart + static_cast<int>(i))] =
          static_cast<std::uint8_t>(number[i]);
    }
  }
}

void TextScreen::ToggleKeyLegend() {
  PrepareScreen();
  keyLegendOn_ = !keyLegendOn_;
  RefreshLegendRow();
}

void TextScreen::RestoreScreen() {
  if (!prepared_) return;
  foreground_ = kStartForeground;
  background_ = kStartBackground;
  border_ = kStartBorder;
  attribute_ = kStartAttribute;
  if (keyLegendOn_) {
    keyLegendOn_ = false;
    RefreshLegendRow();
  }
  cursorVisible_ = true;
  usingStartShape_ = true;
}

void TextScreen::ShowCursor(CursorShape shape) {
  PrepareScreen();
  cursorVisible_ = true;
  insertShape_ = shape == CursorShape::HalfBlock;
  usingStartShape_ = shape == CursorShape::TerminalDefault;
}

// Hiding is also part of every abandoned line input, so it must not count
// as the run's first screen operation.
void TextScreen::HideCursor() { cursorVisible_ = false; }

CursorShape TextScreen::VisibleCursorShape() const {
  if (usingStartShape_) return startCursorShape_;
  return insertShape_ ? CursorShape::HalfBlock : CursorShape::Underline;
}

std::span<std::uint8_t> TextScreen::textMemory() { return textMemory_; }

Frame TextScreen::frame() const {
  Frame frame;
  frame.rows = screenRows_;
  frame.columns = screenColumns_;
  // The visible cells are the text memory's first screenColumns * screenRows * 2 bytes.
  const std::size_t cellBytes = static_cast<std::size_t>(screenColumns_) * screenRows_ * 2;
  // A cell is the glyph byte then the attribute byte, as in text memory.
  static_assert(sizeof(FrameCell) == 2 && std::is_trivially_copyable_v<FrameCell>);
  frame.cells.resize(cellBytes / 2);
  std::memcpy(frame.cells.data(), textMemory_.data(), cellBytes);
  frame.cursorRow = cursorRow_;
  frame.cursorColumn = cursorColumn_;
  frame.cursorShown = cursorVisible_;
  if (cursorVisible_) frame.cursorShape = VisibleCursorShape();
  frame.keyLegendShown = keyLegendOn_;
  frame.scrolledRows = scrolledRows_;
  frame.typedLine = typedLine_;
  frame.leftByLineEnd.assign(leftByLineEnd_.begin(), leftByLineEnd_.begin() + screenRows_);
  frame.lineEnds = lineEnds_;
  return frame;
}

}  // namespace ostrivane
