#include "terminal/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>
#include <utility>

#include "terminal/counted_sequence.h"
#include "terminal/cursor_colour.h"
#include "terminal/mode_bytes.h"
#include "terminal/moves.h"

namespace ostrivane {
namespace {

// No scrolling region, so that a line feed never scrolls a part of the terminal.
constexpr std::string_view kResetScrollRegion = "\x1b[r";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kEraseLineEnd = "\x1b[K";
// Rewriting cells that already show instead of a move pays only over a few columns.
constexpr int kLongestRewrittenGap = 8;

using Cells = std::vector<std::optional<FrameCell>>;

// The cells that do not show yet: all of them lie from `first` up to
// before `end` (none when the two meet).
struct Changes {
  std::size_t first = 0;
  std::size_t end = 0;
  bool oneRun = true;  // at most one run on one row, as a key changes them
  bool any() const { return first < end; }
};

constexpr std::uint8_t Background(std::uint8_t attribute) { return attribute & 0x70; }

// The cursor and the pen, which every candidate way of drawing changes.
struct Modes {
  Pen pen;
  std::optional<int> row;
  std::optional<int> column;
  bool lineDrawing = false;
};

std::string_view CursorShapeSequence(const CursorShapeBytes& shapes, CursorShape shape) {
  switch (shape) {
    case CursorShape::Underline: return shapes.underline;
    case CursorShape::HalfBlock: return shapes.halfBlock;
    case CursorShape::TerminalDefault: return shapes.restore;
  }
  return shapes.restore;
}

class Painter {
 public:
  Painter(const Frame& now, const TerminalProfile& profile, KnownSize size)
      : now_(now),
        profile_(profile),
        size_(size),
        moves_{profile.drawing.columnAddress, profile.drawing.rowAddress, size.rows} {}

  bool IsBlank(std::uint8_t glyph) const { return profile_.glyphs[glyph].text() == " "; }

  // A blank shows its background alone: its foreground and blink do not show.
  bool SameLook(FrameCell a, FrameCell b) const {
    // Both bytes in one compare: every cell of every frame comes here.
    if (std::bit_cast<std::uint16_t>(a) == std::bit_cast<std::uint16_t>(b)) return true;
    return Background(a.attribute) == Background(b.attribute) && IsBlank(a.glyph) && IsBlank(b.glyph);
  }
  bool Shows(const std::optional<FrameCell>& shown, FrameCell wanted) const {
    return shown && SameLook(*shown, wanted);
  }

  // Whether an erase leaves blanks that look like blank cells in the pen's
  // background: with bce, or where no colour shows at all.
  bool Erases() const {
    return profile_.drawing.backColourErase || profile_.colours == ColourDepth::NoColour;
  }
  // Erases reach the terminal's right edge and bottom: past the frame they
  // would colour what the frame does not cover.
  bool ErasesStayInsideColumns() const { return size_.columns == 0 || size_.columns <= now_.columns; }
  bool ErasesStayInside() const {
    return ErasesStayInsideColumns() && (size_.rows == 0 || size_.rows <= now_.rows);
  }

  FrameCell Wanted(int row, int column) const { return now_.at(row, column); }
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(now_.columns) +
           static_cast<std::size_t>(column - 1);
  }

  void MoveTo(Modes& modes, std::string& out, int row, int column) const {
    out += CursorMove(modes.row, modes.column, row, column, moves_);
    modes.row = row;
    modes.column = column;
  }

  void SetPen(Modes& modes, std::string& out, std::uint8_t attribute) const {
    out += PenChange(modes.pen, attribute, profile_.colours);
    modes.pen = {PenKind::Attribute, attribute};
  }

  // The pen a cell is drawn or erased in: a blank needs only its
  // background, so a pen that has it stays. One that must change takes
  // the blank's own attribute, which the cells after it most likely share.
  void SetPenFor(Modes& modes, std::string& out, FrameCell cell) const {
    const bool penDrawsIt = IsBlank(cell.glyph) && modes.pen.kind == PenKind::Attribute &&
                            Background(modes.pen.attribute) == Background(cell.attribute);
    if (!penDrawsIt) SetPen(modes, out, cell.attribute);
  }

