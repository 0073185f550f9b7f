// The ANSI art reader on small pieces of art, one behaviour each.

#include "ansi_art.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrivane::bsvtool {
namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct Cell {
  int row;
  int column;
  std::uint8_t character;
  std::uint8_t attribute;
};

void ExpectCells(const ScreenCells& cells, const std::vector<Cell>& expected) {
  for (const Cell& cell : expected) {
    const std::size_t at = CellIndex(cell.row, cell.column);
    EXPECT_EQ(cells[at], cell.character) << "character at " << cell.row << "," << cell.column;
    EXPECT_EQ(cells[at + 1], cell.attribute) << "attribute at " << cell.row << "," << cell.column;
  }
}

// A SAUCE record with the given width and flags, as editors write it after 1Ah.
std::string Sauce(std::uint16_t width, std::uint8_t flags, std::uint8_t comments = 0) {
  std::string record = "SAUCE00";
  record.resize(94, ' ');
  record += '\x01';  // character art
  record += '\x01';  // ANSi
  record += static_cast<char>(width & 0xFF);
  record += static_cast<char>(width >> 8);
  record += std::string("\x19\x00\x00\x00\x00\x00", 6);  // 25 rows; TInfo3, TInfo4
  record += static_cast<char>(comments);
  record += static_cast<char>(flags);
  record.resize(128, '\0');
  return record;
}

struct ArtCase {
  const char* what;
  std::string art;
  std::vector<Cell> cells;
};

