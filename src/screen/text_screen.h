#pragma once
// The PC text screen as a plain model: cells, cursor, colours, the scrolling
// window and the function-key legend row. It does no I/O and knows nothing
// of where text comes from; ScreenWriter puts text on it, and the host
// renders the frame it gives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "screen/frame.h"

namespace ostrivane {


// What the display reports at start-up.
struct DisplayStartState {
  int cursorRow = 1;     // 1-based
  int cursorColumn = 1;  // 1-based
  CursorShape cursorShape = CursorShape::TerminalDefault;
};

// A step of the cursor by one of the cursor control bytes: it stays inside
// the window and does not leave the row under it.
enum class CursorDirection : std::uint8_t { Right, Left, Up, Down };

class TextScreen {
 public:
  // The colour text memory: 16,384 bytes from B8000h; the visible cells are
  // its first screenColumns * screenRows * 2 bytes.
  static constexpr std::size_t kTextMemorySize = 16384;
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  TextScreen();

  void ScreenStartUp(const DisplayStartState& display = {});
  // The run's first screen operation prepares the screen: a start on the
  // last row scrolls the window once. Later calls do nothing.
  void PrepareScreen();
  void ClearScreen();
  void SetColours(std::optional<int> foreground, std::optional<int> background = std::nullopt,
                  std::optional<int> border = std::nullopt);
  void MoveCursor(std::optional<int> row, std::optional<int> column);
  void ToggleKeyLegend();
  void RestoreScreen();  // does nothing before the screen was first prepared
  void ShowCursor(CursorShape shape);  // cursorVisible true, insertShape from shape
  void HideCursor();

  // A glyph at the cursor in the current attribute. At the pending wrap
  // column (screenColumns + 1) the line ends first.
  void PutGlyph(std::uint8_t byte);
  // The same, keeping the attribute the cell already has.
  void PutGlyphKeepingAttribute(std::uint8_t byte);
  void EraseLeft();  // the cell before the cursor blank, the cursor onto it
  void HomeCursor();  // the window's top left
  void StepCursor(CursorDirection direction);

  // The ways a line ends or the window moves, one for each kind:
  //   LineEnd         the line end on the cells: column 1 of the next row;
  //                   from the window's bottom row or the row under it, the
  //                   window scrolls up and the cursor is on its bottom row.
  //   CarriageReturn  its two halves, for text that may hold either alone
  //   LineFeed        (the console's): column 1; a row down as LineEnd goes.
  //   FollowLineEndElsewhere  a line end that went elsewhere (to redirected
  //                   standard output): the cursor goes where LineEnd takes
  //                   it, but the window stays, as no cell was written.
  //   ScrollWindow    the window's rows up one and a blank bottom row; the
  //                   cursor stays. The line echo makes room with it.
  void LineEnd();
  void CarriageReturn();
  void LineFeed();
  void FollowLineEndElsewhere();
  void ScrollWindow();

  // The line the line editor shows, for a display of plain lines: its text
  // starts at the cursor now, shows as `shown`, and is done at EndTypedLine.
  void BeginTypedLine();
  void ShowTypedText(std::string_view shown);
  void EndTypedLine();

  // The model's state, read by the renderers, the image loader and the
  // line editor.
  // What the terminal should show now: every cell, the cursor and its shape.
  Frame frame() const;
  std::span<std::uint8_t> textMemory();  // all 16,384 bytes, for LoadScreenImage
  int screenColumns() const { return screenColumns_; }
  int screenRows() const { return screenRows_; }
  int windowTop() const { return windowTop_; }
  int windowBottom() const { return windowBottom_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }  // screenColumns + 1: pending wrap
  bool keyLegendOn() const { return keyLegendOn_; }

 private:
  CursorShape VisibleCursorShape() const;  // the shape to show while cursorVisible
  std::size_t CellOffset(int row, int column) const;
  void BlankRows(int firstRow, int lastRow);
  void RefreshLegendRow();
  void WrapIfPending();
  void RowDown();
  bool InsideWindow() const;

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
  bool prepared_ = false;
  bool scrollPending_ = false;
  std::uint64_t scrolledRows_ = 0;
  std::uint64_t lineEnds_ = 0;
  std::array<std::uint64_t, kRows> leftByLineEnd_{};
  std::optional<TypedLine> typedLine_;
  std::uint32_t typedLines_ = 0;
};

}  // namespace ostrivane