  // Autowrap is off: at the terminal's last column the cursor stays put.
  void AdvancePast(Modes& modes, int column) const {
    if (size_.columns > 0) {
      modes.column = std::min(column + 1, size_.columns);
    } else if (column < now_.columns) {
      modes.column = column + 1;
    } else {
      modes.column.reset();  // past the frame: depends on the terminal's width
    }
  }

  void SetLineDrawing(Modes& modes, std::string& out, bool on) const {
    if (modes.lineDrawing == on) return;
    const LineDrawingSet& set = profile_.glyphs.lineDrawing();
    out += on ? set.enter : set.exit;
    modes.lineDrawing = on;
  }

  // The cell's glyph at the cursor, which stands at (row, column).
  void WriteCell(Modes& modes, std::string& out, int column, FrameCell cell) const {
    SetPenFor(modes, out, cell);
    const GlyphBytes& glyph = profile_.glyphs[cell.glyph];
    SetLineDrawing(modes, out, glyph.lineDrawing);
    out += glyph.text();
    AdvancePast(modes, column);
  }

  // `count` cells like `cell` from the cursor's column on: the glyph, then
  // the cheapest of writing it again, a repeat and, for blanks, an erase.
  void WriteRun(Modes& modes, std::string& out, int column, int count, FrameCell cell) const {
    WriteCell(modes, out, column, cell);
    const int rest = count - 1;
    if (rest == 0) return;
    std::string best;
    const std::string_view glyph = profile_.glyphs[cell.glyph].text();
    for (int copy = 0; copy < rest; ++copy) best += glyph;
    const auto consider = [&best](std::string candidate) {
      if (candidate.size() < best.size()) best = std::move(candidate);
    };
    const int last = column + rest;
    if (profile_.drawing.repeat) consider(CountedSequence(rest, 'b'));
    const bool cursorFollows = modes.column == column + 1;
    if (profile_.drawing.eraseCharacters && cursorFollows && IsBlank(cell.glyph) && Erases()) {
      consider(CountedSequence(rest, 'X') + CountedSequence(rest, 'C'));
    }
    out += best;
    AdvancePast(modes, last);
  }

  // The cells of columns from..to on the row that do not show yet.
  void PaintCells(Modes& modes, std::string& out, Cells& shown, int row, int from, int to) const {
    int column = from;
    while (column <= to) {
      if (Shows(shown[Index(row, column)], Wanted(row, column))) {
        ++column;
        continue;
      }
      ReachCell(modes, out, row, column);
      int end = column;
      while (end < to && SameLook(Wanted(row, end + 1), Wanted(row, column))) ++end;
      while (end > column && Shows(shown[Index(row, end)], Wanted(row, end))) --end;
      WriteRun(modes, out, column, end - column + 1, Wanted(row, column));
      for (int cell = column; cell <= end; ++cell) shown[Index(row, cell)] = Wanted(row, cell);
      column = end + 1;
    }
  }

  // The cells of the row from `from` up to the column written again, from the cursor's place.
  std::optional<std::pair<std::string, Modes>> Rewrite(Modes modes, std::string bytes, int row, int from,
                                                       int column) const {
    if (column - from > kLongestRewrittenGap) return std::nullopt;
    for (int cell = from; cell < column; ++cell) WriteCell(modes, bytes, cell, Wanted(row, cell));
    if (modes.column != column) return std::nullopt;
    return std::pair{std::move(bytes), modes};
  }

  // A move there, or the cells just before it written again where that is
  // shorter: from the cursor along its row, or from the row's first column.
  void ReachCell(Modes& modes, std::string& out, int row, int column) const {
    std::pair<std::string, Modes> best{CursorMove(modes.row, modes.column, row, column, moves_), modes};
    best.second.row = row;
    best.second.column = column;
    const auto consider = [&best](std::optional<std::pair<std::string, Modes>> candidate) {
      if (candidate && candidate->first.size() < best.first.size()) best = std::move(*candidate);
    };
    if (modes.row == row && modes.column && *modes.column < column) {
      consider(Rewrite(modes, {}, row, *modes.column, column));
    }
    if (column > 1 && modes.row && !(modes.row == row && modes.column && *modes.column <= column)) {
      Modes atStart = modes;
      std::string move;
      MoveTo(atStart, move, row, 1);
      consider(Rewrite(atStart, std::move(move), row, 1, column));
    }
    out += best.first;
    modes = best.second;
  }