const std::vector<ArtCase>& ArtCases() {
  static const std::vector<ArtCase> cases = {
      {"plain text starts at the top left in grey on black", "AB", {{1, 1, 'A', 0x07}, {1, 2, 'B', 0x07}, {1, 3, ' ', 0x07}}},
      {"ANSI colour order becomes PC order",
       "\x1b[31mr\x1b[32mg\x1b[33my\x1b[34mb\x1b[35mm\x1b[36mc\x1b[44mB\x1b[41mR",
       {{1, 1, 'r', 0x04}, {1, 2, 'g', 0x02}, {1, 3, 'y', 0x06}, {1, 4, 'b', 0x01},
        {1, 5, 'm', 0x05}, {1, 6, 'c', 0x03}, {1, 7, 'B', 0x13}, {1, 8, 'R', 0x43}}},
      {"bold is the bright foreground, 22 ends it", "\x1b[1;34mX\x1b[22mY", {{1, 1, 'X', 0x09}, {1, 2, 'Y', 0x01}}},
      {"blink is bit 7, 25 ends it", "\x1b[5;42mX\x1b[25mY", {{1, 1, 'X', 0xA7}, {1, 2, 'Y', 0x27}}},
      {"reverse swaps the colours, 27 ends it", "\x1b[1;33;44;7mX\x1b[27mY", {{1, 1, 'X', 0x69}, {1, 2, 'Y', 0x1E}}},
      {"0, an empty SGR and 39/49 go back to grey on black",
       "\x1b[1;5;31;44mA\x1b[0mB\x1b[1;31;44mC\x1b[mD\x1b[32;45mE\x1b[39mF\x1b[49mG",
       {{1, 1, 'A', 0x9C}, {1, 2, 'B', 0x07}, {1, 4, 'D', 0x07}, {1, 5, 'E', 0x52}, {1, 6, 'F', 0x57}, {1, 7, 'G', 0x07}}},
      {"italic, underline and strike-through are passed over", "\x1b[1;3;4;9;32mX", {{1, 1, 'X', 0x0A}}},
      {"extended colours take their parameters with them", "\x1b[38;5;31mX\x1b[48;2;1;34;45mY\x1b[31mZ",
       {{1, 1, 'X', 0x07}, {1, 2, 'Y', 0x07}, {1, 3, 'Z', 0x04}}},
      {"24-bit colours become the nearest PC colour, 1 the foreground and 0 the background",
       "\x1b[32m\x1b[1;255;80;90tX\x1b[0;0;0;255tY\x1b[1;170;85;0tZ\x1b[1;40;40;40tW\x1b[1;255;0;0tV",
       {{1, 1, 'X', 0x0C}, {1, 2, 'Y', 0x1C}, {1, 3, 'Z', 0x16}, {1, 4, 'W', 0x10}, {1, 5, 'V', 0x14}}},
      {"without iCE colours a 24-bit background has only the eight dark colours",
       "\x1b[0;255;255;255tA\x1b[0;200;200;255tB\x1b[5mC", {{1, 1, 'A', 0x77}, {1, 2, 'B', 0x77}, {1, 3, 'C', 0xF7}}},
      {"bold does not brighten a 24-bit foreground, and SGR 1 after it does not either",
       "\x1b[1m\x1b[1;170;0;0tA\x1b[1mB\x1b[31mC\x1b[1;255;255;255tD",
       {{1, 1, 'A', 0x04}, {1, 2, 'B', 0x04}, {1, 3, 'C', 0x0C}, {1, 4, 'D', 0x0F}}},
      {"SGR colours after a 24-bit one take over again", "\x1b[1;255;255;85tA\x1b[31mB\x1b[0;0;170;0t\x1b[44mC",
       {{1, 1, 'A', 0x0E}, {1, 2, 'B', 0x04}, {1, 3, 'C', 0x14}}},
      {"24-bit sequences of another length or kind are skipped whole", "\x1b[1;255;0tA\x1b[2;255;0;0tB\x1b[8;25;80tC",
       {{1, 1, 'A', 0x07}, {1, 2, 'B', 0x07}, {1, 3, 'C', 0x07}}},
      {"private and unknown sequences are skipped whole", "\x1b[?7hA\x1b[2zB\x1b[1 qC\x1b(BD\x1b=E",
       {{1, 1, 'A', 0x07}, {1, 2, 'B', 0x07}, {1, 3, 'C', 0x07}, {1, 4, 'D', 0x07}, {1, 5, 'E', 0x07}}},
      {"CUP and HVP, with defaults", "\x1b[3;5HA\x1b[HB\x1b[2;78fC\x1b[;3fD\x1b[4HE",
       {{3, 5, 'A', 0x07}, {1, 1, 'B', 0x07}, {2, 78, 'C', 0x07}, {1, 3, 'D', 0x07}, {4, 1, 'E', 0x07}}},
      {"a position past the right edge stops at column 80", "\x1b[2;200HA", {{2, 80, 'A', 0x07}}},
      {"the four cursor moves, 0 and omitted meaning 1",
       "\x1b[5;10H\x1b[2AA\x1b[BB\x1b[3CC\x1b[0DD\x1b[4DE",
       {{3, 10, 'A', 0x07}, {4, 11, 'B', 0x07}, {4, 15, 'D', 0x07}, {4, 12, 'E', 0x07}}},
      {"moves stop at the top and the left edge", "\x1b[99A\x1b[255DA\x1b[3;79H\x1b[9CB",
       {{1, 1, 'A', 0x07}, {3, 80, 'B', 0x07}}},
      {"CSI s/u and ESC 7/8 save and restore the position",
       "\x1b[4;4H\x1b[s\x1b[9;9HA\x1b[uB\x1b[6;6H\x1b" "7\x1b[1;1HC\x1b" "8D",
       {{9, 9, 'A', 0x07}, {4, 4, 'B', 0x07}, {1, 1, 'C', 0x07}, {6, 6, 'D', 0x07}}},
      {"restoring before any save goes to the top left", "\x1b[5;5H\x1b[uA", {{1, 1, 'A', 0x07}}},
      {"CR goes to column 1, LF to column 1 of the next row", "abc\rX\ndef\r\nY",
       {{1, 1, 'X', 0x07}, {1, 2, 'b', 0x07}, {2, 1, 'd', 0x07}, {3, 1, 'Y', 0x07}}},
      {"TAB goes to the next stop of 8 without drawing", "ABCDEFGHIJ\rA\tB\t\tC\x1b[1;79H\tD",
       {{1, 2, 'B', 0x07}, {1, 9, 'B', 0x07}, {1, 10, 'J', 0x07}, {1, 25, 'C', 0x07}, {1, 80, 'D', 0x07}}},
      {"backspace moves left, NUL and BEL draw nothing", "AB\bC\0\aD"s, {{1, 1, 'A', 0x07}, {1, 2, 'C', 0x07}, {1, 3, 'D', 0x07}}},
      {"other control bytes are glyphs", "\x01\x03\x10\x16\x1c\x7f",
       {{1, 1, 0x01, 0x07}, {1, 2, 0x03, 0x07}, {1, 3, 0x10, 0x07}, {1, 4, 0x16, 0x07}, {1, 5, 0x1C, 0x07}, {1, 6, 0x7F, 0x07}}},
      {"the 81st glyph wraps at once to the next row", std::string(80, '=') + "W",
       {{1, 80, '=', 0x07}, {2, 1, 'W', 0x07}}},
      {"a line end after a full row makes an empty row, as in art viewers", std::string(80, '=') + "\r\nW",
       {{2, 1, ' ', 0x07}, {3, 1, 'W', 0x07}}},
      {"ED 2 blanks the screen in the current colours and goes home", "xyz\x1b[3;3Hq\x1b[44m\x1b[2JA",
       {{1, 1, 'A', 0x17}, {1, 2, ' ', 0x17}, {3, 3, ' ', 0x17}, {25, 80, ' ', 0x17}}},
      {"ED 0 and ED 1 blank from and up to the cursor",
       "\x1b[2;1H" + std::string(80, 'a') + std::string(80, 'b') + std::string(80, 'c') + "\x1b[3;5H\x1b[J\x1b[2;3H\x1b[1J",
       {{2, 1, ' ', 0x07}, {2, 3, ' ', 0x07}, {2, 4, 'a', 0x07}, {3, 4, 'b', 0x07}, {3, 5, ' ', 0x07}, {4, 1, ' ', 0x07}}},
      {"EL 0, 1 and 2", "\x1b[1;1H" + std::string(10, 'a') + "\x1b[1;5H\x1b[K\x1b[2;1H" + std::string(10, 'b') +
                            "\x1b[2;5H\x1b[1K\x1b[3;1H" + std::string(10, 'c') + "\x1b[2K",
       {{1, 4, 'a', 0x07}, {1, 5, ' ', 0x07}, {2, 5, ' ', 0x07}, {2, 6, 'b', 0x07}, {3, 1, ' ', 0x07}, {3, 10, ' ', 0x07}}},
      {"a sequence broken off by a control byte is dropped, the byte acts", "AB\x1b[3\rC", {{1, 1, 'C', 0x07}, {1, 2, 'B', 0x07}}},
      {"the art ends at the first 1Ah", "AB\x1a" "CD", {{1, 2, 'B', 0x07}, {1, 3, ' ', 0x07}}},
      {"rows past 25 are drawn off the image", std::string(30, '\n') + "X\x1b[25;1HY",
       {{25, 1, 'Y', 0x07}, {25, 2, ' ', 0x07}}},
      {"the canvas has no bottom: moving up from row 40 comes back into the image",
       "\x1b[40;1H\x1b[20AX\x1b[99BY\x1b[30AZ",
       {{20, 1, 'X', 0x07}}},
  };
  return cases;
}

