// `bsvtool to-ans` as a sysop previews a picture: run on a pseudo-terminal
// and read back through a terminal emulator, cell by cell.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bsv_format.h"
#include "peer_files.h"
#include "pty_harness.h"
#include "terminal/cp437.h"

namespace ostrivane::bsvtool {
namespace {

using ostrivane::testing::TerminalOptions;
using ostrivane::testing::TerminalSession;

// PC colour n is ANSI colour kAnsi[n].
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void ExpectPreviewShows(const ScreenCells& cells, const TerminalSession& session, int firstRow) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t at = CellIndex(row, column);
      const std::uint8_t attribute = cells[at + 1];
      const auto shown = session.CellAt(firstRow + row - 1, column);
      const char32_t glyph = Cp437ToUnicode(cells[at]);
      ASSERT_EQ(shown.glyph, glyph == U'\u00A0' ? U' ' : glyph) << row << "," << column;
      ASSERT_EQ(shown.foregroundIndex, kAnsi[attribute & 0x07]) << row << "," << column;
      ASSERT_EQ(shown.bold, (attribute & 0x08) != 0) << row << "," << column;
      ASSERT_EQ(shown.backgroundIndex, kAnsi[(attribute >> 4) & 0x07]) << row << "," << column;
      ASSERT_EQ(shown.blink, (attribute & 0x80) != 0) << row << "," << column;
    }
  }
}

TEST(PreviewTerminalTest, ThePicturesShowCellForCellInTerminalsOfAnyWidth) {
  for (const char* name : {"introjvq.bsv", "page2.bsv"}) {
    for (int columns : {80, 132}) {
      SCOPED_TRACE(::testing::Message() << name << " on " << columns << " columns");
      const std::string path = (std::filesystem::path(OSTRIVANE_BUILD_DIR) / name).string();
      TerminalOptions options;
      options.columns = columns;
      options.rows = 30;  // the preview ends each row, the last one too, as a shell wants
      TerminalSession session({OSTRIVANE_BSVTOOL, "to-ans", path}, options);
      ASSERT_EQ(session.WaitForExit(), 0);
      const std::vector<std::uint8_t> bytes = ReadBytes(path);
      ExpectPreviewShows(ShownCells(ParseScreenImage(bytes)), session, 1);
      EXPECT_EQ(session.cursorRow(), 26);
      EXPECT_EQ(session.cursorColumn(), 1);
      // Nothing of the picture's colours runs on past its 80 columns.
      if (columns > 80) {
        EXPECT_EQ(session.CellAt(2, 81).backgroundIndex, std::nullopt);
      }
    }
  }
}

TEST(PreviewTerminalTest, ControlGlyphsShowAsThePcDrewThem) {
  SKIP_WITHOUT_PEER_TESTDATA();
  const std::string path = PeerFile("ebs_charset.bsv").string();
  TerminalOptions options;
  options.rows = 30;
  TerminalSession session({OSTRIVANE_BSVTOOL, "to-ans", path}, options);
  ASSERT_EQ(session.WaitForExit(), 0);
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  ExpectPreviewShows(ShownCells(ParseScreenImage(bytes)), session, 1);
}

}  // namespace
}  // namespace ostrivane::bsvtool