  bool RowShows(const Cells& shown, int row) const {
    for (int column = 1; column <= now_.columns; ++column) {
      if (!Shows(shown[Index(row, column)], Wanted(row, column))) return false;
    }
    return true;
  }

  // The row: its cells one by one, or those up to its trailing blanks and
  // then one erase to the line's end, whichever is shorter.
  void PaintRow(Modes& modes, std::string& out, Cells& shown, int row) const {
    // A row in the changes' span may show already: no way is cheaper than nothing.
    if (RowShows(shown, row)) return;
    // Each way is tried on the row's own cells, which are put back between tries.
    const auto rowBegin = shown.begin() + static_cast<std::ptrdiff_t>(Index(row, 1));
    const auto rowEnd = rowBegin + now_.columns;
    const Cells before(rowBegin, rowEnd);
    const auto restore = [&] { std::copy(before.begin(), before.end(), rowBegin); };

    struct Way {
      std::string bytes;
      Modes modes;
      Cells row;
    };
    Way best{{}, modes, {}};
    PaintCells(best.modes, best.bytes, shown, row, 1, now_.columns);
    best.row.assign(rowBegin, rowEnd);

    const FrameCell last = Wanted(row, now_.columns);
    if (IsBlank(last.glyph) && Erases() && ErasesStayInsideColumns()) {
      int blanksFrom = now_.columns;
      while (blanksFrom > 1 && SameLook(Wanted(row, blanksFrom - 1), last)) --blanksFrom;
      int firstChange = blanksFrom;
      while (firstChange <= now_.columns && Shows(before[static_cast<std::size_t>(firstChange - 1)], last)) ++firstChange;
      if (firstChange <= now_.columns) {
        // From the first change, or from the cursor where it already stands
        // among the blanks; an erase leaves the cursor where it was, so a
        // tie goes to it.
        std::vector<int> starts = {firstChange};
        if (modes.row == row && modes.column && *modes.column >= blanksFrom && *modes.column < firstChange) {
          starts.push_back(*modes.column);
        }
        for (const int start : starts) {
          restore();
          Way erasing{{}, modes, {}};
          PaintCells(erasing.modes, erasing.bytes, shown, row, 1, start - 1);
          MoveTo(erasing.modes, erasing.bytes, row, start);
          SetPenFor(erasing.modes, erasing.bytes, last);
          erasing.bytes += kEraseLineEnd;
          std::fill(rowBegin + (start - 1), rowEnd, last);
          erasing.row.assign(rowBegin, rowEnd);
          if (erasing.bytes.size() <= best.bytes.size()) best = std::move(erasing);
        }
      }
    }
    std::copy(best.row.begin(), best.row.end(), rowBegin);
    out += best.bytes;
    modes = best.modes;
  }

  // The first cell among the frame's trailing blanks that does not show
  // yet, where one erase to the screen's end could draw them all. Only the
  // changes' span is looked at: every cell outside it shows.
  std::optional<std::size_t> FirstChangeInTrailingBlanks(const Cells& shown, const Changes& changes) const {
    const FrameCell last = Wanted(now_.rows, now_.columns);
    if (!IsBlank(last.glyph) || !Erases() || !ErasesStayInside()) return std::nullopt;
    // The trailing blanks, from `from` (a cell index) to the frame's end.
    std::size_t from = shown.size();
    while (from > changes.first && SameLook(now_.cells[from - 1], last)) --from;
    std::size_t firstChange = from;
    while (firstChange < changes.end && Shows(shown[firstChange], last)) ++firstChange;
    if (firstChange >= changes.end) return std::nullopt;
    return firstChange;
  }

