#include "ansi_art.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "terminal/pc_palette.h"
#include "terminal/renderer.h"

namespace ostrivane::bsvtool {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr int kTabWidth = 8;
constexpr int kLargestParameter = 9999;
// The canvas has no bottom; this only keeps row arithmetic in range.
constexpr int kLastCanvasRow = 1 << 20;

struct ControlSequence {
  std::vector<std::optional<int>> parameters;  // nullopt where a parameter was left out
  std::uint8_t final = 0;
  bool ours = true;  // false for private, sub-parameter and intermediate forms: none is ours

  int Parameter(std::size_t index, int fallback) const {
    if (index >= parameters.size() || !parameters[index]) return fallback;
    return *parameters[index];
  }
  // A cursor movement count: left out or 0 means 1.
  int Count(std::size_t index = 0) const { return std::max(1, Parameter(index, 1)); }
};

struct Pen {
  int foreground = 7;  // PC colour 0-7, bold makes it bright; 0-15 from a 24-bit colour
  int background = 0;  // 8-15 only from a 24-bit colour under iCE colours
  bool trueColourForeground = false;  // the nearest to a 24-bit colour, which bold leaves alone
  bool bold = false;
  bool blink = false;  // with iCE colours: a bright background
  bool reverse = false;
};

// Bit 7 is the blink bit on a PC screen and the background's intensity bit
// under iCE colours; so reverse video swaps whole 4-bit colours only there.
std::uint8_t AttributeOf(const Pen& pen, bool iceColours) {
  int foreground = pen.foreground | (pen.bold && !pen.trueColourForeground ? 8 : 0);
  if (iceColours) {
    int background = pen.background | (pen.blink ? 8 : 0);
    if (pen.reverse) std::swap(foreground, background);
    return static_cast<std::uint8_t>(background << 4 | foreground);
  }
  int background = pen.background;
  if (pen.reverse) {
    background = pen.foreground & 7;
    foreground = pen.background | (pen.bold ? 8 : 0);
  }
  return static_cast<std::uint8_t>((pen.blink ? 0x80 : 0) | background << 4 | foreground);
}

class Canvas {
 public:
  Canvas(int width, bool iceColours) : width_(width), iceColours_(iceColours) {}

  void Put(std::uint8_t glyph);
  void CarriageReturn() { column_ = 1; }
  void LineFeed() { MoveTo(row_ + 1, 1); }
  void Backspace() { MoveTo(row_, column_ - 1); }
  void Tab() { MoveTo(row_, NextTabStop(column_)); }
  void SaveCursor() { saved_ = {row_, column_}; }
  void RestoreCursor() { MoveTo(saved_.first, saved_.second); }
  void Perform(const ControlSequence& sequence);

  const ScreenCells& cells() const { return cells_; }
  int height() const { return height_; }

 private:
  void SelectGraphicRendition(const ControlSequence& sequence);
  void CursorPosition(const ControlSequence& s) { MoveTo(s.Count(0), s.Count(1)); }
  void CursorUp(const ControlSequence& s) { MoveTo(row_ - s.Count(), column_); }
  void CursorDown(const ControlSequence& s) { MoveTo(row_ + s.Count(), column_); }
  void CursorForward(const ControlSequence& s) { MoveTo(row_, column_ + s.Count()); }
  void CursorBack(const ControlSequence& s) { MoveTo(row_, column_ - s.Count()); }
  void CursorNextLine(const ControlSequence& s) { MoveTo(row_ + s.Count(), 1); }
  void CursorPrecedingLine(const ControlSequence& s) { MoveTo(row_ - s.Count(), 1); }
  void CursorCharacterAbsolute(const ControlSequence& s) { MoveTo(row_, s.Count()); }
  void LinePositionAbsolute(const ControlSequence& s) { MoveTo(s.Count(), column_); }
  void CursorForwardTabulation(const ControlSequence& s);
  void SaveCursorSequence(const ControlSequence&) { SaveCursor(); }
  void RestoreCursorSequence(const ControlSequence&) { RestoreCursor(); }
  void EraseInDisplay(const ControlSequence& sequence);
  void EraseInLine(const ControlSequence& sequence);
  void InsertLine(const ControlSequence& sequence);
  void DeleteLine(const ControlSequence& sequence);
  void InsertCharacter(const ControlSequence& sequence);
  void DeleteCharacter(const ControlSequence& sequence);
  void EraseCharacter(const ControlSequence& s) { Erase(row_, column_, std::min(width_, column_ + s.Count() - 1)); }
  void TrueColour(const ControlSequence& sequence);

