// The cursor and editing functions of ANSI art, drawn by the converter and
// by a real VT emulator (libvterm) from the same bytes: the cells must agree.
// The pieces keep to what both draw alike: CR LF line ends, no glyph in the
// last column (a VT terminal wraps late, an art viewer at once) and no ED 2
// (which homes the cursor only under ANSI.SYS).

#include <vterm.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ansi_art.h"
#include "peer_testdata.h"
#include "terminal/renderer.h"
#include "vterm_emulator.h"

namespace ostrivane::bsvtool {
namespace {

// The tests' emulator, read as a PC screen would hold its cells.
class Emulator {
 public:
  // Taller than the screen, for art that runs on below its last row.
  explicit Emulator(int rows = kScreenRows) : emulator_(rows, kScreenColumns, {}) {}

  void Write(const std::string& bytes) { emulator_.Feed(bytes); }

  // The glyph (the pieces are ASCII) and the attribute byte.
  std::pair<std::uint8_t, std::uint8_t> CellAt(int row, int column) const {
    const VTermScreenCell cell = emulator_.CellAt(row, column);
    const std::uint8_t glyph = cell.chars[0] == 0 ? ' ' : static_cast<std::uint8_t>(cell.chars[0]);
    int foreground = PcColour(cell.fg, 7);
    if (cell.attrs.bold) foreground |= 8;
    const int background = PcColour(cell.bg, 0);
    return {glyph, static_cast<std::uint8_t>(background << 4 | foreground)};
  }

 private:
  static int PcColour(const VTermColor& colour, int fallback) {
    if (!VTERM_COLOR_IS_INDEXED(&colour) || (colour.type & VTERM_COLOR_DEFAULT_MASK) != 0) return fallback;
    const int index = colour.indexed.idx;
    return kAnsiOfPcColour[static_cast<std::size_t>(index & 7)] | (index >= 8 ? 8 : 0);
  }

  testing::VtermEmulator emulator_;
};

std::string Rows(int count) {
  std::string rows;
  for (int row = 1; row <= count; ++row) {
    rows += "row " + std::to_string(row) + " of the art";
    if (row < count) rows += "\r\n";
  }
  return rows;
}

struct EditingCase {
  const char* name;
  std::string art;
};

void PrintTo(const EditingCase& c, std::ostream* out) { *out << c.name; }

const std::vector<EditingCase>& EditingCases() {
  static const std::vector<EditingCase> cases = {
      {"CnlGoesDownToColumnOne", "ABC\x1b[2ED\x1b[EE\x1b[0EF"},
      {"CplGoesUpToColumnOneAndStopsAtTheTop", "\x1b[6;10HX\x1b[2FY\x1b[FZ\x1b[9FW"},
      {"ChaSetsTheColumn", "ABCDEFGHIJ\x1b[3GX\x1b[GY\x1b[0GZ\x1b[120G"},
      {"ChtGoesToTheNextTabStops", "A\x1b[IB\x1b[2IC\x1b[0ID\x1b[3;8H\x1b[IE\x1b[3;78H\x1b[5I"},
      {"VpaSetsTheRowAndKeepsTheColumn", "\x1b[1;7HA\x1b[4dB\x1b[dC\x1b[0dD"},
      {"IlPushesTheRowsBelowDown", Rows(25) + "\x1b[3;5H\x1b[2Lnew\x1b[24;9H\x1b[5Llast"},
      {"IlOpensRowsInThePenBackground", Rows(6) + "\x1b[2;3H\x1b[44m\x1b[L\x1b[0mx"},
      {"DlPullsTheRowsBelowUp", Rows(25) + "\x1b[3;5H\x1b[2Mhere\x1b[22;2H\x1b[9M\x1b[0Mz"},
      {"DlOpensRowsInThePenBackground", Rows(25) + "\x1b[10H\x1b[41m\x1b[3M"},
      {"IchShiftsTheRestOfTheLineRight", "ABCDEFGH\x1b[3G\x1b[2@xy\x1b[2;1Habc\x1b[2;2H\x1b[@\x1b[0@"},
      {"IchPushesGlyphsOffTheLineEnd", "\x1b[1;70H0123456789\x1b[1;72H\x1b[4@\x1b[1;1H"},
      {"DchShiftsTheRestOfTheLineLeft", "ABCDEFGH\x1b[3G\x1b[2Pz\x1b[2;1Habcdef\x1b[2;2H\x1b[P\x1b[0P"},
      {"DchFillsTheLineEndInThePenBackground", "ABCDEFGH\x1b[2G\x1b[42m\x1b[3P"},
      {"EchErasesInThePenColours", "ABCDEFGH\x1b[3G\x1b[41m\x1b[3X\x1b[0mq\x1b[2;1Hxyz\x1b[2;2H\x1b[X\x1b[0X"},
      {"EchStopsAtTheLineEnd", "\x1b[1;75Habcde\x1b[1;76H\x1b[99X"},
      {"ColouredArtEditedInPlace",
       "\x1b[1;33;44mTitle\x1b[0m\r\n\x1b[31mone\r\ntwo\r\nthree\x1b[2;1H\x1b[L\x1b[32minserted\x1b[4;1H\x1b[M"
       "\x1b[1;3H\x1b[1P\x1b[5G\x1b[2@\x1b[35m!!\x1b[3d\x1b[12G\x1b[2X"},
  };
  return cases;
}

void ExpectSameCells(const ConvertedArt& converted, const Emulator& emulator) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t at = CellIndex(row, column);
      const auto [glyph, attribute] = emulator.CellAt(row, column);
      ASSERT_EQ(converted.cells[at], glyph) << "glyph at " << row << "," << column;
      // A blank shows only its background.
      const std::uint8_t shown = glyph == ' ' ? 0xF0 : 0xFF;
      ASSERT_EQ(converted.cells[at + 1] & shown, attribute & shown) << "attribute at " << row << "," << column;
    }
  }
}

class EditingFunctions : public ::testing::TestWithParam<EditingCase> {};

TEST_P(EditingFunctions, ConvertToTheCellsAVtEmulatorShows) {
  const std::string& art = GetParam().art;
  const ConvertedArt converted = ConvertAnsiArt(std::vector<std::uint8_t>(art.begin(), art.end()));
  Emulator emulator;
  emulator.Write(art);
  ExpectSameCells(converted, emulator);
}

// A proof sheet of the cursor functions (CUD, CNL, CHT, HVP, ED, EL, IL, DL)
// from an art viewer's test files, with bare LF line ends: the emulator is
// told that LF starts a new line, and is tall enough not to scroll.
TEST(EditingFunctionsOnRealArt, ACursorProofSheetConvertsToTheCellsAVtEmulatorShows) {
  SKIP_WITHOUT_PEER_TESTDATA();
  const std::filesystem::path file = std::filesystem::path(OSTRIVANE_PEER_TESTDATA) / "retrotxt_ecma48_cursor.ans";
  std::ifstream in(file, std::ios::binary);
  const std::string art{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(art.empty());
  const ConvertedArt converted = ConvertAnsiArt(std::vector<std::uint8_t>(art.begin(), art.end()));
  Emulator emulator(60);
  emulator.Write("\x1b[20h" + art);
  ExpectSameCells(converted, emulator);
}

INSTANTIATE_TEST_SUITE_P(AnsiArt, EditingFunctions, ::testing::ValuesIn(EditingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrivane::bsvtool
