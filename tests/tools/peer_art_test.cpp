// The converter on real ANSI art and real screen images made by other people.
// The cells checked here were read off the art's own bytes.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ansi_art.h"
#include "ansi_export.h"
#include "bsv_format.h"
#include "peer_files.h"

namespace ostrivane::bsvtool {
namespace {

struct Cell {
  int row;
  int column;
  std::uint8_t character;
  std::uint8_t attribute;
};

struct SauceFacts {
  int width;
  bool iceColours;
  int comments;
};

struct PeerArt {
  const char* file;
  std::optional<SauceFacts> sauce;
  int height;  // rows with glyphs
  std::vector<Cell> cells;
};

const std::vector<PeerArt>& PeerArtFiles() {
  static const std::vector<PeerArt> files = {
      {"bs-ansilove.ans", SauceFacts{80, true, 0}, 23,
       {{1, 60, 0xDC, 0x07}, {1, 61, 0xDC, 0x0F}, {1, 62, 0xDC, 0x05},   // CUF, bold, magenta
        {2, 51, 'a', 0x08}, {2, 59, 0xDE, 0x07}, {2, 60, 0xB2, 0x5F},     // bold black, a background
        {21, 34, 0xB2, 0x78}, {21, 73, 'b', 0x08}, {22, 33, 'l', 0x08}}},
      {"cl-al05.ans", SauceFacts{80, false, 0}, 25,
       // Rows that fill all 80 columns wrap without a line end; the glyphs below 20h are drawn.
       {{24, 11, 0xDC, 0x0C}, {24, 35, 'A', 0x03}, {24, 37, 0x03, 0x0C}, {24, 39, 'N', 0x0F},
        {24, 55, 0x02, 0x0F}, {24, 61, 0x03, 0x07}, {24, 63, 'E', 0x03},
        {25, 34, 0x16, 0x08}, {25, 38, 0x16, 0x03}, {25, 72, 0x16, 0x05}}},
      {"moebius_acknowledgements.ans", SauceFacts{80, false, 0}, 42,
       {{3, 48, 0xC4, 0x08}, {3, 49, 0xC4, 0x1F}, {3, 69, 0x9F, 0x1F}, {3, 79, 0xC4, 0x08},
        {17, 34, 'A', 0x0F}, {25, 10, 'U', 0x0F}, {25, 48, '[', 0x07}, {25, 49, 'h', 0x0F}}},
      {"retrotxt_sheets.ans", std::nullopt, 21,
       // Bare LF line ends; SGR 5 on a background is blink without iCE colours.
       {{3, 5, 'R', 0x04}, {3, 22, ' ', 0x70}, {3, 23, 'R', 0x74}, {9, 5, 'W', 0x07},
        {10, 23, 'B', 0x78}, {10, 33, ' ', 0x87}, {11, 23, 'B', 0x7C}, {11, 33, ' ', 0xC7},
        {19, 6, 0xDA, 0x70}, {20, 14, 'w', 0xF0}, {20, 20, 0xB3, 0x70}}},
      {"retrotxt_ecma48_cursor.ans", std::nullopt, 49,
       // HVP, CUD, CNL, CHT, ED, IL and DL act; italic, underline and strike-through do not.
       {{1, 1, 'O', 0x07}, {3, 1, '0', 0x05}, {5, 5, 'F', 0x07}, {5, 31, 'n', 0x0F},
        {23, 1, '0', 0x54}, {24, 12, '1', 0x54}}},
      {"lo-les4.ans", std::nullopt, 135,
       // The right-hand column is drawn after moving back up a row.
       {{1, 8, 0xC4, 0x08}, {1, 11, 'E', 0x0D}, {17, 12, 'M', 0x0D}, {17, 16, 0xC4, 0x08},
        {17, 17, 0xC4, 0x05}, {17, 39, 0xC2, 0x0D}, {17, 63, 'F', 0x0D}, {18, 3, 0xDB, 0x0C},
        {18, 39, 0xB3, 0x0D}, {18, 43, 0xDB, 0x0C}, {18, 75, 0xDB, 0x0C}, {18, 76, ' ', 0x07},
        {20, 23, 0xB2, 0x4C}}},
      {"nauwh-vn.ans", std::nullopt, 99,
       // ESC[s, CR LF, ESC[u: the line end is undone by the restore.
       {{1, 1, 0xDB, 0x07}, {1, 5, ' ', 0x77}, {1, 22, 0xB0, 0x7F}, {1, 34, 0xB1, 0x78},
        {1, 36, 0xDB, 0x08}, {1, 66, 0xB0, 0x7F}, {1, 71, 0xDC, 0x0F}, {2, 1, 0xDB, 0x07}}},
      {"zii-rtxt.ans", SauceFacts{80, true, 2}, 31,
       // The 24-bit ESC[...t colours over SGR 35 and 45 come as the nearest PC
       // colour (BF0005h red, FF666Ah bright red, FF9B9Dh grey), which bold leaves
       // as it is; SGR 5 is a bright background.
       {{2, 1, ' ', 0x04}, {2, 2, 0xDB, 0x04}, {2, 3, 0xDC, 0x4C}, {4, 2, 0xDB, 0x04},
        {4, 5, 0xDF, 0x4C}, {4, 7, 0xDF, 0xC7}, {4, 9, 0xDF, 0x4C}, {4, 11, 0xDB, 0x04}}},
  };
  return files;
}

TEST(PeerArtTest, ConvertsRealArtAsItsArtistDrewIt) {
  SKIP_WITHOUT_PEER_TESTDATA();
  for (const PeerArt& peer : PeerArtFiles()) {
    SCOPED_TRACE(peer.file);
    const std::vector<std::uint8_t> bytes = ReadBytes(PeerFile(peer.file));
    ASSERT_FALSE(bytes.empty());
    ConvertedArt art;
    ASSERT_NO_THROW(art = ConvertAnsiArt(bytes));
    ASSERT_EQ(art.sauce.has_value(), peer.sauce.has_value());
    if (peer.sauce) {
      EXPECT_EQ(art.sauce->width, peer.sauce->width);
      EXPECT_EQ(art.sauce->iceColours(), peer.sauce->iceColours);
      EXPECT_EQ(art.sauce->comments, peer.sauce->comments);
    }
    EXPECT_EQ(art.height, peer.height);
    for (const Cell& cell : peer.cells) {
      const std::size_t at = CellIndex(cell.row, cell.column);
      EXPECT_EQ(art.cells[at], cell.character) << "character at " << cell.row << "," << cell.column;
      EXPECT_EQ(art.cells[at + 1], cell.attribute) << "attribute at " << cell.row << "," << cell.column;
    }
  }
}

// The cells of each real screen there: the image files' data, and the raw
// screen dumps (the .BIN art is 59 rows; its first 25 are one screen).
struct PeerScreen {
  const char* file;
  std::size_t dataStart;
};

constexpr PeerScreen kPeerScreens[] = {
    {"ebs_charset.bsv", 7},      {"pos_departments.bsv", 7},   {"blue_ledger_b000.bsv", 7},
    {"blue_list_b800.bsv", 7},   {"endoom_freedoom.b800", 0},  {"endoom_miniwad.b800", 0},
    {"bs-alove_80x59.bin", 0},
};

ScreenCells PeerCells(const PeerScreen& screen) {
  const std::vector<std::uint8_t> bytes = ReadBytes(PeerFile(screen.file));
  ScreenCells cells{};
  EXPECT_GE(bytes.size(), screen.dataStart + cells.size()) << screen.file;
  if (bytes.size() >= screen.dataStart + cells.size()) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(screen.dataStart), cells.size(), cells.begin());
  }
  return cells;
}

