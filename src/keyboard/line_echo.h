#pragma once
// Where the line being typed shows on the screen, and keeping it shown: the
// text from where the prompt left the cursor, wrapping onto the rows below,
// and the cursor at the edit position.

#include <array>
#include <cstddef>
#include <string_view>

#include "keyboard/edit_line.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"

namespace ostrivane {

// What a masked line shows, one for each byte typed.
inline constexpr char kMaskByte = '*';

class LineEcho {
 public:
  // Starts at the screen's cursor. With shown false nothing of the line
  // appears and every call does nothing. The screen is told of the line
  // from here to the end of the echo (TextScreen::BeginTypedLine).
  LineEcho(ScreenWriter& writer, bool shown, bool maskEcho);
  ~LineEcho();
  LineEcho(const LineEcho&) = delete;
  LineEcho& operator=(const LineEcho&) = delete;

  // Redraws what the changes touched and puts the cursor at the edit position.
  void Update(const EditLine& line, const EditChanges& changes);
  bool shown() const { return shown_; }
  void ShowCursor(bool insertMode) {
    if (shown_) screen_.ShowCursor(insertMode ? CursorShape::HalfBlock : CursorShape::Underline);
  }
  void HideCursor() {
    if (shown_) screen_.HideCursor();
  }
  // The screen cursor to the place of this text index (the output position).
  void MoveTo(std::size_t index);

 private:
  struct Place {
    std::size_t line;  // rows of the text, from the one it starts on
    int column;
  };

  Place PlaceOf(std::size_t index) const;
  // The row of one of the text's rows; scrolls the window to make room for
  // a new one. 0 when it has scrolled off the top.
  int RowOf(std::size_t line);
  bool Reachable(int row) const;
  void Redraw(const ByteString& text, std::size_t from);
  void WriteRun(std::size_t from, std::string_view shownBytes);
  void AppendShown(ByteString& out, std::uint8_t byte) const;

  // Room for the longest line started at the last column, on screens of
  // 24 columns and more.
  static constexpr std::size_t kMaxRows = 16;

  ScreenWriter& writer_;
  TextScreen& screen_;
  bool shown_;
  bool maskEcho_;
  std::size_t startOffset_ = 0;  // the column where the text starts, counted from 0
  std::array<int, kMaxRows> rows_{};
  std::size_t rowCount_ = 0;
  std::size_t shownLength_ = 0;  // text cells that show a glyph now
};

}  // namespace ostrivane