  // Every changed row, or those up to the frame's trailing blanks and then
  // one erase to the screen's end, whichever is shorter. Rows outside the
  // changes show already.
  void PaintFrame(Modes& modes, std::string& out, Cells& shown, const Changes& changes) const {
    if (!changes.any()) return;
    const int firstRow = RowOf(changes.first);
    const int lastRow = RowOf(changes.end - 1);
    const std::optional<std::size_t> eraseFrom = FirstChangeInTrailingBlanks(shown, changes);
    if (!eraseFrom) {
      for (int row = firstRow; row <= lastRow; ++row) PaintRow(modes, out, shown, row);
      return;
    }
    Modes byRows = modes;
    Cells rowsShown = shown;
    std::string rows;
    for (int row = firstRow; row <= lastRow; ++row) PaintRow(byRows, rows, rowsShown, row);

    const FrameCell last = Wanted(now_.rows, now_.columns);
    Modes erasing = modes;
    std::string erase;
    const int changeRow = RowOf(*eraseFrom);
    const int changeColumn = static_cast<int>(*eraseFrom % static_cast<std::size_t>(now_.columns)) + 1;
    for (int row = firstRow; row < changeRow; ++row) PaintRow(erasing, erase, shown, row);
    PaintCells(erasing, erase, shown, changeRow, 1, changeColumn - 1);
    MoveTo(erasing, erase, changeRow, changeColumn);
    SetPenFor(erasing, erase, last);
    erase += kEraseScreenEnd;
    if (erase.size() <= rows.size()) {
      std::fill(shown.begin() + static_cast<std::ptrdiff_t>(*eraseFrom), shown.end(), last);
      out += erase;
      modes = erasing;
      return;
    }
    out += rows;
    modes = byRows;
    shown = std::move(rowsShown);
  }

  // The attributes to clear the terminal in: for each of the backgrounds
  // most blanks of the frame have, the commonest first (a clear in it
  // leaves the fewest cells to draw, whatever their foregrounds), its
  // commonest blank and its commonest cell of all (the pen the clear leaves
  // may then draw most text without a change).
  std::vector<std::uint8_t> ClearAttributes(std::size_t backgrounds) const {
    std::array<int, 256> blanks{};
    std::array<int, 256> cells{};
    std::array<int, 8> blanksOfBackground{};
    for (const FrameCell& cell : now_.cells) {
      ++cells[cell.attribute];
      if (!IsBlank(cell.glyph)) continue;
      ++blanks[cell.attribute];
      ++blanksOfBackground[Background(cell.attribute) >> 4];
    }
    std::vector<int> order;
    for (int background = 0; background < 8; ++background) {
      if (blanksOfBackground[background] > 0) order.push_back(background);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return blanksOfBackground[a] > blanksOfBackground[b]; });
    if (order.size() > backgrounds) order.resize(backgrounds);
    std::vector<std::uint8_t> attributes;
    const auto commonest = [](const std::array<int, 256>& counts, int background) {
      int best = background << 4;
      for (int attribute = 0; attribute < 256; ++attribute) {
        if (Background(static_cast<std::uint8_t>(attribute)) == background << 4 && counts[attribute] > counts[best]) {
          best = attribute;
        }
      }
      return static_cast<std::uint8_t>(best);
    };
    for (const int background : order) {
      for (const std::uint8_t attribute : {commonest(blanks, background), commonest(cells, background)}) {
        if (std::find(attributes.begin(), attributes.end(), attribute) == attributes.end()) attributes.push_back(attribute);
      }
    }
    return attributes;
  }

  // The terminal cleared, in the given blank where the erase takes the
  // pen's colour, and in its own colours elsewhere.
  void StartFullDraw(TerminalState& state, Modes& modes, std::string& out, std::optional<std::uint8_t> clearIn) const {
    out += kHideCursor;
    out += kAutowrapOff;
    out += kResetScrollRegion;
    std::optional<FrameCell> cleared;
    if (clearIn && ErasesStayInside() && Erases()) {
      // The pen is reset within the one that sets the clear's colours.
      modes.pen = {PenKind::Unknown, 0};
      SetPen(modes, out, *clearIn);
      cleared = FrameCell{' ', *clearIn};
    } else {
      out += kResetPen;
      modes.pen = {PenKind::Default, 0};
    }
    out += kClearScreen;
    // Whatever ran meanwhile may have left the line-drawing set on.
    const LineDrawingSet& lineDrawing = profile_.glyphs.lineDrawing();
    out += lineDrawing.enable;
    out += lineDrawing.exit;
    modes.lineDrawing = false;
    modes.row = 1;
    modes.column = 1;
    state.rows = now_.rows;
    state.columns = now_.columns;
    state.cells.assign(now_.cells.size(), cleared);
    state.cursorShown = false;
    state.cursorShape.reset();  // whatever ran meanwhile may have changed it
    state.cursorColour.reset();
  }

  int RowOf(std::size_t cell) const { return static_cast<int>(cell / static_cast<std::size_t>(now_.columns)) + 1; }

