#include "screen/text_screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <string>

#include "base/control_bytes.h"
#include "base/error_numbers.h"
#include "base/run_error.h"

namespace ostrivane {

namespace {

constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kStartAttribute = 0x07;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kBell = 0x07;

constexpr int kTabWidth = 8;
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

int NextTabStop(int column) { return ((column - 1) / kTabWidth + 1) * kTabWidth + 1; }

enum class Action : std::uint8_t {
  Glyph,
  Bell,
  EraseLeft,
  Tab,
  LineEnd,
  Home,
  ClearWindow,
  Legend,
  CursorRight,
  CursorLeft,
  CursorUp,
  CursorDown,
};

// What a byte below 20h does. Erase-left and the legend are reachable only
// through the echo prefix; in ordinary text those bytes show their glyphs.
struct ControlByte {
  Action action;
  bool actsInText;
};

constexpr std::array<ControlByte, 32> BuildControlBytes() {
  std::array<ControlByte, 32> table{};
  for (auto& entry : table) entry = {Action::Glyph, false};
  table[0x07] = {Action::Bell, true};
  table[0x08] = {Action::EraseLeft, false};
  table[0x09] = {Action::Tab, true};
  table[0x0A] = {Action::LineEnd, true};
  table[0x0B] = {Action::Home, true};
  table[0x0C] = {Action::ClearWindow, true};
  table[0x0D] = {Action::LineEnd, true};
  table[0x15] = {Action::Legend, false};
  table[0x1C] = {Action::CursorRight, true};
  table[0x1D] = {Action::CursorLeft, true};
  table[0x1E] = {Action::CursorUp, true};
  table[0x1F] = {Action::CursorDown, true};
  return table;
}

constexpr std::array<ControlByte, 32> kControlBytes = BuildControlBytes();

}  // namespace

TextScreen::TextScreen(ConsoleOutput& output, const ConsoleFacts& facts)
    : output_(output), facts_(facts) {
  ScreenStartUp();
}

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
  echoMode_ = false;
  echoPrefixPending_ = false;
  prepared_ = false;
  outputColumn_ = 1;
}

void TextScreen::PrepareScreen() {
  if (prepared_) return;
  prepared_ = true;
  if (scrollPending_) {
    scrollPending_ = false;
    ScrollWindow();
  }
}

TextScreen::Destination TextScreen::WriteDestination() const {
  if (!facts_.stdoutRedirected) return Destination::Cells;
  if (!echoMode_) return Destination::StandardOutput;
  // Line-input echo stays on the screen while someone types at the terminal.
  return facts_.stdinRedirected ? Destination::Nowhere : Destination::Cells;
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

void TextScreen::ClearScreen() {
  PrepareScreen();
  ClearWindow();
}

void TextScreen::ClearWindow() {
  BlankRows(windowTop_, windowBottom_);
  RefreshLegendRow();
  cursorRow_ = windowTop_;
  cursorColumn_ = 1;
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

void TextScreen::PutGlyph(std::uint8_t byte) {
  if (cursorColumn_ > screenColumns_) LineEndOnCells();
  const std::size_t offset = CellOffset(cursorRow_, cursorColumn_);
  textMemory_[offset] = byte;
  textMemory_[offset + 1] = attribute_;
  ++cursorColumn_;
}

// Glyph bytes only (no byte below 20h). Each stretch that fits on the
// current row goes in as one block; the result equals one PutGlyph a byte.
void TextScreen::WriteGlyphRun(std::string_view glyphs) {
  while (!glyphs.empty()) {
    if (cursorColumn_ > screenColumns_) LineEndOnCells();
    const std::size_t room = static_cast<std::size_t>(screenColumns_ - cursorColumn_ + 1);
    const std::size_t count = std::min(room, glyphs.size());
    std::uint8_t* cell = textMemory_.data() + CellOffset(cursorRow_, cursorColumn_);
    for (std::size_t i = 0; i < count; ++i) {
      cell[2 * i] = static_cast<std::uint8_t>(glyphs[i]);
      cell[2 * i + 1] = attribute_;
    }
    cursorColumn_ += static_cast<int>(count);
    glyphs.remove_prefix(count);
  }
}

void TextScreen::WriteCellByte(std::uint8_t byte) {
  if (byte >= kFirstGlyphByte) {
    PutGlyph(byte);
    return;
  }
  if (kControlBytes[byte].actsInText) {
    PerformControl(byte);
  } else {
    PutGlyph(byte);
  }
}

void TextScreen::WriteEchoByte(std::uint8_t byte) {
  if (echoPrefixPending_) {
    echoPrefixPending_ = false;
    if (byte == kEchoPrefix) {
      PutGlyph(byte);
    } else if (byte < kFirstGlyphByte && kControlBytes[byte].action != Action::Glyph) {
      PerformControl(byte);
    }
    return;
  }
  if (byte == kCarriageReturn) {
    LineEndOnCells();
  } else if (byte == kEchoPrefix) {
    echoPrefixPending_ = true;
  } else {
    PutGlyph(byte);
  }
}

void TextScreen::AppendRedirected(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case kCarriageReturn:
    case kLineFeed:
      out += "\r\n";
      outputColumn_ = 1;
      return;
    case 0x0B:
    case 0x0C:
      outputColumn_ = 1;
      break;
    case 0x09:
      outputColumn_ = NextTabStop(outputColumn_);
      break;
    default:
      outputColumn_ += 1;
      break;
  }
  out += static_cast<char>(byte);
  // No wrapping: the column only counts, and must not overflow on an endless line.
  outputColumn_ = std::min(outputColumn_, std::numeric_limits<int>::max() - kTabWidth);
}

// Text without line ends or other control bytes, the usual case, goes out
// as it stands: a scripted run prints little else.
void TextScreen::WriteRedirected(std::string_view bytes) {
  if (FirstControlByte(bytes) == bytes.size()) {
    const int room = std::numeric_limits<int>::max() - kTabWidth - outputColumn_;
    outputColumn_ += static_cast<int>(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(room)));
    output_.WriteStandardOutput(bytes);
    return;
  }
  WriteRedirectedControls(bytes);
}

