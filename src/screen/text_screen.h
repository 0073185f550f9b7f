#pragma once
// The PC text screen as a plain model: cells, cursor, colours, the scrolling
// window and the function-key legend row. It does no I/O; the host renders
// cellMemory() and the cursor, and receives redirected output and the bell
// through ConsoleOutput.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/console_facts.h"
#include "screen/console_output.h"

namespace ostrivane {

enum class CursorShape : std::uint8_t {
  Underline,        // overwrite mode: the cell's last scan line
  HalfBlock,        // insert mode: the lower half of the cell
  TerminalDefault,  // what the display had at start-up (startCursorShape)
};

// What the display reports at start-up.
struct DisplayStartState {
  int cursorRow = 1;     // 1-based
  int cursorColumn = 1;  // 1-based
  CursorShape cursorShape = CursorShape::TerminalDefault;
};

class TextScreen {
 public:
  // The colour text memory: 16,384 bytes from B8000h; the visible cells are
  // its first screenColumns * screenRows * 2 bytes.
  static constexpr std::size_t kTextMemorySize = 16384;
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  // In echo mode FFh comes before a byte that is to show as a glyph.
  static constexpr std::uint8_t kEchoPrefix = 0xFF;

  TextScreen(ConsoleOutput& output, const ConsoleFacts& facts);

  void ScreenStartUp(const DisplayStartState& display = {});
  void ClearScreen();
  void SetColours(std::optional<int> foreground, std::optional<int> background = std::nullopt,
                  std::optional<int> border = std::nullopt);
  void MoveCursor(std::optional<int> row, std::optional<int> column);
  void WriteChar(std::uint8_t byte);
  void WriteText(std::string_view bytes);
  void NewLine();
  // A line end on the cells whatever the destination of output (the line
  // echo while standard output goes elsewhere): AdvanceLine, scrolling at
  // the window's bottom.
  void LineEndOnCells();
  void AdvanceLine();
  void ScrollWindow();
  void FitItem(std::size_t length);
  void RefreshLegendRow();
  void ToggleKeyLegend();
  void RestoreScreen();  // does nothing before the screen was first prepared

  // The platform console's own output (error report, "*Break*", key prompt):
  // glyphs keep each cell's attribute, CR returns, LF moves down a row
  // (scrolling at the window's bottom), BEL rings. It needs no preparation
  // and ignores echo mode and redirection. A CR LF written here already
  // brings the cursor along, so no AdvanceLine follows it.
  void WriteTeletype(std::string_view bytes);

  // Line input's hold on the screen.
  void SetEchoMode(bool on);
  void ShowCursor(CursorShape shape);  // cursorVisible true, insertShape from shape
  void HideCursor();
  void RingBell();

  // The model's state, read by the renderer, the image loader and tests.
  std::span<const std::uint8_t> cellMemory() const;
  std::span<std::uint8_t> textMemory();  // all 16,384 bytes, for LoadScreenImage
  std::uint8_t charAt(int row, int column) const;
  std::uint8_t attributeAt(int row, int column) const;
  int screenColumns() const { return screenColumns_; }
  int screenRows() const { return screenRows_; }
  int windowTop() const { return windowTop_; }
  int windowBottom() const { return windowBottom_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }  // screenColumns + 1: pending wrap
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int border() const { return border_; }
  std::uint8_t attribute() const { return attribute_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool insertShape() const { return insertShape_; }
  CursorShape startCursorShape() const { return startCursorShape_; }
  CursorShape visibleCursorShape() const;  // the shape to show while cursorVisible
  bool keyLegendOn() const { return keyLegendOn_; }
  bool echoMode() const { return echoMode_; }
  bool stdoutRedirected() const { return facts_.stdoutRedirected; }
  bool prepared() const { return prepared_; }
  int outputColumn() const { return outputColumn_; }  // stands in for cursorColumn when redirected

 private:
  // Implementation state; see text_screen.cpp.
  enum class Destination : std::uint8_t { Cells, StandardOutput, Nowhere };

  void PrepareScreen();
  void WriteRedirected(std::string_view bytes);
  // Out of line, so that a redirected write does not pay for what this needs.
  [[gnu::noinline]] void WriteCells(std::string_view bytes);
  // Out of line, so that plain text does not pay for saving what this needs.
  [[gnu::noinline]] void WriteRedirectedControls(std::string_view bytes);
  Destination WriteDestination() const;
  std::size_t CellOffset(int row, int column) const;
  void BlankRows(int firstRow, int lastRow);
  void PutGlyph(std::uint8_t byte);
  void WriteGlyphRun(std::string_view glyphs);
  void WriteCellByte(std::uint8_t byte);
  void WriteEchoByte(std::uint8_t byte);
  void AppendRedirected(std::string& out, std::uint8_t byte);
  void PerformControl(std::uint8_t byte);
  void Tab();
  void EraseLeft();
  void ClearWindow();
  void CursorRight();
  void CursorLeft();
  void CursorUp();
  void CursorDown();
  bool InsideWindow() const;
  void TeletypeLineFeed();

  ConsoleOutput& output_;
  const ConsoleFacts& facts_;
  std::array<std::uint8_t, kTextMemorySize> textMemory_{};
  int screenColumns_ = kColumns;
  int screenRows_ = kRows;
  int windowTop_ = 1;
  int windowBottom_ = kRows - 1;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  int border_ = 0;
  std::uint8_t attribute_ = 0x07;
  bool cursorVisible_ = false;
  bool insertShape_ = false;
  bool usingStartShape_ = false;
  CursorShape startCursorShape_ = CursorShape::TerminalDefault;
  bool keyLegendOn_ = false;
  bool echoMode_ = false;
  bool echoPrefixPending_ = false;
  bool prepared_ = false;
  bool scrollPending_ = false;
  int outputColumn_ = 1;
  std::string redirectedBytes_;  // reused, so a redirected write costs no allocation
};

}  // namespace ostrivane