  // Where the cells that do not show yet lie, in one pass over them all.
  Changes ChangesFrom(const Cells& shown) const {
    Changes changes;
    bool seen = false;
    for (std::size_t cell = 0; cell < shown.size(); ++cell) {
      if (Shows(shown[cell], now_.cells[cell])) continue;
      if (!seen) {
        changes.first = cell;
        seen = true;
      } else if (changes.end != cell || cell % static_cast<std::size_t>(now_.columns) == 0) {
        changes.oneRun = false;
      }
      changes.end = cell + 1;
    }
    return changes;
  }

  int CursorTargetRow() const { return std::clamp(now_.cursorRow, 1, now_.rows); }
  int CursorTargetColumn() const { return std::clamp(now_.cursorColumn, 1, now_.columns); }

  // The cursor follows the frame's even while hidden, so that text written
  // straight to the terminal lands where the screen's text stopped.
  void UpdateCursor(TerminalState& state, Modes& modes, std::string& out) const {
    ReachCell(modes, out, CursorTargetRow(), CursorTargetColumn());
    if (!now_.cursorShown) return;
    if (state.cursorShape != now_.cursorShape) {
      out += CursorShapeSequence(profile_.cursorShapes, now_.cursorShape);
      state.cursorShape = now_.cursorShape;
    }
    UpdateCursorColour(state, out);
    if (state.cursorShown != true) {
      out += kShowCursor;
      state.cursorShown = true;
    }
  }

  // The PC's cursor takes the foreground of the cell it stands on.
  void UpdateCursorColour(TerminalState& state, std::string& out) const {
    if (!profile_.cursorColour) return;
    const std::uint8_t colour = now_.at(CursorTargetRow(), CursorTargetColumn()).attribute & 0x0F;
    if (state.cursorColour == colour) return;
    out += CursorColourSequence(colour);
    state.cursorColour = colour;
  }

 private:
  const Frame& now_;
  const TerminalProfile& profile_;
  KnownSize size_;
  CursorMoves moves_;
};

Modes ModesOf(const TerminalState& state) { return {state.pen, state.cursorRow, state.cursorColumn, state.lineDrawing}; }

void KeepModes(TerminalState& state, const Modes& modes) {
  state.pen = modes.pen;
  state.cursorRow = modes.row;
  state.cursorColumn = modes.column;
  state.lineDrawing = modes.lineDrawing;
}

}  // namespace

Rendered Render(TerminalState last, const Frame& now, const TerminalProfile& profile, KnownSize size) {
  const Painter painter(now, profile, size);
  if (!last.known() || last.rows != now.rows || last.columns != now.columns) {
    // Cleared in a few blanks and in the terminal's own colours: the shortest.
    constexpr std::size_t kBackgroundsTried = 3;
    std::vector<std::optional<std::uint8_t>> clears = {std::nullopt};
    for (const std::uint8_t attribute : painter.ClearAttributes(kBackgroundsTried)) clears.emplace_back(attribute);
    std::optional<Rendered> best;
    for (const std::optional<std::uint8_t>& clear : clears) {
      Rendered drawn{{}, last};
      Modes modes = ModesOf(drawn.state);
      painter.StartFullDraw(drawn.state, modes, drawn.bytes, clear);
      drawn.state.autowrapOff = true;
      if (!now.cursorShown) drawn.state.cursorShown = false;
      painter.PaintFrame(modes, drawn.bytes, drawn.state.cells, painter.ChangesFrom(drawn.state.cells));
      painter.UpdateCursor(drawn.state, modes, drawn.bytes);
      KeepModes(drawn.state, modes);
      if (!best || drawn.bytes.size() < best->bytes.size()) best = std::move(drawn);
    }
    return std::move(*best);
  }
  Rendered result{{}, std::move(last)};
  TerminalState& state = result.state;
  std::string& out = result.bytes;
  Modes modes = ModesOf(state);
  const Changes changes = painter.ChangesFrom(state.cells);
  result.oneRun = changes.oneRun;
  if (!state.autowrapOff) out += kAutowrapOff;
  if (!now.cursorShown && state.cursorShown != false) out += kHideCursor;
  state.autowrapOff = true;
  if (!now.cursorShown) state.cursorShown = false;
  painter.PaintFrame(modes, out, state.cells, changes);
  painter.UpdateCursor(state, modes, out);
  KeepModes(state, modes);
  return result;
}

}  // namespace ostrivane
