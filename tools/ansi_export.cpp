#include "ansi_export.h"

#include <array>
#include <optional>

#include "sauce.h"
#include "terminal/cp437.h"
#include "terminal/renderer.h"

namespace ostrivane::bsvtool {
namespace {

void AppendSgr(std::string& out, std::uint8_t attribute) {
  out += "\x1b[0;";
  if (attribute & 0x08) out += "1;";
  if (attribute & 0x80) out += "5;";
  out += std::to_string(30 + kAnsiOfPcColour[attribute & 0x07]);
  out += ';';
  out += std::to_string(40 + kAnsiOfPcColour[(attribute >> 4) & 0x07]);
  out += 'm';
}

void EndWithoutSauce(std::string& out) {
  // Text that spells the SAUCE signature where a record would begin would
  // be read back as one. One more reset moves that place four bytes on,
  // where the signature cannot stand again.
  if (FindSauce({reinterpret_cast<const std::uint8_t*>(out.data()), out.size()})) out += "\x1b[0m";
}

}  // namespace

bool AnsiCannotCarry(std::uint8_t character) {
  switch (character) {
    case 0x00: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0D: case 0x1A: case 0x1B:
      return true;
    default:
      return false;
  }
}

std::string WriteAnsiArt(const ScreenCells& cells, AnsiEncoding encoding) {
  if (encoding == AnsiEncoding::Utf8) return WriteAnsiPreview(cells, GlyphEncoding::Utf8());
  // 80-column rows wrap at once in an art editor: no line ends.
  std::string out;
  std::optional<std::uint8_t> pen;
  for (std::size_t at = 0; at < cells.size(); at += 2) {
    if (pen != cells[at + 1]) {
      pen = cells[at + 1];
      AppendSgr(out, *pen);
    }
    out += static_cast<char>(AnsiCannotCarry(cells[at]) ? kBlankCharacter : cells[at]);
  }
  out += "\x1b[0m";
  EndWithoutSauce(out);
  return out;
}

std::string WriteAnsiPreview(const ScreenCells& cells, const GlyphEncoding& glyphs) {
  const LineDrawingSet& set = glyphs.lineDrawing();
  std::string out = set.enable;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::optional<std::uint8_t> pen;
    bool drawingLines = false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t at = CellIndex(row, column);
      if (pen != cells[at + 1]) {
        pen = cells[at + 1];
        AppendSgr(out, *pen);
      }
      const GlyphBytes& glyph = glyphs[cells[at]];
      if (glyph.lineDrawing != drawingLines) {
        out += glyph.lineDrawing ? set.enter : set.exit;
        drawingLines = glyph.lineDrawing;
      }
      out += glyph.text();
    }
    if (drawingLines) out += set.exit;
    out += "\x1b[0m\r\n";  // so that no colour runs on past the 80 columns
  }
  EndWithoutSauce(out);
  return out;
}

}  // namespace ostrivane::bsvtool