ScreenCells WithUncarriedBytesBlank(ScreenCells cells) {
  for (std::size_t at = 0; at < cells.size(); at += 2) {
    if (AnsiCannotCarry(cells[at])) cells[at] = kBlankCharacter;
  }
  return cells;
}

TEST(PeerArtTest, RealScreensComeBackFromTheirAnsi) {
  SKIP_WITHOUT_PEER_TESTDATA();
  for (const PeerScreen& screen : kPeerScreens) {
    SCOPED_TRACE(screen.file);
    const ScreenCells cells = PeerCells(screen);
    const ConvertedArt back = ConvertAnsiArt(
        [&] {
          const std::string ansi = WriteAnsiArt(cells, AnsiEncoding::Cp437);
          return std::vector<std::uint8_t>(ansi.begin(), ansi.end());
        }());
    EXPECT_EQ(back.cells, WithUncarriedBytesBlank(cells));
  }
}

TEST(PeerArtTest, TheRoundTripReallyMeetsControlBytesAndNuls) {
  SKIP_WITHOUT_PEER_TESTDATA();
  // ebs_charset holds 1Ah and 1Bh in its cells, miniwad 1,188 NULs: the blanking above is not idle.
  const auto countUncarried = [](const ScreenCells& cells) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < cells.size(); at += 2) count += AnsiCannotCarry(cells[at]) ? 1 : 0;
    return count;
  };
  EXPECT_GT(countUncarried(PeerCells(kPeerScreens[0])), 0u);
  EXPECT_EQ(countUncarried(PeerCells(kPeerScreens[5])), 1188u);
}

}  // namespace
}  // namespace ostrivane::bsvtool