void TextScreen::WriteRedirectedControls(std::string_view bytes) {
  redirectedBytes_.clear();
  for (char byte : bytes) AppendRedirected(redirectedBytes_, static_cast<std::uint8_t>(byte));
  output_.WriteStandardOutput(redirectedBytes_);
}

void TextScreen::WriteChar(std::uint8_t byte) {
  const char character = static_cast<char>(byte);
  WriteText(std::string_view(&character, 1));
}

void TextScreen::WriteText(std::string_view bytes) {
  if (bytes.empty()) return;
  switch (WriteDestination()) {
    case Destination::Nowhere:
      return;
    case Destination::StandardOutput:
      WriteRedirected(bytes);
      return;
    case Destination::Cells:
      break;
  }
  WriteCells(bytes);
}

void TextScreen::WriteCells(std::string_view bytes) {
  PrepareScreen();
  if (echoMode_) {
    for (char byte : bytes) WriteEchoByte(static_cast<std::uint8_t>(byte));
    return;
  }
  while (!bytes.empty()) {
    const std::size_t glyphCount = FirstControlByte(bytes);
    WriteGlyphRun(bytes.substr(0, glyphCount));
    bytes.remove_prefix(glyphCount);
    if (bytes.empty()) break;
    WriteCellByte(static_cast<std::uint8_t>(bytes.front()));
    bytes.remove_prefix(1);
  }
}

void TextScreen::PerformControl(std::uint8_t byte) {
  switch (kControlBytes[byte].action) {
    case Action::Glyph: break;
    case Action::Bell: output_.RingBell(); break;
    case Action::EraseLeft: EraseLeft(); break;
    case Action::Tab: Tab(); break;
    case Action::LineEnd: LineEndOnCells(); break;
    case Action::Home: cursorRow_ = windowTop_; cursorColumn_ = 1; break;
    case Action::ClearWindow: ClearWindow(); break;
    case Action::Legend: ToggleKeyLegend(); break;
    case Action::CursorRight: CursorRight(); break;
    case Action::CursorLeft: CursorLeft(); break;
    case Action::CursorUp: CursorUp(); break;
    case Action::CursorDown: CursorDown(); break;
  }
}

void TextScreen::Tab() {
  PutGlyph(kBlank);
  while ((cursorColumn_ - 1) % kTabWidth != 0) PutGlyph(kBlank);
}

