#include "terminal/renderer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "terminal/pc_palette.h"

namespace ostrivane {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kAutowrapOff = "\x1b[?7l";
constexpr std::string_view kAutowrapOn = "\x1b[?7h";
constexpr std::string_view kResetPen = "\x1b[0m";
// Default pen, no scrolling region (so a line feed never scrolls a part of
// the terminal), home, erase everything.
constexpr std::string_view kClearTerminal = "\x1b[0m\x1b[r\x1b[H\x1b[2J";

// Overwrite mode underlines, insert mode blocks; the terminal's default is
// the shape it had before the run.
std::string_view CursorShapeSequence(const CursorShapeBytes& shapes, CursorShape shape) {
  switch (shape) {
    case CursorShape::Underline: return shapes.underline;
    case CursorShape::HalfBlock: return shapes.halfBlock;
    case CursorShape::TerminalDefault: return shapes.restore;
  }
  return shapes.restore;
}

// The xterm 256-colour palette above the 16 system colours: a 6x6x6 cube,
// then 24 greys.
constexpr Rgb Xterm256Colour(int index) {
  constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {kCubeLevels[cube / 36], kCubeLevels[(cube / 6) % 6], kCubeLevels[cube % 6]};
}

constexpr int Nearest256(Rgb colour) {
  int best = 16;
  for (int index = 17; index < 256; ++index) {
    if (SquaredDistance(Xterm256Colour(index), colour) <
        SquaredDistance(Xterm256Colour(best), colour)) {
      best = index;
    }
  }
  return best;
}

constexpr std::array<int, 16> BuildNearest256() {
  std::array<int, 16> table{};
  for (std::size_t colour = 0; colour < table.size(); ++colour) {
    table[colour] = Nearest256(kVgaPalette[colour]);
  }
  return table;
}

constexpr std::array<int, 16> kNearest256 = BuildNearest256();

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

void AppendRgb(std::string& out, Rgb colour) {
  for (const int part : {colour.red, colour.green, colour.blue}) {
    out += ';';
    AppendNumber(out, part);
  }
}

// The SGR parameters that give a PC colour (0-15) as foreground or
// background. Only the foreground reaches 8-15.
std::string ColourParameters(ColourDepth depth, int colour, bool background) {
  std::string out;
  switch (depth) {
    case ColourDepth::TrueColour:
      out = background ? "48;2" : "38;2";
      AppendRgb(out, kVgaPalette[colour]);
      break;
    case ColourDepth::Colours256:
      out = background ? "48;5;" : "38;5;";
      AppendNumber(out, kNearest256[colour]);
      break;
    case ColourDepth::Colours16:
      AppendNumber(out, (background ? 40 : colour >= 8 ? 90 : 30) + kAnsiOfPcColour[colour % 8]);
      break;
    case ColourDepth::Colours8:
      AppendNumber(out, (background ? 40 : 30) + kAnsiOfPcColour[colour % 8]);
      break;
    case ColourDepth::NoColour: break;
  }
  return out;
}

// An attribute byte as the terminal's pen holds it.
struct PenLook {
  std::string foreground;
  std::string background;
  bool blink = false;
  bool bold = false;
};

PenLook LookOf(std::uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  return {ColourParameters(depth, foreground, false), ColourParameters(depth, background, true),
          (attribute & 0x80) != 0, depth == ColourDepth::Colours8 && foreground >= 8};
}

class ParameterList {
 public:
  // An empty parameter is left out: without colours there are none.
  void Add(std::string_view parameter) {
    if (parameter.empty()) return;
    if (!text_.empty()) text_ += ';';
    text_ += parameter;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Everything the look needs, over a pen with no attribute set.
std::string ParametersFromDefault(const PenLook& to) {
  ParameterList list;
  list.Add(to.foreground);
  list.Add(to.background);
  if (to.blink) list.Add("5");
  if (to.bold) list.Add("1");
  return list.text();
}

std::string ParametersFromReset(const PenLook& to) {
  ParameterList list;
  list.Add("0");
  list.Add(ParametersFromDefault(to));
  return list.text();
}

std::string ParametersForChange(const PenLook& from, const PenLook& to) {
  ParameterList list;
  if (from.bold && !to.bold) list.Add("22");
  if (from.blink && !to.blink) list.Add("25");
  // Some terminals brighten the colour itself at SGR 1 and keep it bright
  // after SGR 22, so a foreground that loses its bold is set again.
  if (from.foreground != to.foreground || (from.bold && !to.bold)) list.Add(to.foreground);
  if (from.background != to.background) list.Add(to.background);
  if (!from.blink && to.blink) list.Add("5");
  if (!from.bold && to.bold) list.Add("1");
  return list.text();
}

// CSI n <final>, leaving out a count of 1.
std::string CursorStep(int count, char final) {
  std::string out = "\x1b[";
  if (count != 1) AppendNumber(out, count);
  out += final;
  return out;
}

// CUP, leaving out parameters that are 1.
std::string CursorPosition(int row, int column) {
  std::string out = "\x1b[";
  if (row != 1) AppendNumber(out, row);
  if (column != 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
  return out;
}

std::string VerticalStep(int fromRow, int toRow) {
  if (toRow == fromRow) return {};
  return toRow < fromRow ? CursorStep(fromRow - toRow, 'A') : CursorStep(toRow - fromRow, 'B');
}

std::string HorizontalStep(int fromColumn, int toColumn) {
  if (toColumn == fromColumn) return {};
  if (toColumn > fromColumn) return CursorStep(toColumn - fromColumn, 'C');
  const int back = fromColumn - toColumn;
  std::string backspaces(static_cast<std::size_t>(back), '\b');
  std::string step = CursorStep(back, 'D');
  return backspaces.size() <= step.size() ? backspaces : step;
}

// Rewriting unchanged cells instead of a move pays only over a few columns.
constexpr int kLongestRewrittenGap = 4;

}  // namespace

TerminalRenderer::TerminalRenderer(TerminalProfile profile) : profile_(std::move(profile)) {}

void TerminalRenderer::SetCursorRestore(std::string bytes) { profile_.cursorShapes.restore = std::move(bytes); }

std::string TerminalRenderer::RescueBytes() const {
  std::string out = profile_.glyphs.lineDrawing().exit;
  out += kAutowrapOn;
  out += kResetPen;
  out += profile_.cursorShapes.restore;
  out += kShowCursor;
  return out;
}

void TerminalRenderer::Invalidate() { valid_ = false; }

void TerminalRenderer::SetTerminalSize(int rows, int columns) {
  terminalRows_ = std::max(rows, 0);
  terminalColumns_ = std::max(columns, 0);
  Invalidate();
}

std::string TerminalRenderer::Render(const TextScreen& screen) {
  std::string out;
  const bool sameGeometry =
      frameColumns_ == screen.screenColumns() && frameRows_ == screen.screenRows();
  const bool windowMoved = FollowScreenCursor(screen);
  const bool everyCell = !valid_ || !sameGeometry || windowMoved;
  if (everyCell) {
    StartFullDraw(out, screen);
  } else {
    if (!autowrapOff_) out += kAutowrapOff;
    if (!screen.cursorVisible() && cursorShown_ != false) out += kHideCursor;
  }
  autowrapOff_ = true;
  if (!screen.cursorVisible()) cursorShown_ = false;

  DrawChangedCells(out, screen, everyCell);
  UpdateCursor(out, screen);

  const auto cells = screen.cellMemory();
  cells_.assign(cells.begin(), cells.end());
  valid_ = true;
  return out;
}

std::string TerminalRenderer::Ending(const TextScreen& screen) {
  std::string out = Render(screen);
  if (inLineDrawing_) out += profile_.glyphs.lineDrawing().exit;
  inLineDrawing_ = false;
  out += kAutowrapOn;
  autowrapOff_ = false;
  out += kResetPen;
  penKind_ = PenKind::Default;
  MoveCursor(out, screen, CursorTarget(screen));
  out += profile_.cursorShapes.restore;
  cursorShape_ = CursorShape::TerminalDefault;
  out += kShowCursor;
  cursorShown_ = true;
  return out;
}

void TerminalRenderer::StartFullDraw(std::string& out, const TextScreen& screen) {
  out += kHideCursor;
  out += kAutowrapOff;
  out += kClearTerminal;
  // Whatever ran meanwhile may have left the line-drawing set on.
  const LineDrawingSet& lineDrawing = profile_.glyphs.lineDrawing();
  out += lineDrawing.enable;
  out += lineDrawing.exit;
  inLineDrawing_ = false;
  cursorShown_ = false;
  cursorShape_.reset();  // whatever ran meanwhile may have changed it
  penKind_ = PenKind::Default;
  terminalCursorRow_ = 1;
  terminalCursorColumn_ = 1;
  frameColumns_ = screen.screenColumns();
  frameRows_ = screen.screenRows();
}

bool TerminalRenderer::ShowedAllText(const TextScreen& screen) const {
  for (int row = 1; row <= screen.screenRows(); ++row) {
    for (int column = 1; column <= screen.screenColumns(); ++column) {
      const std::uint8_t glyph = screen.charAt(row, column);
      const bool inWindow = row >= rowSpan_.first && row < rowSpan_.first + rowSpan_.shown &&
                            column >= columnSpan_.first && column < columnSpan_.first + columnSpan_.shown;
      if (!inWindow && glyph != ' ' && glyph != 0x00) return false;
    }
  }
  return true;
}

bool TerminalRenderer::FollowScreenCursor(const TextScreen& screen) {
  const ViewportSpan rows = FollowCursor(rowSpan_, screen.cursorRow(), screen.screenRows(), terminalRows_);
  const ViewportSpan columns =
      FollowCursor(columnSpan_, screen.cursorColumn(), screen.screenColumns(), terminalColumns_);
  const bool moved = rows.first != rowSpan_.first || columns.first != columnSpan_.first;
  rowSpan_ = rows;
  columnSpan_ = columns;
  return moved;
}

void TerminalRenderer::DrawChangedCells(std::string& out, const TextScreen& screen,
                                        bool everyCell) {
  const auto cells = screen.cellMemory();
  for (int row = 1; row <= rowSpan_.shown; ++row) {
    for (int column = 1; column <= columnSpan_.shown; ++column) {
      const std::size_t offset =
          (static_cast<std::size_t>(ScreenRow(row) - 1) * screen.screenColumns() + (ScreenColumn(column) - 1)) * 2;
      const bool unchanged =
          !everyCell && cells_[offset] == cells[offset] && cells_[offset + 1] == cells[offset + 1];
      if (!unchanged) DrawCell(out, screen, {row, column});
    }
  }
}

void TerminalRenderer::DrawCell(std::string& out, const TextScreen& screen, Position at) {
  MoveCursor(out, screen, at);
  SetPen(out, screen.attributeAt(ScreenRow(at.row), ScreenColumn(at.column)));
  AppendGlyph(out, screen.charAt(ScreenRow(at.row), ScreenColumn(at.column)));
  // Autowrap is off: at the terminal's last column the cursor stays put.
  if (terminalColumns_ > 0) {
    terminalCursorColumn_ = std::min(at.column + 1, terminalColumns_);
  } else if (at.column < columnSpan_.shown) {
    terminalCursorColumn_ = at.column + 1;
  } else {
    terminalCursorColumn_.reset();  // past the screen: depends on the terminal's width
  }
}

void TerminalRenderer::AppendGlyph(std::string& out, std::uint8_t byte) {
  const GlyphBytes& glyph = profile_.glyphs[byte];
  if (glyph.lineDrawing != inLineDrawing_) {
    const LineDrawingSet& lineDrawing = profile_.glyphs.lineDrawing();
    out += glyph.lineDrawing ? lineDrawing.enter : lineDrawing.exit;
    inLineDrawing_ = glyph.lineDrawing;
  }
  out.append(glyph.bytes.data(), glyph.length);
}

void TerminalRenderer::SetPen(std::string& out, std::uint8_t attribute) {
  if (penKind_ == PenKind::Attribute && pen_ == attribute) return;
  const PenLook to = LookOf(attribute, profile_.colours);
  std::string parameters;
  switch (penKind_) {
    case PenKind::Unknown:
      parameters = ParametersFromReset(to);
      break;
    case PenKind::Default:
      parameters = ParametersFromDefault(to);
      break;
    case PenKind::Attribute: {
      parameters = ParametersForChange(LookOf(pen_, profile_.colours), to);
      std::string reset = ParametersFromReset(to);
      if (reset.size() < parameters.size()) parameters = std::move(reset);
      break;
    }
  }
  // Without colours two attributes may look the same: then nothing is sent,
  // as an empty SGR would reset the pen.
  if (!parameters.empty()) {
    out += "\x1b[";
    out += parameters;
    out += 'm';
  }
  penKind_ = PenKind::Attribute;
  pen_ = attribute;
}

void TerminalRenderer::MoveCursor(std::string& out, const TextScreen& screen, Position to) {
  if (terminalCursorRow_ == to.row && terminalCursorColumn_ == to.column) return;
  std::string best = CursorPosition(to.row, to.column);
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (terminalCursorRow_) {
    const int fromRow = *terminalCursorRow_;
    const std::string vertical = VerticalStep(fromRow, to.row);
    const std::string fromFirstColumn = to.column == 1 ? "" : CursorStep(to.column - 1, 'C');
    if (terminalCursorColumn_) consider(vertical + HorizontalStep(*terminalCursorColumn_, to.column));
    consider(vertical + '\r' + fromFirstColumn);
    // Line feeds stay clear of scrolling only on a terminal known to be tall enough.
    if (to.row > fromRow && terminalRows_ >= to.row) {
      consider('\r' + std::string(static_cast<std::size_t>(to.row - fromRow), '\n') +
               fromFirstColumn);
    }
    if (fromRow == to.row) {
      if (auto rewrite = RewriteGap(screen, to)) consider(std::move(*rewrite));
    }
  }
  out += best;
  terminalCursorRow_ = to.row;
  terminalCursorColumn_ = to.column;
}

// The glyphs between the terminal's cursor and the target on the same row,
// written again over themselves: right only when they already show and
// carry the pen's attribute.
std::optional<std::string> TerminalRenderer::RewriteGap(const TextScreen& screen,
                                                         Position to) const {
  if (penKind_ != PenKind::Attribute || !terminalCursorColumn_) return std::nullopt;
  const int from = *terminalCursorColumn_;
  if (to.column <= from || to.column - from > kLongestRewrittenGap) return std::nullopt;
  std::string glyphs;
  for (int column = from; column < to.column; ++column) {
    if (screen.attributeAt(ScreenRow(to.row), ScreenColumn(column)) != pen_) return std::nullopt;
    const GlyphBytes& glyph = profile_.glyphs[screen.charAt(ScreenRow(to.row), ScreenColumn(column))];
    if (glyph.lineDrawing != inLineDrawing_) return std::nullopt;
    glyphs += glyph.text();
  }
  return glyphs;
}

TerminalRenderer::Position TerminalRenderer::CursorTarget(const TextScreen& screen) const {
  // A pending wrap (column screenColumns + 1) shows on the row's last column.
  const int row = std::clamp(screen.cursorRow() - rowSpan_.first + 1, 1, rowSpan_.shown);
  const int column = std::clamp(screen.cursorColumn() - columnSpan_.first + 1, 1, columnSpan_.shown);
  return {row, column};
}

void TerminalRenderer::UpdateCursor(std::string& out, const TextScreen& screen) {
  // The cursor follows the screen's even while hidden, so that text written
  // straight to the terminal lands where the screen's text stopped.
  MoveCursor(out, screen, CursorTarget(screen));
  if (!screen.cursorVisible()) return;
  const CursorShape shape = screen.visibleCursorShape();
  if (cursorShape_ != shape) {
    out += CursorShapeSequence(profile_.cursorShapes, shape);
    cursorShape_ = shape;
  }
  if (cursorShown_ != true) {
    out += kShowCursor;
    cursorShown_ = true;
  }
}

}  // namespace ostrivane