TEST(AnsiArtTest, DrawsAsArtViewersDo) {
  for (const ArtCase& c : ArtCases()) {
    SCOPED_TRACE(c.what);
    ExpectCells(ConvertAnsiArt(Bytes(c.art)).cells, c.cells);
  }
}

TEST(AnsiArtTest, NothingDrawnIsABlankScreen) {
  const ConvertedArt art = ConvertAnsiArt(Bytes("\x1b[0m\x1b[5;5H"));
  EXPECT_EQ(art.cells, BlankScreen());
  EXPECT_EQ(art.height, 0);
  EXPECT_FALSE(art.sauce.has_value());
}

TEST(AnsiArtTest, HeightCountsTheRowsThatGotGlyphs) {
  EXPECT_EQ(ConvertAnsiArt(Bytes("a\r\nb\r\n")).height, 2);
  EXPECT_EQ(ConvertAnsiArt(Bytes(std::string(160, 'x'))).height, 2);
  EXPECT_EQ(ConvertAnsiArt(Bytes("\x1b[43;1Hx\x1b[HY")).height, 43);
}

TEST(AnsiArtTest, SauceWidthSetsTheWrapColumn) {
  const ConvertedArt art = ConvertAnsiArt(Bytes(std::string(45, '#') + "\x1a" + Sauce(40, 0)));
  ASSERT_TRUE(art.sauce.has_value());
  EXPECT_EQ(art.width, 40);
  ExpectCells(art.cells, {{1, 40, '#', 0x07}, {1, 41, ' ', 0x07}, {2, 1, '#', 0x07}, {2, 5, '#', 0x07}, {2, 6, ' ', 0x07}});
}

