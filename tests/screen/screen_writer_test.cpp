#include "screen/screen_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "base/control_bytes.h"
#include "case_names.h"
#include "screen/screen_seen.h"
#include "screen/screen_test_support.h"

namespace ostrivane {
namespace {

using namespace ostrivane::testing;

class ScreenWriterTest : public ScreenFixture {};

// --- glyphs, wrapping and scrolling ----------------------------------------

TEST_F(ScreenWriterTest, EightyGlyphsThenALineEndBreakOnce) {
  Prepared();
  writer.WriteText(std::string(80, 'x'));
  EXPECT_EQ(Cursor(), (Position{1, 81}));
  writer.NewLine();
  EXPECT_EQ(Cursor(), (Position{2, 1}));
  EXPECT_TRUE(RowIs(2, ' ', 0x07));
}

TEST_F(ScreenWriterTest, EightyGlyphsThenALineEndByteBreakOnce) {
  Prepared();
  for (int i = 0; i < 80; ++i) writer.WriteChar('x');
  writer.WriteChar(0x0A);
  EXPECT_EQ(Cursor(), (Position{2, 1}));
}

TEST_F(ScreenWriterTest, The81stGlyphWrapsToTheNextRow) {
  Prepared();
  writer.WriteText(std::string(80, 'x') + "y");
  EXPECT_EQ(screen.frame().at(2, 1).glyph, 'y');
  EXPECT_EQ(Cursor(), (Position{2, 2}));
  EXPECT_EQ(screen.frame().at(1, 80).glyph, 'x');
}

TEST_F(ScreenWriterTest, LineEndOnRow24ScrollsTheWindowAndKeepsRow25) {
  MarkRows();
  screen.SetColours(14, 1);
  screen.MoveCursor(24, 5);
  writer.NewLine();

  for (int row = 1; row <= 23; ++row) {
    EXPECT_TRUE(RowIs(row, static_cast<char>('A' + row), static_cast<std::uint8_t>(row + 1)))
        << "row " << row;
  }
  EXPECT_TRUE(RowIs(24, ' ', 0x1E));
  EXPECT_TRUE(RowIs(25, 'Y', 25));
  EXPECT_EQ(Cursor(), (Position{24, 1}));
}

TEST_F(ScreenWriterTest, GlyphsOnRow25StayThereUntilALineEndScrolls) {
  MarkRows();
  screen.MoveCursor(25, 1);
  writer.WriteText("abc");
  EXPECT_EQ(RowText(25).substr(0, 4), "abcY");
  EXPECT_EQ(screen.frame().at(24, 1).glyph, 'X');
  writer.NewLine();
  EXPECT_EQ(Cursor(), (Position{24, 1}));
  EXPECT_EQ(RowText(25).substr(0, 4), "abcY");
  EXPECT_EQ(screen.frame().at(23, 1).glyph, 'X');
  EXPECT_TRUE(RowIs(24, ' ', 0x07));
}

TEST_F(ScreenWriterTest, AGlyphPastColumn80OfRow25ScrollsAndContinuesOnRow24) {
  MarkRows();
  screen.MoveCursor(25, 80);
  writer.WriteText("pq");
  EXPECT_EQ(screen.frame().at(25, 80).glyph, 'p');
  EXPECT_EQ(screen.frame().at(24, 1).glyph, 'q');
  EXPECT_EQ(Cursor(), (Position{24, 2}));
  EXPECT_EQ(screen.frame().at(23, 1).glyph, 'X');
  EXPECT_EQ(screen.frame().at(25, 1).glyph, 'Y');
}

// --- control bytes in text ---------------------------------------------------

TEST_F(ScreenWriterTest, BellByteRingsAndWritesNothing) {
  screen.MoveCursor(3, 3);
  const auto before = Cells();
  writer.WriteText(Bytes({0x07}));
  EXPECT_EQ(output.bells, 1);
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(Cursor(), (Position{3, 3}));
}

class GlyphControlByteTest : public ScreenWriterTest, public ::testing::WithParamInterface<int> {};

TEST_P(GlyphControlByteTest, ShowsItsGlyphInText) {
  screen.SetColours(11);
  writer.WriteText(Bytes({GetParam()}));
  EXPECT_EQ(screen.frame().at(1, 1).glyph, GetParam());
  EXPECT_EQ(screen.frame().at(1, 1).attribute, 0x0B);
  EXPECT_EQ(Cursor(), (Position{1, 2}));
  EXPECT_FALSE(screen.keyLegendOn());
  EXPECT_EQ(output.bells, 0);
}

INSTANTIATE_TEST_SUITE_P(Bytes, GlyphControlByteTest,
                         ::testing::Values(0x00, 0x01, 0x06, 0x08, 0x0E, 0x15, 0x1A, 0x1B, 0xFF),
                         [](const auto& info) { return "Byte" + testing::HexName(info.param); });

TEST_F(ScreenWriterTest, LineFeedEndsTheLine) {
  screen.MoveCursor(4, 10);
  writer.WriteText(Bytes({'a', 0x0A, 'b'}));
  EXPECT_EQ(screen.frame().at(4, 10).glyph, 'a');
  EXPECT_EQ(screen.frame().at(5, 1).glyph, 'b');
  EXPECT_EQ(Cursor(), (Position{5, 2}));
}

TEST_F(ScreenWriterTest, HomeByteGoesToTheWindowsTopLeft) {
  screen.MoveCursor(17, 40);
  writer.WriteChar(0x0B);
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

TEST_F(ScreenWriterTest, ClearWindowByteBlanksTheWindowAndRefreshesTheLegendRow) {
  MarkRows();
  screen.SetColours(15, 1);
  screen.MoveCursor(12, 12);
  writer.WriteChar(0x0C);
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(RowIs(row, ' ', 0x1F)) << "row " << row;
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

struct TabCase {
  int startColumn;
  int endColumn;
};

class TabTest : public ScreenWriterTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabTest, WritesBlanksToTheNextTabStop) {
  MarkRows();
  screen.SetColours(2);
  screen.MoveCursor(3, GetParam().startColumn);
  writer.WriteChar(0x09);
  EXPECT_EQ(Cursor(), (Position{3, GetParam().endColumn}));
  for (int column = GetParam().startColumn; column < GetParam().endColumn; ++column) {
    EXPECT_EQ(screen.frame().at(3, column).glyph, ' ') << "column " << column;
    EXPECT_EQ(screen.frame().at(3, column).attribute, 0x02) << "column " << column;
  }
  if (GetParam().endColumn <= 80) {
    EXPECT_EQ(screen.frame().at(3, GetParam().endColumn).glyph, 'C');
  }
  EXPECT_EQ(screen.frame().at(4, 1).glyph, 'D');
}

INSTANTIATE_TEST_SUITE_P(Columns, TabTest,
                         ::testing::Values(TabCase{1, 9}, TabCase{2, 9}, TabCase{8, 9}, TabCase{9, 17},
                                           TabCase{72, 73}, TabCase{73, 81}, TabCase{80, 81}),
                         [](const auto& info) { return "FromColumn" + testing::NumberName(info.param.startColumn); });

TEST_F(ScreenWriterTest, TabAtThePendingWrapColumnBreaksFirst) {
  writer.WriteText(std::string(80, 'x'));
  writer.WriteChar(0x09);
  EXPECT_EQ(Cursor(), (Position{2, 9}));
}

struct CursorMoveCase {
  Position start;
  int byte;
  Position end;
};

class CursorByteTest : public ScreenWriterTest, public ::testing::WithParamInterface<CursorMoveCase> {};

TEST_P(CursorByteTest, MovesWithinTheWindowOnly) {
  Prepared();
  screen.MoveCursor(GetParam().start.row, std::min(GetParam().start.column, 80));
  if (GetParam().start.column == 81) writer.WriteChar('x');  // into the pending-wrap state
  ASSERT_EQ(Cursor(), GetParam().start);
  const auto before = Cells();
  writer.WriteChar(static_cast<std::uint8_t>(GetParam().byte));
  EXPECT_EQ(Cursor(), GetParam().end);
  EXPECT_EQ(Cells(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, CursorByteTest,
    ::testing::Values(CursorMoveCase{{1, 1}, 0x1D, {1, 1}}, CursorMoveCase{{5, 1}, 0x1D, {4, 80}},
                      CursorMoveCase{{5, 9}, 0x1D, {5, 8}}, CursorMoveCase{{24, 80}, 0x1C, {24, 80}},
                      CursorMoveCase{{5, 80}, 0x1C, {6, 1}}, CursorMoveCase{{5, 9}, 0x1C, {5, 10}},
                      CursorMoveCase{{5, 81}, 0x1C, {6, 1}}, CursorMoveCase{{5, 81}, 0x1D, {5, 80}},
                      CursorMoveCase{{1, 5}, 0x1E, {1, 5}}, CursorMoveCase{{5, 5}, 0x1E, {4, 5}},
                      CursorMoveCase{{24, 5}, 0x1F, {24, 5}}, CursorMoveCase{{5, 5}, 0x1F, {6, 5}},
                      CursorMoveCase{{25, 1}, 0x1D, {25, 1}}, CursorMoveCase{{25, 80}, 0x1C, {25, 80}},
                      CursorMoveCase{{25, 5}, 0x1E, {25, 5}}, CursorMoveCase{{25, 5}, 0x1F, {25, 5}}),
    [](const auto& info) {
      return "Byte" + testing::HexName(static_cast<unsigned>(info.param.byte)) + "_AtRow" +
             testing::NumberName(info.param.start.row) + "_Column" + testing::NumberName(info.param.start.column);
    });

// --- FitItem -----------------------------------------------------------------

TEST_F(ScreenWriterTest, AnItemThatDoesNotFitStartsOnAFreshLine) {
  screen.MoveCursor(7, 42);
  writer.FitItem(45);
  EXPECT_EQ(Cursor(), (Position{8, 1}));
}

TEST_F(ScreenWriterTest, AnItemThatFitsExactlyLeavesThePendingWrap) {
  screen.MoveCursor(7, 42);
  const std::string item(39, 'i');
  writer.FitItem(item.size());
  EXPECT_EQ(Cursor(), (Position{7, 42}));
  writer.WriteText(item);
  EXPECT_EQ(Cursor(), (Position{7, 81}));
  EXPECT_EQ(screen.frame().at(7, 80).glyph, 'i');
}

TEST_F(ScreenWriterTest, AnItemLongerThanALineFromColumn1WrapsWithoutALineEndFirst) {
  screen.MoveCursor(3, 1);
  const std::string item = std::string(80, 'a') + "bbbbb";
  writer.FitItem(item.size());
  EXPECT_EQ(Cursor(), (Position{3, 1}));
  writer.WriteText(item);
  EXPECT_EQ(RowText(3), std::string(80, 'a'));
  EXPECT_EQ(RowText(4).substr(0, 6), "bbbbb ");
  EXPECT_EQ(Cursor(), (Position{4, 6}));
}

TEST_F(ScreenWriterTest, InThePendingWrapStateAnyItemStartsOnTheNextLine) {
  writer.WriteText(std::string(80, 'x'));
  writer.FitItem(0);
  EXPECT_EQ(Cursor(), (Position{1, 81}));
  writer.FitItem(1);
  EXPECT_EQ(Cursor(), (Position{2, 1}));
}

TEST_F(ScreenWriterTest, FitItemOnTheWindowsBottomRowScrolls) {
  MarkRows();
  screen.MoveCursor(24, 70);
  writer.FitItem(20);
  EXPECT_EQ(Cursor(), (Position{24, 1}));
  EXPECT_EQ(screen.frame().at(23, 1).glyph, 'X');
}

// --- echo mode ---------------------------------------------------------------

TEST_F(ScreenWriterTest, EchoModeShowsControlBytesAsGlyphs) {
  screen.MoveCursor(3, 1);
  writer.SetEchoMode(true);
  const std::string controls = Bytes({0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x1C, 0x1D, 0x1E, 0x1F, 0x08, 0x15});
  writer.WriteText(controls);
  EXPECT_EQ(RowText(3).substr(0, controls.size()), controls);
  EXPECT_EQ(Cursor(), (Position{3, static_cast<int>(controls.size()) + 1}));
  EXPECT_EQ(output.bells, 0);
  EXPECT_FALSE(screen.keyLegendOn());
}

TEST_F(ScreenWriterTest, EchoModeStillEndsTheLineOnCarriageReturn) {
  screen.MoveCursor(3, 7);
  writer.SetEchoMode(true);
  writer.WriteChar(0x0D);
  EXPECT_EQ(Cursor(), (Position{4, 1}));
}

TEST_F(ScreenWriterTest, EchoPrefixTwiceShowsTheFFGlyph) {
  writer.SetEchoMode(true);
  writer.WriteChar(0xFF);
  EXPECT_EQ(Cursor(), (Position{1, 1}));  // the prefix alone shows nothing
  writer.WriteChar(0xFF);
  EXPECT_EQ(screen.frame().at(1, 1).glyph, 0xFF);
  EXPECT_EQ(Cursor(), (Position{1, 2}));
}

TEST_F(ScreenWriterTest, EchoPrefixWithEraseLeftBlanksTheCellBefore) {
  screen.SetColours(3);
  writer.SetEchoMode(true);
  writer.WriteText("ab");
  screen.SetColours(5);
  writer.WriteText(Bytes({0xFF, 0x08}));
  EXPECT_EQ(Cursor(), (Position{1, 2}));
  EXPECT_EQ(screen.frame().at(1, 2).glyph, ' ');
  EXPECT_EQ(screen.frame().at(1, 2).attribute, 0x05);
  EXPECT_EQ(screen.frame().at(1, 1).glyph, 'a');
  writer.WriteText(Bytes({0xFF, 0x08, 0xFF, 0x08}));  // the second finds column 1
  EXPECT_EQ(Cursor(), (Position{1, 1}));
  EXPECT_EQ(screen.frame().at(1, 1).glyph, ' ');
}

TEST_F(ScreenWriterTest, EchoPrefixWithTheLegendByteTogglesTheLegend) {
  screen.MoveCursor(4, 4);
  writer.SetEchoMode(true);
  writer.WriteText(Bytes({0xFF, 0x15}));
  EXPECT_TRUE(screen.keyLegendOn());
  EXPECT_EQ(RowText(25), LegendText());
  EXPECT_EQ(Cursor(), (Position{4, 4}));
}

TEST_F(ScreenWriterTest, EchoPrefixPerformsOtherActions) {
  screen.MoveCursor(5, 10);
  writer.SetEchoMode(true);
  writer.WriteText(Bytes({0xFF, 0x07, 0xFF, 0x1E, 0xFF, 0x09}));
  EXPECT_EQ(output.bells, 1);
  EXPECT_EQ(Cursor(), (Position{4, 17}));
}

TEST_F(ScreenWriterTest, EchoPrefixWithAnyOtherByteDoesNothing) {
  screen.MoveCursor(5, 10);
  writer.SetEchoMode(true);
  const auto before = Cells();
  writer.WriteText(Bytes({0xFF, 'A', 0xFF, 0x01, 0xFF, 0x80}));
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(Cursor(), (Position{5, 10}));
  writer.WriteChar('B');  // the prefix is spent
  EXPECT_EQ(screen.frame().at(5, 10).glyph, 'B');
}

TEST_F(ScreenWriterTest, LeavingEchoModeForgetsAHalfWrittenPrefix) {
  writer.SetEchoMode(true);
  writer.WriteChar(0xFF);
  writer.SetEchoMode(false);
  writer.SetEchoMode(true);
  writer.WriteChar('Q');
  EXPECT_EQ(screen.frame().at(1, 1).glyph, 'Q');
}

// --- redirected standard output --------------------------------------------

class RedirectedTest : public ScreenWriterTest {
 protected:
  void SetUp() override {
    facts.stdoutRedirected = true;
    Prepared();
  }
};

TEST_F(RedirectedTest, TextAndALineEndGoToStandardOutputOnly) {
  MarkRows();
  const auto before = Cells();
  writer.FitItem(2);
  writer.WriteText("AB");
  writer.NewLine();
  EXPECT_EQ(output.standardOutput, Bytes({0x41, 0x42, 0x0D, 0x0A}));
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

TEST_F(RedirectedTest, ByteValuesPassUnchangedExceptLineEnds) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  writer.WriteText(all);

  std::string expected;
  for (int byte = 0; byte < 256; ++byte) {
    expected += (byte == 0x0A || byte == 0x0D) ? std::string("\r\n") : std::string(1, static_cast<char>(byte));
  }
  EXPECT_EQ(output.standardOutput, expected);
  EXPECT_EQ(output.writeCalls, 1);  // one write for the whole string
  EXPECT_EQ(output.bells, 0);
}

// A line end anywhere in a text of any length, among the glyph bytes
// nearest to a control and the highest ones, comes out as CR LF.
TEST_F(RedirectedTest, ALineEndAtAnyPlaceOfAnyLengthComesOutAsAPair) {
  for (const char fill : {'\x20', '\x7F', '\x80', '\xFF'}) {
    for (const char lineEnd : {'\n', '\r'}) {
      for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
          std::string text(length, fill);
          text[at] = lineEnd;
          output.standardOutput.clear();
          writer.WriteText(text);
          SCOPED_TRACE(::testing::Message() << "fill " << int(static_cast<unsigned char>(fill)) << ", length "
                                            << length << ", line end at " << at);
          ASSERT_EQ(output.standardOutput, std::string(at, fill) + "\r\n" + std::string(length - at - 1, fill));
          ASSERT_EQ(writer.outputColumn(), static_cast<int>(length - at));
        }
      }
    }
  }
}

// The search behind redirected text, the cell path and typed-ahead input:
// every control byte at every place, among the glyph bytes nearest to a
// control and the highest ones; and texts that are all glyphs.
TEST(FirstControlByte, FindsTheFirstByteBelow20hAtAnyPlace) {
  for (const char fill : {'\x20', '\x7F', '\x80', '\xFF'}) {
    for (std::size_t length = 0; length <= 24; ++length) {
      SCOPED_TRACE(::testing::Message() << "fill " << int(static_cast<unsigned char>(fill)) << ", length " << length);
      const std::string glyphs(length, fill);
      ASSERT_EQ(FirstControlByte(glyphs), length);
      for (std::size_t at = 0; at < length; ++at) {
        for (const char control : {'\x00', '\x0D', '\x1F'}) {
          std::string text = glyphs;
          text[at] = control;
          if (at + 1 < length) text[length - 1] = '\x0A';  // a later control must not win
          ASSERT_EQ(FirstControlByte(text), at) << "control " << int(control) << " at " << at;
        }
      }
    }
  }
}

TEST_F(RedirectedTest, WriteCharSendsLineEndsAsPairs) {
  writer.WriteChar(0x0D);
  writer.WriteChar(0x0A);
  writer.WriteChar(0x07);
  EXPECT_EQ(output.standardOutput, Bytes({0x0D, 0x0A, 0x0D, 0x0A, 0x07}));
}

struct OutputColumnCase {
  const char* name;
  std::string bytes;
  int column;
};

class OutputColumnTest : public RedirectedTest,
                         public ::testing::WithParamInterface<OutputColumnCase> {};

TEST_P(OutputColumnTest, CountsWhatWasWritten) {
  writer.WriteText(GetParam().bytes);
  EXPECT_EQ(writer.outputColumn(), GetParam().column);
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, OutputColumnTest,
    ::testing::Values(OutputColumnCase{"Glyphs", "AB", 3}, OutputColumnCase{"TabFrom1", "\t", 9},
                      OutputColumnCase{"TabFrom3", "ab\t", 9}, OutputColumnCase{"TabFrom8", "1234567\t", 9},
                      OutputColumnCase{"TabFrom9", "12345678\t", 17},
                      OutputColumnCase{"CarriageReturn", "abc\r", 1}, OutputColumnCase{"LineFeed", "abc\nd", 2},
                      OutputColumnCase{"Home", "abc\x0B", 1}, OutputColumnCase{"ClearWindow", "abc\x0C", 1},
                      OutputColumnCase{"BellCounts", "a\x07", 3}, OutputColumnCase{"CursorByteCounts", "a\x1D", 3},
                      OutputColumnCase{"NoWrapping", std::string(100, 'w'), 101}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RedirectedTest, FitItemUsesTheOutputColumn) {
  writer.WriteText(std::string(41, 'x'));  // output column 42
  writer.FitItem(39);
  EXPECT_EQ(output.standardOutput, std::string(41, 'x'));
  writer.FitItem(40);
  EXPECT_EQ(output.standardOutput, std::string(41, 'x') + "\r\n");
  EXPECT_EQ(writer.outputColumn(), 1);
  writer.FitItem(500);  // a fresh line is never broken
  EXPECT_EQ(output.standardOutput, std::string(41, 'x') + "\r\n");
}

TEST_F(RedirectedTest, FitItemPastTheLastColumnBreaksForAnyItem) {
  writer.WriteText(std::string(100, 'x'));
  writer.FitItem(1);
  EXPECT_EQ(output.standardOutput.substr(100), "\r\n");
}

TEST_F(RedirectedTest, ScreenOperationsStillActOnTheCells) {
  screen.SetColours(10);
  screen.MoveCursor(5, 5);
  EXPECT_EQ(Cursor(), (Position{5, 5}));
  screen.ClearScreen();
  EXPECT_TRUE(RowIs(1, ' ', 0x0A));
  EXPECT_TRUE(output.standardOutput.empty());
}

TEST_F(RedirectedTest, EchoStaysOnTheScreenWhileStandardInputIsTheTerminal) {
  screen.MoveCursor(6, 1);
  writer.SetEchoMode(true);
  writer.WriteText("typed");
  writer.NewLine();
  EXPECT_EQ(RowText(6).substr(0, 5), "typed");
  EXPECT_EQ(Cursor(), (Position{7, 1}));
  EXPECT_TRUE(output.standardOutput.empty());
}

TEST_F(RedirectedTest, EchoShowsNothingWhenStandardInputIsRedirectedToo) {
  facts.stdinRedirected = true;
  screen.MoveCursor(6, 1);
  const auto before = Cells();
  writer.SetEchoMode(true);
  writer.WriteText("typed");
  writer.WriteText(Bytes({0xFF, 0x15}));
  writer.NewLine();
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(Cursor(), (Position{6, 1}));
  EXPECT_TRUE(output.standardOutput.empty());
  EXPECT_FALSE(screen.keyLegendOn());
}

// --- the platform console ----------------------------------------------------

TEST_F(ScreenWriterTest, ConsoleTextKeepsEachCellsAttribute) {
  MarkRows();
  screen.MoveCursor(4, 78);
  writer.WriteConsoleText("xyz");
  EXPECT_EQ(screen.frame().at(4, 78).glyph, 'x');
  EXPECT_EQ(screen.frame().at(4, 78).attribute, 4);
  EXPECT_EQ(screen.frame().at(4, 80).glyph, 'z');
  EXPECT_EQ(screen.frame().at(4, 80).attribute, 4);
  EXPECT_EQ(Cursor(), (Position{4, 81}));
  writer.WriteConsoleText("w");  // the pending wrap, as for glyphs
  EXPECT_EQ(screen.frame().at(5, 1).glyph, 'w');
  EXPECT_EQ(screen.frame().at(5, 1).attribute, 5);
  EXPECT_EQ(Cursor(), (Position{5, 2}));
}

TEST_F(ScreenWriterTest, ConsoleTextLineEndsMoveDownAndScrollAtTheWindowsBottom) {
  MarkRows();
  screen.MoveCursor(22, 10);
  writer.WriteConsoleText("a\r\nb\r\n");
  EXPECT_EQ(screen.frame().at(22, 10).glyph, 'a');
  EXPECT_EQ(screen.frame().at(23, 1).glyph, 'b');
  EXPECT_EQ(Cursor(), (Position{24, 1}));
  writer.WriteConsoleText("c\r\n");
  EXPECT_EQ(Cursor(), (Position{24, 1}));
  EXPECT_EQ(screen.frame().at(23, 1).glyph, 'c');  // row 24 scrolled up
  EXPECT_EQ(screen.frame().at(23, 1).attribute, 24);
  EXPECT_EQ(screen.frame().at(22, 1).glyph, 'b');
  EXPECT_TRUE(RowIs(25, 'Y', 25));
}

TEST_F(ScreenWriterTest, ConsoleTextLineFeedOnRow25ScrollsAndLandsOnRow24) {
  MarkRows();
  screen.MoveCursor(25, 1);
  writer.WriteConsoleText("k\r\n");
  EXPECT_EQ(Cursor(), (Position{24, 1}));
  EXPECT_EQ(screen.frame().at(25, 1).glyph, 'k');
  EXPECT_EQ(screen.frame().at(23, 1).glyph, 'X');
}

TEST_F(ScreenWriterTest, ConsoleTextLineFeedKeepsTheColumn) {
  screen.MoveCursor(3, 10);
  writer.WriteConsoleText("\n");
  EXPECT_EQ(Cursor(), (Position{4, 10}));
}

TEST_F(ScreenWriterTest, ConsoleTextRingsTheBellAndShowsOtherControlBytes) {
  screen.MoveCursor(2, 1);
  writer.SetEchoMode(true);
  writer.WriteConsoleText(Bytes({0x07, 0x09, 0xFF, 0x08}));
  EXPECT_EQ(output.bells, 1);
  EXPECT_EQ(screen.frame().at(2, 1).glyph, 0x09);
  EXPECT_EQ(screen.frame().at(2, 2).glyph, 0xFF);
  EXPECT_EQ(screen.frame().at(2, 3).glyph, 0x08);
  EXPECT_EQ(Cursor(), (Position{2, 4}));
}

TEST_F(ScreenWriterTest, ConsoleTextNeedsNoPreparation) {
  writer.WriteConsoleText("*Break*\r\n");
  EXPECT_FALSE(IsPrepared(screen));
  EXPECT_TRUE(output.standardOutput.empty());
  EXPECT_EQ(RowText(1).substr(0, 8), "*Break* ");
  EXPECT_EQ(Cursor(), (Position{2, 1}));
}

// The report goes out as it stands, a lone LF or CR included; the cells
// stay, and the cursor comes along once for each CR LF without scrolling.
TEST_F(ScreenWriterTest, RedirectedConsoleTextGoesToStandardOutputAndTheCursorFollows) {
  facts.stdoutRedirected = true;
  MarkRows();
  screen.MoveCursor(22, 40);
  const auto before = Cells();
  const std::string report = "Report\r\nline\n\r\x07two\r\n\r\n";
  writer.SetEchoMode(true);  // an abandoned line input's echo mode does not matter
  writer.WriteConsoleText(report);
  EXPECT_EQ(output.standardOutput, report);
  EXPECT_EQ(output.bells, 0);
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(Cursor(), (Position{24, 1}));
}

// --- a whole text equals its bytes written one at a time --------------------

struct ScreenPair {
  RecordingConsole blockOutput, byteOutput;
  ConsoleFacts facts;
  TextScreen blockScreen, byteScreen;
  ScreenWriter block{blockScreen, blockOutput, facts};
  ScreenWriter bytes{byteScreen, byteOutput, facts};
};

std::string RandomText(std::mt19937& random) {
  // Mostly glyphs, with every control byte and the FFh prefix now and then.
  std::uniform_int_distribution<int> length(0, 200);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> control(0x00, 0x1F);
  std::uniform_int_distribution<int> glyph(0x20, 0xFF);
  std::string text(static_cast<std::size_t>(length(random)), ' ');
  for (char& byte : text) {
    const int pick = kind(random);
    byte = static_cast<char>(pick == 0 ? control(random) : pick == 1 ? 0xFF : glyph(random));
  }
  return text;
}

TEST(ScreenWriterWholeText, EqualsWritingByteByByte) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> row(1, 25);
  std::uniform_int_distribution<int> column(1, 81);
  std::uniform_int_distribution<int> colour(0, 31);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int round = 0; round < 2000; ++round) {
    ScreenPair pair;
    const bool echo = coin(random) == 0;
    const bool legend = coin(random) == 0;
    const int startRow = row(random);
    const int startColumn = column(random);
    const int foreground = colour(random);
    for (ScreenWriter* writer : {&pair.block, &pair.bytes}) {
      TextScreen& screen = writer->screen();
      if (legend) screen.ToggleKeyLegend();
      screen.SetColours(foreground);
      if (!legend || startRow != 25) screen.MoveCursor(startRow, std::min(startColumn, 80));
      if (startColumn == 81) writer->WriteText(std::string(1, 'p'));
      writer->SetEchoMode(echo);
    }
    for (int piece = 0; piece < 4; ++piece) {
      const std::string text = RandomText(random);
      pair.block.WriteText(text);
      for (char byte : text) pair.bytes.WriteChar(static_cast<std::uint8_t>(byte));
    }
    SCOPED_TRACE(::testing::Message() << "round " << round);
    ASSERT_EQ(pair.blockScreen.frame().cells, pair.byteScreen.frame().cells);
    ASSERT_EQ(pair.blockScreen.cursorRow(), pair.byteScreen.cursorRow());
    ASSERT_EQ(pair.blockScreen.cursorColumn(), pair.byteScreen.cursorColumn());
    ASSERT_EQ(pair.blockScreen.keyLegendOn(), pair.byteScreen.keyLegendOn());
    ASSERT_EQ(pair.blockOutput.bells, pair.byteOutput.bells);
  }
}

TEST(ScreenWriterWholeText, RedirectedTextEqualsWritingByteByByte) {
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    ScreenPair pair;
    pair.facts.stdoutRedirected = true;
    for (int piece = 0; piece < 3; ++piece) {
      const std::string text = RandomText(random);
      pair.block.WriteText(text);
      for (char byte : text) pair.bytes.WriteChar(static_cast<std::uint8_t>(byte));
    }
    SCOPED_TRACE(::testing::Message() << "round " << round);
    ASSERT_EQ(pair.blockOutput.standardOutput, pair.byteOutput.standardOutput);
    ASSERT_EQ(pair.block.outputColumn(), pair.bytes.outputColumn());
  }
}

}  // namespace
}  // namespace ostrivane