void TextScreen::EraseLeft() {
  if (cursorColumn_ <= 1) return;
  --cursorColumn_;
  const std::size_t offset = CellOffset(cursorRow_, cursorColumn_);
  textMemory_[offset] = kBlank;
  textMemory_[offset + 1] = attribute_;
}

bool TextScreen::InsideWindow() const {
  return cursorRow_ >= windowTop_ && cursorRow_ <= windowBottom_;
}

void TextScreen::CursorRight() {
  if (cursorColumn_ < screenColumns_) {
    ++cursorColumn_;
  } else if (InsideWindow() && cursorRow_ < windowBottom_) {
    ++cursorRow_;
    cursorColumn_ = 1;
  }
}

void TextScreen::CursorLeft() {
  if (cursorColumn_ > 1) {
    --cursorColumn_;
  } else if (InsideWindow() && cursorRow_ > windowTop_) {
    --cursorRow_;
    cursorColumn_ = screenColumns_;
  }
}

void TextScreen::CursorUp() {
  if (InsideWindow() && cursorRow_ > windowTop_) --cursorRow_;
}

void TextScreen::CursorDown() {
  if (InsideWindow() && cursorRow_ < windowBottom_) ++cursorRow_;
}

void TextScreen::NewLine() {
  switch (WriteDestination()) {
    case Destination::Nowhere:
      return;
    case Destination::StandardOutput:
      output_.WriteStandardOutput("\r\n");
      outputColumn_ = 1;
      return;
    case Destination::Cells:
      PrepareScreen();
      LineEndOnCells();
      return;
  }
}

void TextScreen::LineEndOnCells() {
  const bool scrolls = cursorRow_ == windowBottom_ || cursorRow_ == screenRows_;
  AdvanceLine();
  if (scrolls) ScrollWindow();
}

void TextScreen::AdvanceLine() {
  cursorColumn_ = 1;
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
  BlankRows(windowBottom_, windowBottom_);
}

void TextScreen::FitItem(std::size_t length) {
  if (length == 0) return;
  const bool redirected = WriteDestination() == Destination::StandardOutput;
  const long long column = redirected ? outputColumn_ : cursorColumn_;
  const long long room = screenColumns_ - (column - 1);
  const bool fits = room >= 0 && length <= static_cast<unsigned long long>(room);
  if (!fits && column != 1) NewLine();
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

void TextScreen::SetEchoMode(bool on) {
  echoMode_ = on;
  echoPrefixPending_ = false;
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

void TextScreen::RingBell() { output_.RingBell(); }

CursorShape TextScreen::visibleCursorShape() const {
  if (usingStartShape_) return startCursorShape_;
  return insertShape_ ? CursorShape::HalfBlock : CursorShape::Underline;
}

void TextScreen::WriteTeletype(std::string_view bytes) {
  for (char character : bytes) {
    const auto byte = static_cast<std::uint8_t>(character);
    if (byte == kCarriageReturn) {
      cursorColumn_ = 1;
    } else if (byte == kLineFeed) {
      TeletypeLineFeed();
    } else if (byte == kBell) {
      output_.RingBell();
    } else {
      if (cursorColumn_ > screenColumns_) LineEndOnCells();
      textMemory_[CellOffset(cursorRow_, cursorColumn_)] = byte;  // the cell keeps its colours
      ++cursorColumn_;
    }
  }
}

void TextScreen::TeletypeLineFeed() {
  const bool scrolls = cursorRow_ == windowBottom_ || cursorRow_ == screenRows_;
  if (cursorRow_ == screenRows_) {
    cursorRow_ = windowBottom_;
  } else if (!scrolls) {
    ++cursorRow_;
  }
  if (scrolls) ScrollWindow();
}

std::span<const std::uint8_t> TextScreen::cellMemory() const {
  return {textMemory_.data(), static_cast<std::size_t>(screenColumns_) * screenRows_ * 2};
}

std::span<std::uint8_t> TextScreen::textMemory() { return textMemory_; }

std::uint8_t TextScreen::charAt(int row, int column) const {
  return textMemory_[CellOffset(row, column)];
}

std::uint8_t TextScreen::attributeAt(int row, int column) const {
  return textMemory_[CellOffset(row, column) + 1];
}

}  // namespace ostrivane