  void MoveTo(int row, int column);
  void Erase(int row, int fromColumn, int toColumn);
  void EraseRows(int fromRow, int toRow);
  void CopyRow(int fromRow, int toRow);
  static int NextTabStop(int column) { return ((column - 1) / kTabWidth + 1) * kTabWidth + 1; }

  struct Action {
    std::uint8_t final;
    void (Canvas::*perform)(const ControlSequence&);
  };
  static const std::array<Action, 22> kActions;

  ScreenCells cells_ = BlankScreen();
  int width_;
  bool iceColours_;
  int row_ = 1;
  int column_ = 1;
  std::pair<int, int> saved_{1, 1};
  Pen pen_;
  int height_ = 0;
};

const std::array<Canvas::Action, 22> Canvas::kActions = {{
    {'m', &Canvas::SelectGraphicRendition},
    {'H', &Canvas::CursorPosition},
    {'f', &Canvas::CursorPosition},
    {'A', &Canvas::CursorUp},
    {'B', &Canvas::CursorDown},
    {'C', &Canvas::CursorForward},
    {'D', &Canvas::CursorBack},
    {'s', &Canvas::SaveCursorSequence},
    {'u', &Canvas::RestoreCursorSequence},
    {'J', &Canvas::EraseInDisplay},
    {'K', &Canvas::EraseInLine},
    {'E', &Canvas::CursorNextLine},
    {'F', &Canvas::CursorPrecedingLine},
    {'G', &Canvas::CursorCharacterAbsolute},
    {'I', &Canvas::CursorForwardTabulation},
    {'d', &Canvas::LinePositionAbsolute},
    {'L', &Canvas::InsertLine},
    {'M', &Canvas::DeleteLine},
    {'@', &Canvas::InsertCharacter},
    {'P', &Canvas::DeleteCharacter},
    {'X', &Canvas::EraseCharacter},
    {'t', &Canvas::TrueColour},
}};

void Canvas::Put(std::uint8_t glyph) {
  if (row_ <= kScreenRows) {
    const std::size_t at = CellIndex(row_, column_);
    cells_[at] = glyph;
    cells_[at + 1] = AttributeOf(pen_, iceColours_);
  }
  height_ = std::max(height_, row_);
  if (++column_ > width_) MoveTo(row_ + 1, 1);  // art viewers wrap at once
}

void Canvas::Perform(const ControlSequence& sequence) {
  if (!sequence.ours) return;
  for (const Action& action : kActions) {
    if (action.final == sequence.final) {
      (this->*action.perform)(sequence);
      return;
    }
  }
}

void Canvas::MoveTo(int row, int column) {
  row_ = std::clamp(row, 1, kLastCanvasRow);
  column_ = std::clamp(column, 1, width_);
}

void Canvas::SelectGraphicRendition(const ControlSequence& sequence) {
  const std::size_t count = std::max<std::size_t>(sequence.parameters.size(), 1);
  for (std::size_t index = 0; index < count; ++index) {
    const int code = sequence.Parameter(index, 0);
    if (code == 38 || code == 48) return;  // extended colours: the rest are their parameters
    if ((code >= 30 && code <= 39) || code == 0) pen_.trueColourForeground = false;
    if (code >= 30 && code <= 37) pen_.foreground = kAnsiOfPcColour[code - 30];
    if (code >= 40 && code <= 47) pen_.background = kAnsiOfPcColour[code - 40];
    switch (code) {
      case 0: pen_ = Pen{}; break;
      case 1: pen_.bold = true; break;
      case 5: pen_.blink = true; break;
      case 7: pen_.reverse = true; break;
      case 22: pen_.bold = false; break;
      case 25: pen_.blink = false; break;
      case 27: pen_.reverse = false; break;
      case 39: pen_.foreground = Pen{}.foreground; break;
      case 49: pen_.background = Pen{}.background; break;
      default: break;  // italic, underline and the like: a text screen has none
    }
  }
}

void Canvas::Erase(int row, int fromColumn, int toColumn) {
  if (row > kScreenRows) return;
  for (int column = fromColumn; column <= toColumn; ++column) {
    const std::size_t at = CellIndex(row, column);
    cells_[at] = kBlankCharacter;
    cells_[at + 1] = AttributeOf(pen_, iceColours_);
  }
}

void Canvas::EraseRows(int fromRow, int toRow) {
  for (int row = fromRow; row <= std::min(toRow, kScreenRows); ++row) Erase(row, 1, width_);
}

void Canvas::EraseInDisplay(const ControlSequence& sequence) {
  switch (sequence.Parameter(0, 0)) {
    case 0:
      Erase(row_, column_, width_);
      EraseRows(row_ + 1, kScreenRows);
      break;
    case 1:
      EraseRows(1, row_ - 1);
      Erase(row_, 1, column_);
      break;
    case 2:
      EraseRows(1, kScreenRows);
      MoveTo(1, 1);  // as ANSI.SYS does, which the art was drawn for
      break;
    default: break;
  }
}

void Canvas::EraseInLine(const ControlSequence& sequence) {
  switch (sequence.Parameter(0, 0)) {
    case 0: Erase(row_, column_, width_); break;
    case 1: Erase(row_, 1, column_); break;
    case 2: Erase(row_, 1, width_); break;
    default: break;
  }
}

void Canvas::CursorForwardTabulation(const ControlSequence& sequence) {
  for (int count = sequence.Count(); count > 0 && column_ < width_; --count) Tab();
}

// The canvas keeps only the screen's rows: lines pushed below the last row
// are gone, and lines pulled up from below it come blank.
void Canvas::CopyRow(int fromRow, int toRow) {
  const std::size_t from = CellIndex(fromRow, 1);
  std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(from), width_ * 2,
              cells_.begin() + static_cast<std::ptrdiff_t>(CellIndex(toRow, 1)));
}

