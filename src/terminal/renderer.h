#pragma once
// The cell screen on a terminal: a function of the frame the terminal last
// showed and the screen as it is now, giving the bytes to write in one go.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/text_screen.h"
#include "terminal/terminal_profile.h"
#include "terminal/viewport.h"

namespace ostrivane {

// ANSI numbers its colours red-green-blue from bit 0, the PC blue-green-red:
// PC colour n is ANSI colour kAnsiOfPcColour[n], and ANSI colour n is PC
// colour kAnsiOfPcColour[n] (the swap of red and blue is its own inverse).
inline constexpr std::array<int, 8> kAnsiOfPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalRenderer {
 public:
  explicit TerminalRenderer(TerminalProfile profile);
  const TerminalProfile& profile() const { return profile_; }

  // The bytes that bring the terminal from what it last showed to the
  // screen's cells and cursor; empty when nothing changed. The first call,
  // and the first after Invalidate, clears the terminal and turns autowrap off.
  std::string Render(const TextScreen& screen);
  // The last flush of a run: what Render gives, then autowrap on, colours
  // reset and the cursor visible in the shape the terminal had before (when
  // known), standing at the screen's cursor.
  std::string Ending(const TextScreen& screen);
  // After a size change, a stop and continue, or a direct write: the next
  // Render redraws everything.
  void Invalidate();
  // The terminal's size when the host knows it (0 for unknown: taken to
  // hold the whole screen); the next Render redraws everything. A terminal
  // smaller than the screen shows the window of it that holds the cursor.
  void SetTerminalSize(int rows, int columns);
  // Whether the terminal showed every cell of the screen that holds text
  // at the last Render.
  bool ShowedAllText(const TextScreen& screen) const;

  // The terminal told its cursor style before the run (DECRQSS): the
  // ending and the rescue give that style back.
  void SetCursorRestore(std::string bytes);

  // What the signal path writes when the run cannot end in order.
  std::string RescueBytes() const;

 private:
  // Implementation state; see renderer.cpp.
  struct Position {
    int row = 1;
    int column = 1;
  };
  // What the terminal's SGR state stands for: unknown (anything may be set),
  // the terminal's defaults right after SGR 0, or a PC attribute.
  enum class PenKind : std::uint8_t { Unknown, Default, Attribute };

  void StartFullDraw(std::string& out, const TextScreen& screen);
  void DrawChangedCells(std::string& out, const TextScreen& screen, bool everyCell);
  void DrawCell(std::string& out, const TextScreen& screen, Position at);
  void MoveCursor(std::string& out, const TextScreen& screen, Position to);
  std::optional<std::string> RewriteGap(const TextScreen& screen, Position to) const;
  void SetPen(std::string& out, std::uint8_t attribute);
  void AppendGlyph(std::string& out, std::uint8_t byte);
  void UpdateCursor(std::string& out, const TextScreen& screen);
  Position CursorTarget(const TextScreen& screen) const;
  // Whether the window had to move to keep the cursor in sight.
  bool FollowScreenCursor(const TextScreen& screen);
  // The screen's row and column of a terminal position.
  int ScreenRow(int terminalRow) const { return terminalRow + rowSpan_.first - 1; }
  int ScreenColumn(int terminalColumn) const { return terminalColumn + columnSpan_.first - 1; }

  TerminalProfile profile_;
  bool valid_ = false;
  int terminalRows_ = 0;     // 0: unknown
  int terminalColumns_ = 0;  // 0: unknown
  // The window of the screen the terminal shows (all of it when it can).
  ViewportSpan rowSpan_;
  ViewportSpan columnSpan_;
  // The frame the terminal shows.
  std::vector<std::uint8_t> cells_;
  int frameColumns_ = 0;
  int frameRows_ = 0;
  bool autowrapOff_ = false;
  bool inLineDrawing_ = false;  // between the line-drawing set's enter and exit
  PenKind penKind_ = PenKind::Unknown;
  std::uint8_t pen_ = 0;
  std::optional<int> terminalCursorRow_;
  std::optional<int> terminalCursorColumn_;
  std::optional<bool> cursorShown_;
  std::optional<CursorShape> cursorShape_;
};

}  // namespace ostrivane