TEST(AnsiArtTest, SauceWidthZeroMeansEighty) {
  const ConvertedArt art = ConvertAnsiArt(Bytes(std::string(81, '#') + "\x1a" + Sauce(0, 0)));
  EXPECT_EQ(art.width, 80);
  ExpectCells(art.cells, {{1, 80, '#', 0x07}, {2, 1, '#', 0x07}});
}

TEST(AnsiArtTest, ArtWiderThanTheScreenIsRefused) {
  EXPECT_THROW(ConvertAnsiArt(Bytes("x\x1a" + Sauce(160, 0))), BadInput);
  EXPECT_NO_THROW(ConvertAnsiArt(Bytes("x\x1a" + Sauce(80, 0))));
}

TEST(AnsiArtTest, IceColoursGiveA24BitBackgroundAllSixteenColours) {
  const std::string art = "\x1b[0;255;85;85tA\x1b[5m\x1b[0;0;0;170tB\x1b[5mC\x1b[0;250;250;250tD";
  const ConvertedArt ice = ConvertAnsiArt(Bytes(art + "\x1a" + Sauce(80, 0x01)));
  ASSERT_TRUE(ice.sauce && ice.sauce->iceColours());
  // A 24-bit background replaces the brightness that blink gave; SGR 5 gives it again.
  ExpectCells(ice.cells, {{1, 1, 'A', 0xC7}, {1, 2, 'B', 0x17}, {1, 3, 'C', 0x97}, {1, 4, 'D', 0xF7}});
}

TEST(AnsiArtTest, IceColoursMakeBlinkABrightBackground) {
  // Either way SGR 5 is bit 7; only under iCE colours does reverse video swap it with bold.
  const std::string art = "\x1b[5;44;33mA\x1b[7mB\x1b[0;1;7;31;46mC";
  const ConvertedArt blink = ConvertAnsiArt(Bytes(art + "\x1a" + Sauce(80, 0x02)));
  const ConvertedArt ice = ConvertAnsiArt(Bytes(art + "\x1a" + Sauce(80, 0x13)));
  ASSERT_TRUE(ice.sauce && ice.sauce->iceColours());
  EXPECT_FALSE(blink.sauce->iceColours());
  ExpectCells(blink.cells, {{1, 1, 'A', 0x96}, {1, 2, 'B', 0xE1}, {1, 3, 'C', 0x4B}});
  ExpectCells(ice.cells, {{1, 1, 'A', 0x96}, {1, 2, 'B', 0x69}, {1, 3, 'C', 0xC3}});
}

TEST(AnsiArtTest, TheSauceRecordAndItsCommentsAreNotDrawn) {
  const std::string comment = "COMNT" + std::string(64, 'c') + std::string(64, 'd');
  for (const std::string& end : {std::string("\x1a"), std::string()}) {
    SCOPED_TRACE(end.empty() ? "without 1Ah" : "after 1Ah");
    const ConvertedArt art = ConvertAnsiArt(Bytes("Hi" + end + comment + Sauce(80, 0x01, 2)));
    ASSERT_TRUE(art.sauce.has_value());
    EXPECT_EQ(art.sauce->comments, 2);
    EXPECT_TRUE(art.sauce->iceColours());
    ExpectCells(art.cells, {{1, 2, 'i', 0x07}, {1, 3, ' ', 0x07}});
    EXPECT_EQ(art.height, 1);
  }
}

TEST(AnsiArtTest, ARecordThatMiscountsItsCommentsStillEndsTheArt) {
  const ConvertedArt art = ConvertAnsiArt(Bytes("Hi" + Sauce(80, 0, 3)));
  ASSERT_TRUE(art.sauce.has_value());
  ExpectCells(art.cells, {{1, 2, 'i', 0x07}, {1, 3, ' ', 0x07}});
}

TEST(AnsiArtTest, ParametersTooLargeForAnyScreenAreHeldInRange) {
  const ConvertedArt art = ConvertAnsiArt(Bytes("\x1b[99999999999999999999;99999999999999999999HA"
                                                "\x1b[99999999999A\x1b[99999999999DB"));
  ExpectCells(art.cells, {{1, 1, 'B', 0x07}});
}

}  // namespace
}  // namespace ostrivane::bsvtool