// Insert and delete line act from the cursor's row to the bottom; the
// cursor stays where it is, as on a VT emulator.
void Canvas::InsertLine(const ControlSequence& sequence) {
  if (row_ > kScreenRows) return;
  const int count = std::min(sequence.Count(), kScreenRows - row_ + 1);
  for (int row = kScreenRows; row >= row_ + count; --row) CopyRow(row - count, row);
  EraseRows(row_, row_ + count - 1);
}

void Canvas::DeleteLine(const ControlSequence& sequence) {
  if (row_ > kScreenRows) return;
  const int count = std::min(sequence.Count(), kScreenRows - row_ + 1);
  for (int row = row_; row + count <= kScreenRows; ++row) CopyRow(row + count, row);
  EraseRows(kScreenRows - count + 1, kScreenRows);
}

// Insert and delete character shift the rest of the cursor's line; the
// cells that open up are blank in the pen's colours.
void Canvas::InsertCharacter(const ControlSequence& sequence) {
  if (row_ > kScreenRows) return;
  const int count = std::min(sequence.Count(), width_ - column_ + 1);
  for (int column = width_; column >= column_ + count; --column) {
    std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(CellIndex(row_, column - count)), 2,
                cells_.begin() + static_cast<std::ptrdiff_t>(CellIndex(row_, column)));
  }
  Erase(row_, column_, column_ + count - 1);
}

void Canvas::DeleteCharacter(const ControlSequence& sequence) {
  if (row_ > kScreenRows) return;
  const int count = std::min(sequence.Count(), width_ - column_ + 1);
  for (int column = column_; column + count <= width_; ++column) {
    std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(CellIndex(row_, column + count)), 2,
                cells_.begin() + static_cast<std::ptrdiff_t>(CellIndex(row_, column)));
  }
  Erase(row_, width_ - count + 1, width_);
}

// The art editors' 24-bit colour: CSI 0;r;g;b t sets the background, CSI
// 1;r;g;b t the foreground, each as the nearest PC colour. A background
// gets a bright colour only under iCE colours, where it has the bit.
void Canvas::TrueColour(const ControlSequence& sequence) {
  if (sequence.parameters.size() != 4) return;
  const Rgb colour{sequence.Parameter(1, 0), sequence.Parameter(2, 0), sequence.Parameter(3, 0)};
  switch (sequence.Parameter(0, 0)) {
    case 0:
      pen_.background = NearestPcColour(colour, iceColours_ ? 16 : 8);
      pen_.blink = pen_.blink && !iceColours_;
      break;
    case 1:
      pen_.foreground = NearestPcColour(colour, 16);
      pen_.trueColourForeground = true;
      break;
    default: break;
  }
}

