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

void AppendGlyph(std::string& out, std::uint8_t character, AnsiEncoding encoding) {
  if (encoding == AnsiEncoding::Utf8) {
    AppendUtf8(out, Cp437ToUnicode(character));
  } else {
    out += static_cast<char>(AnsiCannotCarry(character) ? kBlankCharacter : character);
  }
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
  std::string out;
  std::optional<std::uint8_t> pen;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t at = CellIndex(row, column);
      if (pen != cells[at + 1]) {
        pen = cells[at + 1];
        AppendSgr(out, *pen);
      }
      AppendGlyph(out, cells[at], encoding);
    }
    if (encoding == AnsiEncoding::Utf8) {
      out += "\x1b[0m\r\n";  // so that no colour runs on past the 80 columns
      pen.reset();
    }
  }
  if (encoding == AnsiEncoding::Cp437) out += "\x1b[0m";
  // Text that spells the SAUCE signature where a record would begin would
  // be read back as one. One more reset moves that place four bytes on,
  // where the signature cannot stand again.
  if (FindSauce({reinterpret_cast<const std::uint8_t*>(out.data()), out.size()})) out += "\x1b[0m";
  return out;
}

}  // namespace ostrivane::bsvtool
