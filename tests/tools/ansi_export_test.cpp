// The ANSI writer read back by the ANSI reader.

#include "ansi_export.h"

#include <gtest/gtest.h>

#include <string_view>

#include "ansi_art.h"
#include "bsv_format.h"

namespace ostrivane::bsvtool {
namespace {

void PutText(ScreenCells& cells, int row, int column, std::string_view text) {
  for (const char glyph : text) cells[CellIndex(row, column++)] = static_cast<std::uint8_t>(glyph);
}

ConvertedArt ReadBack(const std::string& written) {
  return ConvertAnsiArt({reinterpret_cast<const std::uint8_t*>(written.data()), written.size()});
}

TEST(AnsiExportTest, EveryGlyphAndAttributeReadsBackAsItWas) {
  ScreenCells cells = BlankScreen();
  for (int glyph = 0; glyph < 256; ++glyph) {
    const std::size_t at = CellIndex(1 + glyph / 80, 1 + glyph % 80);
    cells[at] = AnsiCannotCarry(static_cast<std::uint8_t>(glyph)) ? ' ' : static_cast<std::uint8_t>(glyph);
    cells[at + 1] = static_cast<std::uint8_t>(255 - glyph);
  }
  EXPECT_EQ(ReadBack(WriteAnsiArt(cells, AnsiEncoding::Cp437)).cells, cells);
}

// One colour throughout: the last 128 bytes are the last 124 glyphs and the
// closing reset, so a record would begin at row 24, column 37, and its width
// would be the two glyphs at row 25, column 53.
TEST(AnsiExportTest, TextThatSpellsARecordIsNotReadBackAsOne) {
  ScreenCells cells = BlankScreen();
  PutText(cells, 24, 37, "SAUCE00");
  PutText(cells, 25, 53, "ZZ");  // 5A5Ah columns wide: refused as a record
  const std::string written = WriteAnsiArt(cells, AnsiEncoding::Cp437);
  ConvertedArt art;
  ASSERT_NO_THROW(art = ReadBack(written));
  EXPECT_FALSE(art.sauce.has_value());
  EXPECT_EQ(art.cells, cells);
}

}  // namespace
}  // namespace ostrivane::bsvtool