bool IsParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediateByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// Reads the parameters of a control sequence from bytes[at] on (just after
// "ESC ["); gives the sequence and the position after it. A sequence broken
// off by a byte that has no place in it ends before that byte, unperformed.
std::pair<ControlSequence, std::size_t> ReadControlSequence(std::span<const std::uint8_t> bytes,
                                                            std::size_t at) {
  ControlSequence sequence;
  std::optional<int> parameter;
  bool anyParameterByte = false;
  for (; at < bytes.size() && IsParameterByte(bytes[at]); ++at) {
    const std::uint8_t byte = bytes[at];
    if (byte >= '0' && byte <= '9') {
      parameter = std::min(parameter.value_or(0) * 10 + (byte - '0'), kLargestParameter);
    } else if (byte == ';') {
      sequence.parameters.push_back(parameter);
      parameter.reset();
    } else {
      sequence.ours = false;  // private markers < = > ? and ':' sub-parameters
    }
    anyParameterByte = true;
  }
  if (anyParameterByte) sequence.parameters.push_back(parameter);
  for (; at < bytes.size() && IsIntermediateByte(bytes[at]); ++at) sequence.ours = false;
  if (at < bytes.size() && IsFinalByte(bytes[at])) {
    sequence.final = bytes[at];
    return {sequence, at + 1};
  }
  sequence.ours = false;
  return {sequence, at};
}

// Performs the escape that starts at bytes[at] (an ESC); gives the position after it.
std::size_t PerformEscape(Canvas& canvas, std::span<const std::uint8_t> bytes, std::size_t at) {
  ++at;
  if (at >= bytes.size()) return at;
  const std::uint8_t kind = bytes[at++];
  if (kind == '[') {
    const auto [sequence, next] = ReadControlSequence(bytes, at);
    canvas.Perform(sequence);
    return next;
  }
  if (kind == '7') canvas.SaveCursor();
  if (kind == '8') canvas.RestoreCursor();
  if (IsIntermediateByte(kind)) {  // ESC, intermediates, one final byte
    while (at < bytes.size() && IsIntermediateByte(bytes[at])) ++at;
    if (at < bytes.size()) ++at;
  }
  return at;
}

// Bytes that viewers act on rather than draw. Every other byte, control
// bytes included, is a code page 437 glyph.
bool PerformControl(Canvas& canvas, std::uint8_t byte) {
  switch (byte) {
    case 0x00: return true;  // padding
    case 0x07: return true;  // the bell: nothing to draw
    case 0x08: canvas.Backspace(); return true;
    case 0x09: canvas.Tab(); return true;
    case 0x0A: canvas.LineFeed(); return true;
    case 0x0D: canvas.CarriageReturn(); return true;
    default: return false;
  }
}

int CanvasWidth(const std::optional<SauceRecord>& sauce) {
  if (!sauce || sauce->width == 0) return kScreenColumns;
  if (sauce->width > kScreenColumns) {
    throw BadInput("the art is " + std::to_string(sauce->width) +
                   " columns wide by its SAUCE record; a screen image holds " +
                   std::to_string(kScreenColumns));
  }
  return sauce->width;
}

}  // namespace

ConvertedArt ConvertAnsiArt(std::span<const std::uint8_t> fileBytes) {
  ConvertedArt art;
  art.sauce = FindSauce(fileBytes);
  art.width = CanvasWidth(art.sauce);
  Canvas canvas(art.width, art.sauce && art.sauce->iceColours());
  const auto body = ArtBody(fileBytes, art.sauce);
  for (std::size_t at = 0; at < body.size();) {
    if (body[at] == kEscape) {
      at = PerformEscape(canvas, body, at);
    } else {
      if (!PerformControl(canvas, body[at])) canvas.Put(body[at]);
      ++at;
    }
  }
  art.cells = canvas.cells();
  art.height = canvas.height();
  return art;
}

}  // namespace ostrivane::bsvtool
