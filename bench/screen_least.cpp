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

std::string ColourPart(const Cell& cell, bool background) {
  const std::optional<int> index = background ? cell.backgroundIndex : cell.foregroundIndex;
  const char* base = background ? "4" : "3";
  if (index) {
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
    pen = blank;
    return;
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

// The fewest bytes any move from one cell to another takes: to column 1 a
// carriage return; else along the row glyphs rewritten, backspaces, or a
// step of at least three bytes, or a carriage return and the glyphs before
// it rewritten; down a line feed a row, up or further a step of three,
// then across as along a row. From an unknown place only an absolute move,
// CUP, whose shortest is three.
std::size_t LeastMove(const std::optional<Place>& from, const Place& to) {
  if (!from) return 3;
  const auto across = [&](int start) -> std::size_t {
    if (start == to.column) return 0;
    if (to.column == 1) return 1;
    return static_cast<std::size_t>(std::min({std::abs(to.column - start), 3, 1 + (to.column - 1)}));
  };
  if (from->row == to.row) return across(from->column);
  const std::size_t down = to.row > from->row ? static_cast<std::size_t>(std::min(to.row - from->row, 3)) : 3;
  return std::min(down + across(from->column), std::size_t{to.row == 1 && to.column == 1 ? 3U : 4U});
}

// The first screen: one clear in its commonest blank, where that erases so.
std::size_t ClearFirstScreen(const Snapshot& after, std::optional<Cell>& pen, std::vector<std::optional<Cell>>& before) {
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
  return PenFor(pen, common) + 4;  // CSI 2 J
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
std::size_t LeastBytesErasing(const Change& change, const LeastTerminal& terminal, std::optional<Cell>& pen,
                              std::size_t erasedFrom) {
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
    bytes += ClearFirstScreen(change.after, pen, before);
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

// The shorter of: every row on its own, and the screen's blank tail as one
// erase where the terminal erases in the pen's colour.
std::size_t LeastBytes(const Change& change, const LeastTerminal& terminal, std::optional<Cell>& pen) {
  const std::vector<Cell>& cells = change.after.cells;
  std::optional<Cell> rowsPen = pen;
  const std::size_t byRows = LeastBytesErasing(change, terminal, rowsPen, cells.size());
  std::size_t from = cells.size();
  if (terminal.bce && IsBlank(cells.back())) {
    while (from > 0 && LookAlike(cells[from - 1], cells.back())) --from;
  }
  if (from < cells.size()) {
    std::optional<Cell> erasingPen = pen;
    const std::size_t erasing = LeastBytesErasing(change, terminal, erasingPen, from);
    if (erasing < byRows) {
      pen = erasingPen;
      return erasing;
    }
  }
  pen = rowsPen;
  return byRows;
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
