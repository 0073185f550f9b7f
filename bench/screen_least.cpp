#include "screen_least.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "picture_cost.h"
#include "terminal/cp437.h"

namespace ostrivane::bench {
namespace {

using testing::Cell;
using testing::CursorLook;

// The pen's foreground after a reset: the terminal's own, which no PC colour is.
constexpr int kTerminalsForeground = -1;

std::string ColourPart(const Cell& cell, bool background) {
  const std::optional<int> index = background ? cell.backgroundIndex : cell.foregroundIndex;
  const char* base = background ? "4" : "3";
  if (index) {
    if (*index == kTerminalsForeground) return "39";
    if (*index < 8) return std::string(base).append(std::to_string(*index));
    if (*index < 16 && !background) return std::string("9").append(std::to_string(*index - 8));
    return std::string(base) + "8;5;" + std::to_string(*index);
  }
  const testing::Rgb rgb = background ? cell.background : cell.foreground;
  return std::string(base) + "8;2;" + std::to_string(rgb.r) + ";" + std::to_string(rgb.g) + ";" + std::to_string(rgb.b);
}

// ESC [ the parts joined by ';' m.
std::size_t SgrOf(const std::vector<std::string>& parts) {
  if (parts.empty()) return 0;
  std::size_t length = 2 + parts.size();
  for (const std::string& part : parts) length += part.size();
  return length;
}

// The parts that change; from an unknown pen a reset first (it may hold
// an underline or a reverse that no PC cell shows) and every part.
std::size_t SgrLength(const std::optional<Cell>& pen, const Cell& to) {
  std::vector<std::string> parts;
  if (!pen) parts.push_back("0");
  if (!pen || ColourPart(*pen, false) != ColourPart(to, false)) parts.push_back(ColourPart(to, false));
  if (!pen || ColourPart(*pen, true) != ColourPart(to, true)) parts.push_back(ColourPart(to, true));
  if (pen ? pen->bold != to.bold : to.bold) parts.push_back(to.bold ? "1" : "22");
  if (pen ? pen->blink != to.blink : to.blink) parts.push_back(to.blink ? "5" : "25");
  return SgrOf(parts);
}

bool SamePen(const Cell& a, const Cell& b) {
  return ColourPart(a, false) == ColourPart(b, false) && ColourPart(a, true) == ColourPart(b, true) && a.bold == b.bold &&
         a.blink == b.blink;
}

bool SameBackground(const Cell& a, const Cell& b) { return ColourPart(a, true) == ColourPart(b, true); }

// What a blank needs of the pen: its background alone, since its
// foreground, bold and blink do not show (after a reset where the pen is
// unknown: an underline or a reverse shows on a blank too).
std::size_t BlankSgrLength(const std::optional<Cell>& pen, const Cell& blank) {
  if (pen && SameBackground(*pen, blank)) return 0;
  std::vector<std::string> parts;
  if (!pen) parts.push_back("0");
  parts.push_back(ColourPart(blank, true));
  return SgrOf(parts);
}

void TakeBackground(std::optional<Cell>& pen, const Cell& blank) {
  if (!pen) {
    pen = Cell{};
    pen->foregroundIndex = kTerminalsForeground;
  }
  pen->background = blank.background;
  pen->backgroundIndex = blank.backgroundIndex;
}

std::size_t GlyphBytes(char32_t glyph) {
  std::string utf8;
  AppendUtf8(utf8, glyph == 0 ? U' ' : glyph);
  return utf8.size();
}

bool IsBlank(const Cell& cell) { return cell.glyph == U' ' || cell.glyph == 0; }

// Cells that look alike: two blanks by their background alone.
bool LookAlike(const Cell& a, const Cell& b) {
  if (IsBlank(a) && IsBlank(b)) return SameBackground(a, b);
  return a.glyph == b.glyph && SamePen(a, b);
}

// The pen set for a cell: a blank's background, anything else's whole look.
std::size_t PenFor(std::optional<Cell>& pen, const Cell& cell) {
  if (IsBlank(cell)) {
    const std::size_t bytes = BlankSgrLength(pen, cell);
    TakeBackground(pen, cell);
    return bytes;
  }
  const std::size_t bytes = SgrLength(pen, cell);
  pen = cell;
  return bytes;
}

struct Place {
  int row = 1;
  int column = 1;
};

std::size_t Digits(int n) { return std::to_string(n).size(); }

// CSI n and a final byte, n left out where it is 1.
std::size_t Step(int n) { return n == 1 ? 3 : 3 + Digits(n); }

// CUP, leaving out a row or column that is 1.
std::size_t Position(const Place& to) {
  return 3 + (to.row > 1 ? Digits(to.row) : 0) + (to.column > 1 ? 1 + Digits(to.column) : 0);
}

// Along the row: a carriage return to column 1; else glyphs rewritten
// forward (a byte each at the least), backspaces, a carriage return and
// the glyphs before the cell rewritten, a step (CUF, CUB) or the column
// itself (CHA).
std::size_t LeastAlong(int from, int to) {
  if (from == to) return 0;
  if (to == 1) return 1;
  const int distance = std::abs(to - from);
  return std::min({static_cast<std::size_t>(distance), static_cast<std::size_t>(to), Step(distance), 3 + Digits(to)});
}

// Between rows, the column kept: a line feed a row down, a reverse index
// (ESC M) a row up, a step (CUD, CUU) or the row itself (VPA).
std::size_t LeastBetweenRows(int from, int to) {
  if (from == to) return 0;
  const int distance = std::abs(to - from);
  const std::size_t each = to > from ? 1 : 2;
  return std::min({each * static_cast<std::size_t>(distance), Step(distance), 3 + Digits(to)});
}

// The fewest bytes any move from one cell to another takes: between the
// rows and then along, or CUP. From an unknown place only an absolute move.
std::size_t LeastMove(const std::optional<Place>& from, const Place& to) {
  if (!from) return Position(to);
  if (from->row == to.row && from->column == to.column) return 0;
  return std::min(LeastBetweenRows(from->row, to.row) + LeastAlong(from->column, to.column), Position(to));
}

// The pen the first screen's clear is made in: its blank's background
// alone, or its whole look, which the glyphs after it may share.
enum class ClearPen { Background, Whole };

// The first screen: one clear in its commonest blank, where that erases so.
std::size_t ClearFirstScreen(const Snapshot& after, ClearPen clearPen, std::optional<Cell>& pen,
                             std::vector<std::optional<Cell>>& before) {
  std::vector<std::pair<Cell, int>> blanks;
  for (const Cell& cell : after.cells) {
    if (!IsBlank(cell)) continue;
    auto found = std::find_if(blanks.begin(), blanks.end(), [&](const auto& b) { return SameBackground(b.first, cell); });
    if (found == blanks.end()) blanks.push_back({cell, 1});
    else ++found->second;
  }
  if (blanks.empty()) return 0;
  const Cell common =
      std::max_element(blanks.begin(), blanks.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
          ->first;
  std::fill(before.begin(), before.end(), common);
  std::size_t bytes = 4;  // CSI 2 J
  if (clearPen == ClearPen::Whole) {
    bytes += SgrLength(pen, common);
    pen = common;
  } else {
    bytes += PenFor(pen, common);
  }
  return bytes;
}

// The cursor shows or hides, and where it shows takes its shape. On the
// first screen its state is unknown, so it is set either way.
std::size_t CursorLookBytes(const Change& change, const LeastTerminal& terminal) {
  std::size_t bytes = 0;
  if (!change.before || change.after.cursorShown != change.before->cursorShown) bytes += 6;  // CSI ? 25 h or l
  if (change.after.cursorShown && (!change.before || change.before->cursorShape != change.after.cursorShape)) {
    bytes += LeastCursorShape(terminal.cursorShapes, change.after.cursorShape).size();
  }
  return bytes;
}

// The cells that change, each glyph once (a run of one glyph as the glyph
// and a repeat where the terminal has it and it pays), a row's blank tail
// as one erase where the terminal erases in the pen's colour, a colour
// change only where the pen must change, the fewest bytes of each move and
// the cursor's own changes. The cells from `erasedFrom` on (reading order)
// go as one erase to the screen's end; none where it is the screen's size.
std::size_t LeastBytesErasing(const Change& change, const LeastTerminal& terminal, ClearPen clearPen,
                              std::optional<Cell>& pen, std::size_t erasedFrom) {
  const std::vector<Cell>& cells = change.after.cells;
  std::vector<std::optional<Cell>> before(cells.size());
  std::size_t bytes = 0;
  std::optional<Place> cursor;
  if (change.before) cursor = Place{change.before->cursorRow, change.before->cursorColumn};
  const auto moveTo = [&](int row, int column) {
    bytes += LeastMove(cursor, {row, column});
    cursor = Place{row, column};
  };
  if (change.before) {
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = change.before->cells[i];
  } else if (terminal.bce) {
    bytes += ClearFirstScreen(change.after, clearPen, pen, before);
  }
  const auto shows = [&](std::size_t i) { return before[i] && LookAlike(cells[i], *before[i]); };
  bool erased = false;
  for (int row = 0; row < kRows && !erased; ++row) {
    const std::size_t first = static_cast<std::size_t>(row * kColumns);
    const std::size_t end = first + kColumns;
    std::size_t tail = end;
    if (terminal.bce && IsBlank(cells[end - 1])) {
      while (tail > first && LookAlike(cells[tail - 1], cells[end - 1])) --tail;
    }
    std::size_t i = first;
    while (i < end) {
      if (shows(i)) {
        ++i;
        continue;
      }
      const Cell& cell = cells[i];
      moveTo(row + 1, static_cast<int>(i - first) + 1);
      if (i >= erasedFrom) {
        bytes += PenFor(pen, cell) + 3;  // CSI J
        erased = true;
        break;
      }
      if (i >= tail) {
        bytes += PenFor(pen, cell) + 3;  // CSI K
        break;
      }
      std::size_t run = i + 1;
      while (run < tail && run < erasedFrom && !shows(run) && LookAlike(cells[run], cell)) ++run;
      const std::size_t count = run - i;
      bytes += PenFor(pen, cell);
      const std::size_t written = count * GlyphBytes(cell.glyph);
      const std::size_t repeated = GlyphBytes(cell.glyph) + (count == 2 ? 3 : 3 + std::to_string(count - 1).size());
      bytes += terminal.rep && count > 1 ? std::min(written, repeated) : written;
      cursor->column = std::min(static_cast<int>(run - first) + 1, kColumns);
      i = run;
    }
  }
  moveTo(change.after.cursorRow, change.after.cursorColumn);
  return bytes + CursorLookBytes(change, terminal);
}

// The shortest of: every row on its own, and the screen's blank tail as
// one erase where the terminal erases in the pen's colour; on the first
// screen each with either pen for its clear.
std::size_t LeastBytes(const Change& change, const LeastTerminal& terminal, std::optional<Cell>& pen) {
  const std::vector<Cell>& cells = change.after.cells;
  std::size_t from = cells.size();
  if (terminal.bce && IsBlank(cells.back())) {
    while (from > 0 && LookAlike(cells[from - 1], cells.back())) --from;
  }
  std::vector<std::size_t> erasedFrom = {cells.size()};
  if (from < cells.size()) erasedFrom.push_back(from);
  std::vector<ClearPen> clearPens = {ClearPen::Background};
  if (!change.before && terminal.bce) clearPens.push_back(ClearPen::Whole);
  std::optional<std::size_t> least;
  std::optional<Cell> leastPen;
  for (const std::size_t erased : erasedFrom) {
    for (const ClearPen clearPen : clearPens) {
      std::optional<Cell> wayPen = pen;
      const std::size_t bytes = LeastBytesErasing(change, terminal, clearPen, wayPen, erased);
      if (!least || bytes < *least) {
        least = bytes;
        leastPen = wayPen;
      }
    }
  }
  pen = leastPen;
  return *least;
}

// The shown cursor takes the foreground of its cell where the terminal
// colours it: ESC ] 12 ; #rrggbb ESC \, 14 bytes, each time that colour changes.
std::size_t CursorColourBytes(const Change& change, const LeastTerminal& terminal,
                              std::optional<testing::Rgb>& colour) {
  if (!terminal.cursorColour || !change.after.cursorShown) return 0;
  const std::size_t at =
      static_cast<std::size_t>((change.after.cursorRow - 1) * kColumns + change.after.cursorColumn - 1);
  const testing::Rgb under = change.after.cells[at].foreground;
  if (colour == under) return 0;
  colour = under;
  return 14;
}

}  // namespace

std::string LeastCursorShape(CursorShapeSpelling spelling, CursorLook shape) {
  // One digit either way: DECSCUSR's steady block, underline and bar; the
  // console's full block and underline (the bar it lacks: its lower third).
  const auto digit = [](CursorLook look, char block, char underline, char bar) {
    switch (look) {
      case CursorLook::Block: return block;
      case CursorLook::Underline: return underline;
      case CursorLook::BarLeft: return bar;
    }
    return block;
  };
  if (spelling == CursorShapeSpelling::LinuxConsole) return std::string("\x1b[?") + digit(shape, '6', '2', '3') + "c";
  return std::string("\x1b[") + digit(shape, '2', '4', '6') + " q";
}

std::vector<std::size_t> LeastOfRun(const std::vector<Change>& changes, const LeastTerminal& terminal) {
  std::optional<Cell> pen;
  std::optional<testing::Rgb> cursorColour;
  std::vector<std::size_t> least;
  for (const Change& change : changes) {
    least.push_back(change.sentAsIs + LeastBytes(change, terminal, pen) +
                    CursorColourBytes(change, terminal, cursorColour));
  }
  // Every ending turns autowrap on again (CSI ? 7 h) and resets the pen
  // (CSI m), which no cell shows; where the cursor took a colour, it is
  // given back (OSC 112, 7 bytes).
  if (!least.empty()) least.back() += 5 + 3 + (cursorColour ? 7 : 0);
  return least;
}

}  // namespace ostrivane::bench
