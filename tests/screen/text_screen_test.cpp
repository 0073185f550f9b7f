#include "base/control_bytes.h"
#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/run_ending.h"

namespace ostrivane {
namespace {

class RecordingOutput : public ConsoleOutput {
 public:
  void WriteStandardOutput(std::string_view bytes) override {
    standardOutput += bytes;
    ++writeCalls;
  }
  void RingBell() override { ++bells; }

  std::string standardOutput;
  int writeCalls = 0;
  int bells = 0;
};

std::optional<std::uint16_t> RaisedCode(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunEnding& ending) {
    if (ending.kind() != RunEnding::Kind::Error) throw;
    return ending.code();
  }
  return std::nullopt;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out += static_cast<char>(value);
  return out;
}

struct Position {
  int row;
  int column;
  friend bool operator==(const Position&, const Position&) = default;
};

std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(" << p.row << ", " << p.column << ")";
}

class TextScreenTest : public ::testing::Test {
 protected:
  Position Cursor() const { return {screen.cursorRow(), screen.cursorColumn()}; }

  std::string RowText(int row) const {
    std::string text;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      text += static_cast<char>(screen.charAt(row, column));
    }
    return text;
  }

  bool RowIs(int row, char character, std::uint8_t attribute) const {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      if (screen.charAt(row, column) != static_cast<std::uint8_t>(character) ||
          screen.attributeAt(row, column) != attribute) {
        return false;
      }
    }
    return true;
  }

  // Each row r gets the letter 'A' + r - 1 in attribute r, as an image load
  // would put it there (straight into text memory).
  void MarkRows() {
    auto memory = screen.textMemory();
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (int column = 1; column <= TextScreen::kColumns; ++column) {
        const std::size_t offset = ((row - 1) * TextScreen::kColumns + (column - 1)) * 2;
        memory[offset] = static_cast<std::uint8_t>('A' + row - 1);
        memory[offset + 1] = static_cast<std::uint8_t>(row);
      }
    }
  }

  std::vector<std::uint8_t> Cells() const {
    auto cells = screen.cellMemory();
    return {cells.begin(), cells.end()};
  }

  void Prepared() { screen.ClearScreen(); }

  RecordingOutput output;
  ConsoleFacts facts;
  TextScreen screen{output, facts};
};

// --- start-up and preparation ----------------------------------------------

TEST_F(TextScreenTest, StartUpSetsGeometryColoursAndABlankTextMemory) {
  for (auto& byte : screen.textMemory()) byte = 0xAB;
  screen.ScreenStartUp({.cursorRow = 3, .cursorColumn = 10, .cursorShape = CursorShape::HalfBlock});

  EXPECT_EQ(screen.screenColumns(), 80);
  EXPECT_EQ(screen.screenRows(), 25);
  EXPECT_EQ(screen.windowTop(), 1);
  EXPECT_EQ(screen.windowBottom(), 24);
  EXPECT_EQ(screen.foreground(), 7);
  EXPECT_EQ(screen.background(), 0);
  EXPECT_EQ(screen.border(), 0);
  EXPECT_EQ(screen.attribute(), 0x07);
  EXPECT_EQ(Cursor(), (Position{3, 10}));
  EXPECT_EQ(screen.startCursorShape(), CursorShape::HalfBlock);
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_FALSE(screen.prepared());
  EXPECT_FALSE(screen.keyLegendOn());
  auto memory = screen.textMemory();
  ASSERT_EQ(memory.size(), 16384u);
  for (std::size_t i = 0; i < memory.size(); i += 2) {
    ASSERT_EQ(memory[i], 0x20) << "byte " << i;
    ASSERT_EQ(memory[i + 1], 0x07) << "byte " << i + 1;
  }
  EXPECT_EQ(screen.cellMemory().size(), 4000u);
}

TEST_F(TextScreenTest, ImageWritesIntoTextMemoryDoNotPrepare) {
  MarkRows();
  EXPECT_FALSE(screen.prepared());
  EXPECT_EQ(screen.charAt(7, 1), 'G');
  EXPECT_EQ(screen.attributeAt(7, 1), 7);
}

struct FirstOperation {
  const char* name;
  std::function<void(TextScreen&)> run;
};

class StartOnLastRowTest : public TextScreenTest,
                           public ::testing::WithParamInterface<FirstOperation> {};

TEST_P(StartOnLastRowTest, StartsOnRow24AndScrollsOnceAtTheFirstOperation) {
  screen.ScreenStartUp({.cursorRow = 25, .cursorColumn = 6});
  EXPECT_EQ(Cursor(), (Position{24, 6}));
  MarkRows();  // what the terminal showed before the program

  GetParam().run(screen);
  EXPECT_TRUE(screen.prepared());
  EXPECT_EQ(screen.charAt(23, 10), 'X');  // row 24 moved up
  EXPECT_EQ(screen.charAt(1, 10), 'B');
  EXPECT_TRUE(RowIs(25, 'Y', 25));        // the last row does not scroll

  GetParam().run(screen);  // the preparation is once only
  EXPECT_EQ(screen.charAt(23, 10), 'X');
  EXPECT_EQ(screen.charAt(1, 10), 'B');
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StartOnLastRowTest,
    ::testing::Values(
        FirstOperation{"SetColours", [](TextScreen& s) { s.SetColours(7); }},
        FirstOperation{"MoveCursor", [](TextScreen& s) { s.MoveCursor(std::nullopt, std::nullopt); }},
        FirstOperation{"BellByte", [](TextScreen& s) { s.WriteChar(0x07); }},
        FirstOperation{"ShowCursor", [](TextScreen& s) { s.ShowCursor(CursorShape::Underline); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextScreenTest, StartOnLastRowCursorLandsOnRow24AfterTheScroll) {
  screen.ScreenStartUp({.cursorRow = 25, .cursorColumn = 1});
  MarkRows();
  screen.WriteText("hi");
  EXPECT_EQ(Cursor(), (Position{24, 3}));
  EXPECT_EQ(RowText(24).substr(0, 3), "hi ");
  EXPECT_EQ(screen.charAt(23, 1), 'X');
}

TEST_F(TextScreenTest, StartOffTheLastRowDoesNotScroll) {
  screen.ScreenStartUp({.cursorRow = 24, .cursorColumn = 1});
  MarkRows();
  screen.SetColours(10);
  EXPECT_EQ(screen.charAt(24, 1), 'X');
  EXPECT_EQ(Cursor(), (Position{24, 1}));
}

// --- glyphs, wrapping and scrolling ----------------------------------------

TEST_F(TextScreenTest, EightyGlyphsThenALineEndBreakOnce) {
  Prepared();
  screen.WriteText(std::string(80, 'x'));
  EXPECT_EQ(Cursor(), (Position{1, 81}));
  screen.NewLine();
  EXPECT_EQ(Cursor(), (Position{2, 1}));
  EXPECT_TRUE(RowIs(2, ' ', 0x07));
}

TEST_F(TextScreenTest, EightyGlyphsThenALineEndByteBreakOnce) {
  Prepared();
  for (int i = 0; i < 80; ++i) screen.WriteChar('x');
  screen.WriteChar(0x0A);
  EXPECT_EQ(Cursor(), (Position{2, 1}));
}

TEST_F(TextScreenTest, The81stGlyphWrapsToTheNextRow) {
  Prepared();
  screen.WriteText(std::string(80, 'x') + "y");
  EXPECT_EQ(screen.charAt(2, 1), 'y');
  EXPECT_EQ(Cursor(), (Position{2, 2}));
  EXPECT_EQ(screen.charAt(1, 80), 'x');
}

TEST_F(TextScreenTest, LineEndOnRow24ScrollsTheWindowAndKeepsRow25) {
  MarkRows();
  screen.SetColours(14, 1);
  screen.MoveCursor(24, 5);
  screen.NewLine();

  for (int row = 1; row <= 23; ++row) {
    EXPECT_TRUE(RowIs(row, static_cast<char>('A' + row), static_cast<std::uint8_t>(row + 1)))
        << "row " << row;
  }
  EXPECT_TRUE(RowIs(24, ' ', 0x1E));
  EXPECT_TRUE(RowIs(25, 'Y', 25));
  EXPECT_EQ(Cursor(), (Position{24, 1}));
}

TEST_F(TextScreenTest, GlyphsOnRow25StayThereUntilALineEndScrolls) {
  MarkRows();
  screen.MoveCursor(25, 1);
  screen.WriteText("abc");
  EXPECT_EQ(RowText(25).substr(0, 4), "abcY");
  EXPECT_EQ(screen.charAt(24, 1), 'X');
  screen.NewLine();
  EXPECT_EQ(Cursor(), (Position{24, 1}));
  EXPECT_EQ(RowText(25).substr(0, 4), "abcY");
  EXPECT_EQ(screen.charAt(23, 1), 'X');
  EXPECT_TRUE(RowIs(24, ' ', 0x07));
}

TEST_F(TextScreenTest, AGlyphPastColumn80OfRow25ScrollsAndContinuesOnRow24) {
  MarkRows();
  screen.MoveCursor(25, 80);
  screen.WriteText("pq");
  EXPECT_EQ(screen.charAt(25, 80), 'p');
  EXPECT_EQ(screen.charAt(24, 1), 'q');
  EXPECT_EQ(Cursor(), (Position{24, 2}));
  EXPECT_EQ(screen.charAt(23, 1), 'X');
  EXPECT_EQ(screen.charAt(25, 1), 'Y');
}

struct AdvanceCase {
  int row;
  int expectedRow;
};

class AdvanceLineTest : public TextScreenTest, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(AdvanceLineTest, MovesTheCursorWithoutScrolling) {
  Prepared();
  MarkRows();
  screen.MoveCursor(GetParam().row, 33);
  const auto before = Cells();
  screen.AdvanceLine();
  EXPECT_EQ(Cursor(), (Position{GetParam().expectedRow, 1}));
  EXPECT_EQ(Cells(), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, AdvanceLineTest,
                         ::testing::Values(AdvanceCase{1, 2}, AdvanceCase{23, 24},
                                           AdvanceCase{24, 24}, AdvanceCase{25, 24}));

// --- MoveCursor --------------------------------------------------------------

struct MoveCase {
  std::optional<int> row;
  std::optional<int> column;
};

class MoveCursorRefusedTest : public TextScreenTest,
                              public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveCursorRefusedTest, RaisesError5AndLeavesTheCursor) {
  screen.MoveCursor(7, 12);
  EXPECT_EQ(RaisedCode([&] { screen.MoveCursor(GetParam().row, GetParam().column); }), 5);
  EXPECT_EQ(Cursor(), (Position{7, 12}));
}

INSTANTIATE_TEST_SUITE_P(Bounds, MoveCursorRefusedTest,
                         ::testing::Values(MoveCase{0, 1}, MoveCase{26, 1}, MoveCase{1, 0},
                                           MoveCase{1, 81}, MoveCase{-1, 1}, MoveCase{std::nullopt, 0},
                                           MoveCase{std::nullopt, 81}, MoveCase{0, std::nullopt},
                                           MoveCase{5, 81}, MoveCase{26, 5}));

TEST_F(TextScreenTest, MoveCursorToTheCornersOfTheScreen) {
  screen.MoveCursor(1, 1);
  EXPECT_EQ(Cursor(), (Position{1, 1}));
  screen.MoveCursor(24, 80);
  EXPECT_EQ(Cursor(), (Position{24, 80}));
  screen.MoveCursor(25, 1);
  EXPECT_EQ(Cursor(), (Position{25, 1}));
}

TEST_F(TextScreenTest, AnAbsentCoordinateKeepsTheCurrentOne) {
  screen.MoveCursor(6, 30);
  screen.MoveCursor(9, std::nullopt);
  EXPECT_EQ(Cursor(), (Position{9, 30}));
  screen.MoveCursor(std::nullopt, 4);
  EXPECT_EQ(Cursor(), (Position{9, 4}));
}

TEST_F(TextScreenTest, APendingWrapColumnStaysPendingWhenOnlyTheRowMoves) {
  screen.MoveCursor(2, 1);
  screen.WriteText(std::string(80, 'x'));
  screen.MoveCursor(5, std::nullopt);
  EXPECT_EQ(Cursor(), (Position{5, 81}));
  screen.WriteChar('z');
  EXPECT_EQ(screen.charAt(6, 1), 'z');
}

TEST_F(TextScreenTest, Row25IsRefusedWhileTheLegendIsOn) {
  screen.MoveCursor(3, 3);
  screen.ToggleKeyLegend();
  EXPECT_EQ(RaisedCode([&] { screen.MoveCursor(25, 1); }), 5);
  EXPECT_EQ(Cursor(), (Position{3, 3}));
  screen.ToggleKeyLegend();
  screen.MoveCursor(25, 1);
  EXPECT_EQ(Cursor(), (Position{25, 1}));
}

TEST_F(TextScreenTest, ARefusedMoveDoesNotPrepare) {
  screen.ScreenStartUp({.cursorRow = 25, .cursorColumn = 1});
  EXPECT_EQ(RaisedCode([&] { screen.MoveCursor(0, 1); }), 5);
  EXPECT_FALSE(screen.prepared());
}

// --- SetColours --------------------------------------------------------------

struct ColourCase {
  std::optional<int> foreground;
  std::optional<int> background;
  std::optional<int> border;
};

class SetColoursRefusedTest : public TextScreenTest,
                              public ::testing::WithParamInterface<ColourCase> {};

TEST_P(SetColoursRefusedTest, RaisesError5AndChangesNothing) {
  screen.SetColours(14, 1, 3);
  const auto& c = GetParam();
  EXPECT_EQ(RaisedCode([&] { screen.SetColours(c.foreground, c.background, c.border); }), 5);
  EXPECT_EQ(screen.foreground(), 14);
  EXPECT_EQ(screen.background(), 1);
  EXPECT_EQ(screen.border(), 3);
  EXPECT_EQ(screen.attribute(), 0x1E);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, SetColoursRefusedTest,
    ::testing::Values(ColourCase{32, std::nullopt, std::nullopt}, ColourCase{std::nullopt, 16, std::nullopt},
                      ColourCase{std::nullopt, std::nullopt, 16}, ColourCase{-1, std::nullopt, std::nullopt},
                      ColourCase{std::nullopt, -1, std::nullopt}, ColourCase{std::nullopt, std::nullopt, -1},
                      ColourCase{256, std::nullopt, std::nullopt}, ColourCase{std::nullopt, std::nullopt, std::nullopt},
                      ColourCase{2, 16, std::nullopt}, ColourCase{2, 3, 16}));

struct AttributeCase {
  std::optional<int> foreground;
  std::optional<int> background;
  std::uint8_t attribute;
};

class AttributeTest : public TextScreenTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeTest, FollowsFromTheColours) {
  screen.SetColours(GetParam().foreground, GetParam().background);
  EXPECT_EQ(screen.attribute(), GetParam().attribute);
  screen.WriteChar('a');
  EXPECT_EQ(screen.attributeAt(1, 1), GetParam().attribute);
}

INSTANTIATE_TEST_SUITE_P(Colours, AttributeTest,
                         ::testing::Values(AttributeCase{10, std::nullopt, 0x0A},
                                           AttributeCase{26, std::nullopt, 0x8A},
                                           AttributeCase{14, 9, 0x1E},
                                           AttributeCase{31, 15, 0xFF},
                                           AttributeCase{std::nullopt, 4, 0x47},
                                           AttributeCase{16, 0, 0x80}));

TEST_F(TextScreenTest, SetColoursKeepsTheCellsAlreadyWritten) {
  screen.WriteText("old");
  screen.SetColours(12, 2, 5);
  screen.WriteText("new");
  EXPECT_EQ(screen.attributeAt(1, 1), 0x07);
  EXPECT_EQ(screen.attributeAt(1, 4), 0x2C);
  EXPECT_EQ(screen.border(), 5);
}

TEST_F(TextScreenTest, ClearScreenFillsEveryCellWithTheCurrentAttribute) {
  MarkRows();
  screen.MoveCursor(9, 9);
  screen.SetColours(10);
  screen.ClearScreen();
  const auto cells = screen.cellMemory();
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    ASSERT_EQ(cells[i], 0x20) << "cell " << i / 2;
    ASSERT_EQ(cells[i + 1], 0x0A) << "cell " << i / 2;
  }
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

// --- control bytes in text ---------------------------------------------------

TEST_F(TextScreenTest, BellByteRingsAndWritesNothing) {
  screen.MoveCursor(3, 3);
  const auto before = Cells();
  screen.WriteText(Bytes({0x07}));
  EXPECT_EQ(output.bells, 1);
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(Cursor(), (Position{3, 3}));
}

class GlyphControlByteTest : public TextScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(GlyphControlByteTest, ShowsItsGlyphInText) {
  screen.SetColours(11);
  screen.WriteText(Bytes({GetParam()}));
  EXPECT_EQ(screen.charAt(1, 1), GetParam());
  EXPECT_EQ(screen.attributeAt(1, 1), 0x0B);
  EXPECT_EQ(Cursor(), (Position{1, 2}));
  EXPECT_FALSE(screen.keyLegendOn());
  EXPECT_EQ(output.bells, 0);
}

INSTANTIATE_TEST_SUITE_P(Bytes, GlyphControlByteTest,
                         ::testing::Values(0x00, 0x01, 0x06, 0x08, 0x0E, 0x15, 0x1A, 0x1B, 0xFF));

TEST_F(TextScreenTest, LineFeedEndsTheLine) {
  screen.MoveCursor(4, 10);
  screen.WriteText(Bytes({'a', 0x0A, 'b'}));
  EXPECT_EQ(screen.charAt(4, 10), 'a');
  EXPECT_EQ(screen.charAt(5, 1), 'b');
  EXPECT_EQ(Cursor(), (Position{5, 2}));
}

TEST_F(TextScreenTest, HomeByteGoesToTheWindowsTopLeft) {
  screen.MoveCursor(17, 40);
  screen.WriteChar(0x0B);
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

TEST_F(TextScreenTest, ClearWindowByteBlanksTheWindowAndRefreshesTheLegendRow) {
  MarkRows();
  screen.SetColours(15, 1);
  screen.MoveCursor(12, 12);
  screen.WriteChar(0x0C);
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(RowIs(row, ' ', 0x1F)) << "row " << row;
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

struct TabCase {
  int startColumn;
  int endColumn;
};

class TabTest : public TextScreenTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabTest, WritesBlanksToTheNextTabStop) {
  MarkRows();
  screen.SetColours(2);
  screen.MoveCursor(3, GetParam().startColumn);
  screen.WriteChar(0x09);
  EXPECT_EQ(Cursor(), (Position{3, GetParam().endColumn}));
  for (int column = GetParam().startColumn; column < GetParam().endColumn; ++column) {
    EXPECT_EQ(screen.charAt(3, column), ' ') << "column " << column;
    EXPECT_EQ(screen.attributeAt(3, column), 0x02) << "column " << column;
  }
  if (GetParam().endColumn <= 80) {
    EXPECT_EQ(screen.charAt(3, GetParam().endColumn), 'C');
  }
  EXPECT_EQ(screen.charAt(4, 1), 'D');
}

INSTANTIATE_TEST_SUITE_P(Columns, TabTest,
                         ::testing::Values(TabCase{1, 9}, TabCase{2, 9}, TabCase{8, 9}, TabCase{9, 17},
                                           TabCase{72, 73}, TabCase{73, 81}, TabCase{80, 81}));

TEST_F(TextScreenTest, TabAtThePendingWrapColumnBreaksFirst) {
  screen.WriteText(std::string(80, 'x'));
  screen.WriteChar(0x09);
  EXPECT_EQ(Cursor(), (Position{2, 9}));
}

struct CursorMoveCase {
  Position start;
  int byte;
  Position end;
};

class CursorByteTest : public TextScreenTest, public ::testing::WithParamInterface<CursorMoveCase> {};

TEST_P(CursorByteTest, MovesWithinTheWindowOnly) {
  Prepared();
  screen.MoveCursor(GetParam().start.row, std::min(GetParam().start.column, 80));
  if (GetParam().start.column == 81) screen.WriteChar('x');  // into the pending-wrap state
  ASSERT_EQ(Cursor(), GetParam().start);
  const auto before = Cells();
  screen.WriteChar(static_cast<std::uint8_t>(GetParam().byte));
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
                      CursorMoveCase{{25, 5}, 0x1E, {25, 5}}, CursorMoveCase{{25, 5}, 0x1F, {25, 5}}));

// --- FitItem -----------------------------------------------------------------

TEST_F(TextScreenTest, AnItemThatDoesNotFitStartsOnAFreshLine) {
  screen.MoveCursor(7, 42);
  screen.FitItem(45);
  EXPECT_EQ(Cursor(), (Position{8, 1}));
}

TEST_F(TextScreenTest, AnItemThatFitsExactlyLeavesThePendingWrap) {
  screen.MoveCursor(7, 42);
  const std::string item(39, 'i');
  screen.FitItem(item.size());
  EXPECT_EQ(Cursor(), (Position{7, 42}));
  screen.WriteText(item);
  EXPECT_EQ(Cursor(), (Position{7, 81}));
  EXPECT_EQ(screen.charAt(7, 80), 'i');
}

TEST_F(TextScreenTest, AnItemLongerThanALineFromColumn1WrapsWithoutALineEndFirst) {
  screen.MoveCursor(3, 1);
  const std::string item = std::string(80, 'a') + "bbbbb";
  screen.FitItem(item.size());
  EXPECT_EQ(Cursor(), (Position{3, 1}));
  screen.WriteText(item);
  EXPECT_EQ(RowText(3), std::string(80, 'a'));
  EXPECT_EQ(RowText(4).substr(0, 6), "bbbbb ");
  EXPECT_EQ(Cursor(), (Position{4, 6}));
}

TEST_F(TextScreenTest, InThePendingWrapStateAnyItemStartsOnTheNextLine) {
  screen.WriteText(std::string(80, 'x'));
  screen.FitItem(0);
  EXPECT_EQ(Cursor(), (Position{1, 81}));
  screen.FitItem(1);
  EXPECT_EQ(Cursor(), (Position{2, 1}));
}

TEST_F(TextScreenTest, FitItemOnTheWindowsBottomRowScrolls) {
  MarkRows();
  screen.MoveCursor(24, 70);
  screen.FitItem(20);
  EXPECT_EQ(Cursor(), (Position{24, 1}));
  EXPECT_EQ(screen.charAt(23, 1), 'X');
}

// --- the function-key legend -----------------------------------------------

std::string LegendText() {
  std::string row(80, ' ');
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    row.replace((key - 1) * 8, number.size(), number);
  }
  return row;
}

TEST_F(TextScreenTest, LegendShowsTheKeyNumbersEveryEightColumns) {
  screen.SetColours(14, 1);
  screen.MoveCursor(5, 6);
  screen.ToggleKeyLegend();
  EXPECT_TRUE(screen.keyLegendOn());
  EXPECT_EQ(RowText(25), LegendText());
  EXPECT_EQ(screen.charAt(25, 1), '1');
  EXPECT_EQ(screen.charAt(25, 9), '2');
  EXPECT_EQ(screen.charAt(25, 73), '1');
  EXPECT_EQ(screen.charAt(25, 74), '0');
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(screen.attributeAt(25, column), 0x1E);
  EXPECT_EQ(Cursor(), (Position{5, 6}));
}

TEST_F(TextScreenTest, ClearScreenWithTheLegendOnRedrawsItInTheCurrentAttribute) {
  screen.ToggleKeyLegend();
  screen.SetColours(10);
  screen.ClearScreen();
  EXPECT_EQ(RowText(25), LegendText());
  EXPECT_EQ(screen.attributeAt(25, 1), 0x0A);
  EXPECT_EQ(screen.attributeAt(25, 40), 0x0A);
  EXPECT_TRUE(RowIs(24, ' ', 0x0A));
}

TEST_F(TextScreenTest, LegendOffBlanksRow25InTheCurrentAttribute) {
  screen.ToggleKeyLegend();
  screen.SetColours(4, 7);
  screen.MoveCursor(10, 20);
  screen.ToggleKeyLegend();
  EXPECT_FALSE(screen.keyLegendOn());
  EXPECT_TRUE(RowIs(25, ' ', 0x74));
  EXPECT_EQ(Cursor(), (Position{10, 20}));
}

TEST_F(TextScreenTest, TheLegendRowDoesNotScroll) {
  screen.ToggleKeyLegend();
  screen.MoveCursor(24, 1);
  screen.NewLine();
  screen.NewLine();
  EXPECT_EQ(RowText(25), LegendText());
}

// --- echo mode ---------------------------------------------------------------

TEST_F(TextScreenTest, EchoModeShowsControlBytesAsGlyphs) {
  screen.MoveCursor(3, 1);
  screen.SetEchoMode(true);
  const std::string controls = Bytes({0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x1C, 0x1D, 0x1E, 0x1F, 0x08, 0x15});
  screen.WriteText(controls);
  EXPECT_EQ(RowText(3).substr(0, controls.size()), controls);
  EXPECT_EQ(Cursor(), (Position{3, static_cast<int>(controls.size()) + 1}));
  EXPECT_EQ(output.bells, 0);
  EXPECT_FALSE(screen.keyLegendOn());
}

TEST_F(TextScreenTest, EchoModeStillEndsTheLineOnCarriageReturn) {
  screen.MoveCursor(3, 7);
  screen.SetEchoMode(true);
  screen.WriteChar(0x0D);
  EXPECT_EQ(Cursor(), (Position{4, 1}));
}

TEST_F(TextScreenTest, EchoPrefixTwiceShowsTheFFGlyph) {
  screen.SetEchoMode(true);
  screen.WriteChar(0xFF);
  EXPECT_EQ(Cursor(), (Position{1, 1}));  // the prefix alone shows nothing
  screen.WriteChar(0xFF);
  EXPECT_EQ(screen.charAt(1, 1), 0xFF);
  EXPECT_EQ(Cursor(), (Position{1, 2}));
}

TEST_F(TextScreenTest, EchoPrefixWithEraseLeftBlanksTheCellBefore) {
  screen.SetColours(3);
  screen.SetEchoMode(true);
  screen.WriteText("ab");
  screen.SetColours(5);
  screen.WriteText(Bytes({0xFF, 0x08}));
  EXPECT_EQ(Cursor(), (Position{1, 2}));
  EXPECT_EQ(screen.charAt(1, 2), ' ');
  EXPECT_EQ(screen.attributeAt(1, 2), 0x05);
  EXPECT_EQ(screen.charAt(1, 1), 'a');
  screen.WriteText(Bytes({0xFF, 0x08, 0xFF, 0x08}));  // the second finds column 1
  EXPECT_EQ(Cursor(), (Position{1, 1}));
  EXPECT_EQ(screen.charAt(1, 1), ' ');
}

TEST_F(TextScreenTest, EchoPrefixWithTheLegendByteTogglesTheLegend) {
  screen.MoveCursor(4, 4);
  screen.SetEchoMode(true);
  screen.WriteText(Bytes({0xFF, 0x15}));
  EXPECT_TRUE(screen.keyLegendOn());
  EXPECT_EQ(RowText(25), LegendText());
  EXPECT_EQ(Cursor(), (Position{4, 4}));
}

TEST_F(TextScreenTest, EchoPrefixPerformsOtherActions) {
  screen.MoveCursor(5, 10);
  screen.SetEchoMode(true);
  screen.WriteText(Bytes({0xFF, 0x07, 0xFF, 0x1E, 0xFF, 0x09}));
  EXPECT_EQ(output.bells, 1);
  EXPECT_EQ(Cursor(), (Position{4, 17}));
}

TEST_F(TextScreenTest, EchoPrefixWithAnyOtherByteDoesNothing) {
  screen.MoveCursor(5, 10);
  screen.SetEchoMode(true);
  const auto before = Cells();
  screen.WriteText(Bytes({0xFF, 'A', 0xFF, 0x01, 0xFF, 0x80}));
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(Cursor(), (Position{5, 10}));
  screen.WriteChar('B');  // the prefix is spent
  EXPECT_EQ(screen.charAt(5, 10), 'B');
}

TEST_F(TextScreenTest, LeavingEchoModeForgetsAHalfWrittenPrefix) {
  screen.SetEchoMode(true);
  screen.WriteChar(0xFF);
  screen.SetEchoMode(false);
  screen.SetEchoMode(true);
  screen.WriteChar('Q');
  EXPECT_EQ(screen.charAt(1, 1), 'Q');
}

// --- RestoreScreen and the cursor shape ------------------------------------

TEST_F(TextScreenTest, RestoreWithTheLegendOnBlanksRow25InStartColours) {
  screen.SetColours(14, 1, 2);
  screen.WriteText("kept");
  screen.ToggleKeyLegend();
  screen.RestoreScreen();
  EXPECT_FALSE(screen.keyLegendOn());
  EXPECT_TRUE(RowIs(25, ' ', 0x07));
  EXPECT_EQ(screen.attribute(), 0x07);
  EXPECT_EQ(screen.foreground(), 7);
  EXPECT_EQ(screen.background(), 0);
  EXPECT_EQ(screen.border(), 0);
  EXPECT_EQ(RowText(1).substr(0, 4), "kept");
  EXPECT_EQ(screen.attributeAt(1, 1), 0x1E);
}

TEST_F(TextScreenTest, RestoreWithTheLegendOffLeavesRow25Alone) {
  MarkRows();
  screen.SetColours(14, 1);
  screen.RestoreScreen();
  EXPECT_TRUE(RowIs(25, 'Y', 25));
}

TEST_F(TextScreenTest, RestoreShowsTheStartShapeAtTheCursor) {
  screen.ScreenStartUp({.cursorRow = 2, .cursorColumn = 2, .cursorShape = CursorShape::HalfBlock});
  screen.MoveCursor(8, 30);
  screen.ShowCursor(CursorShape::Underline);
  screen.HideCursor();
  screen.RestoreScreen();
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.visibleCursorShape(), CursorShape::HalfBlock);
  EXPECT_EQ(Cursor(), (Position{8, 30}));
}

TEST_F(TextScreenTest, HidingTheCursorIsNoFirstScreenOperation) {
  screen.ScreenStartUp({.cursorRow = 25, .cursorColumn = 1});
  MarkRows();
  screen.SetEchoMode(true);
  screen.SetEchoMode(false);
  screen.HideCursor();
  EXPECT_FALSE(screen.prepared());
  EXPECT_EQ(screen.charAt(24, 1), 'X');
}

TEST_F(TextScreenTest, RestoreBeforeThePreparationChangesNothing) {
  screen.RestoreScreen();
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_FALSE(screen.prepared());
}

TEST_F(TextScreenTest, LineInputShowsAndHidesTheCursorInTwoShapes) {
  screen.ShowCursor(CursorShape::HalfBlock);
  EXPECT_TRUE(screen.prepared());
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_TRUE(screen.insertShape());
  EXPECT_EQ(screen.visibleCursorShape(), CursorShape::HalfBlock);
  screen.HideCursor();
  EXPECT_FALSE(screen.cursorVisible());
  screen.ShowCursor(CursorShape::Underline);
  EXPECT_FALSE(screen.insertShape());
  EXPECT_EQ(screen.visibleCursorShape(), CursorShape::Underline);
}

// --- redirected standard output --------------------------------------------

class RedirectedTest : public TextScreenTest {
 protected:
  void SetUp() override {
    facts.stdoutRedirected = true;
    Prepared();
  }
};

TEST_F(RedirectedTest, TextAndALineEndGoToStandardOutputOnly) {
  MarkRows();
  const auto before = Cells();
  screen.FitItem(2);
  screen.WriteText("AB");
  screen.NewLine();
  EXPECT_EQ(output.standardOutput, Bytes({0x41, 0x42, 0x0D, 0x0A}));
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

TEST_F(RedirectedTest, ByteValuesPassUnchangedExceptLineEnds) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  screen.WriteText(all);

  std::string expected;
  for (int byte = 0; byte < 256; ++byte) {
    expected += (byte == 0x0A || byte == 0x0D) ? std::string("\r\n") : std::string(1, static_cast<char>(byte));
  }
  EXPECT_EQ(output.standardOutput, expected);
  EXPECT_EQ(output.writeCalls, 1);  // one write for the whole string
  EXPECT_EQ(output.bells, 0);
}

// Plain text is told apart from text with controls a word at a time; a
// line end anywhere in a text of any length, among the glyph bytes nearest
// to a control and the highest ones, must still come out as CR LF.
TEST_F(RedirectedTest, ALineEndAtAnyPlaceOfAnyLengthComesOutAsAPair) {
  for (const char fill : {'\x20', '\x7F', '\x80', '\xFF'}) {
    for (const char lineEnd : {'\n', '\r'}) {
      for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
          std::string text(length, fill);
          text[at] = lineEnd;
          output.standardOutput.clear();
          screen.WriteText(text);
          SCOPED_TRACE(::testing::Message() << "fill " << int(static_cast<unsigned char>(fill)) << ", length "
                                            << length << ", line end at " << at);
          ASSERT_EQ(output.standardOutput, std::string(at, fill) + "\r\n" + std::string(length - at - 1, fill));
          ASSERT_EQ(screen.outputColumn(), static_cast<int>(length - at));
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
  screen.WriteChar(0x0D);
  screen.WriteChar(0x0A);
  screen.WriteChar(0x07);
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
  screen.WriteText(GetParam().bytes);
  EXPECT_EQ(screen.outputColumn(), GetParam().column);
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
  screen.WriteText(std::string(41, 'x'));  // output column 42
  screen.FitItem(39);
  EXPECT_EQ(output.standardOutput, std::string(41, 'x'));
  screen.FitItem(40);
  EXPECT_EQ(output.standardOutput, std::string(41, 'x') + "\r\n");
  EXPECT_EQ(screen.outputColumn(), 1);
  screen.FitItem(500);  // a fresh line is never broken
  EXPECT_EQ(output.standardOutput, std::string(41, 'x') + "\r\n");
}

TEST_F(RedirectedTest, FitItemPastTheLastColumnBreaksForAnyItem) {
  screen.WriteText(std::string(100, 'x'));
  screen.FitItem(1);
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
  screen.SetEchoMode(true);
  screen.WriteText("typed");
  screen.NewLine();
  EXPECT_EQ(RowText(6).substr(0, 5), "typed");
  EXPECT_EQ(Cursor(), (Position{7, 1}));
  EXPECT_TRUE(output.standardOutput.empty());
}

TEST_F(RedirectedTest, EchoShowsNothingWhenStandardInputIsRedirectedToo) {
  facts.stdinRedirected = true;
  screen.MoveCursor(6, 1);
  const auto before = Cells();
  screen.SetEchoMode(true);
  screen.WriteText("typed");
  screen.WriteText(Bytes({0xFF, 0x15}));
  screen.NewLine();
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(Cursor(), (Position{6, 1}));
  EXPECT_TRUE(output.standardOutput.empty());
  EXPECT_FALSE(screen.keyLegendOn());
}

// --- the platform console ----------------------------------------------------

TEST_F(TextScreenTest, TeletypeKeepsEachCellsAttribute) {
  MarkRows();
  screen.MoveCursor(4, 78);
  screen.WriteTeletype("xyz");
  EXPECT_EQ(screen.charAt(4, 78), 'x');
  EXPECT_EQ(screen.attributeAt(4, 78), 4);
  EXPECT_EQ(screen.charAt(4, 80), 'z');
  EXPECT_EQ(screen.attributeAt(4, 80), 4);
  EXPECT_EQ(Cursor(), (Position{4, 81}));
  screen.WriteTeletype("w");  // the pending wrap, as for glyphs
  EXPECT_EQ(screen.charAt(5, 1), 'w');
  EXPECT_EQ(screen.attributeAt(5, 1), 5);
  EXPECT_EQ(Cursor(), (Position{5, 2}));
}

TEST_F(TextScreenTest, TeletypeLineEndsMoveDownAndScrollAtTheWindowsBottom) {
  MarkRows();
  screen.MoveCursor(22, 10);
  screen.WriteTeletype("a\r\nb\r\n");
  EXPECT_EQ(screen.charAt(22, 10), 'a');
  EXPECT_EQ(screen.charAt(23, 1), 'b');
  EXPECT_EQ(Cursor(), (Position{24, 1}));
  screen.WriteTeletype("c\r\n");
  EXPECT_EQ(Cursor(), (Position{24, 1}));
  EXPECT_EQ(screen.charAt(23, 1), 'c');  // row 24 scrolled up
  EXPECT_EQ(screen.attributeAt(23, 1), 24);
  EXPECT_EQ(screen.charAt(22, 1), 'b');
  EXPECT_TRUE(RowIs(25, 'Y', 25));
}

TEST_F(TextScreenTest, TeletypeLineFeedOnRow25ScrollsAndLandsOnRow24) {
  MarkRows();
  screen.MoveCursor(25, 1);
  screen.WriteTeletype("k\r\n");
  EXPECT_EQ(Cursor(), (Position{24, 1}));
  EXPECT_EQ(screen.charAt(25, 1), 'k');
  EXPECT_EQ(screen.charAt(23, 1), 'X');
}

TEST_F(TextScreenTest, TeletypeLineFeedKeepsTheColumn) {
  screen.MoveCursor(3, 10);
  screen.WriteTeletype("\n");
  EXPECT_EQ(Cursor(), (Position{4, 10}));
}

TEST_F(TextScreenTest, TeletypeRingsTheBellAndShowsOtherControlBytes) {
  screen.MoveCursor(2, 1);
  screen.SetEchoMode(true);
  screen.WriteTeletype(Bytes({0x07, 0x09, 0xFF, 0x08}));
  EXPECT_EQ(output.bells, 1);
  EXPECT_EQ(screen.charAt(2, 1), 0x09);
  EXPECT_EQ(screen.charAt(2, 2), 0xFF);
  EXPECT_EQ(screen.charAt(2, 3), 0x08);
  EXPECT_EQ(Cursor(), (Position{2, 4}));
}

TEST_F(TextScreenTest, TeletypeNeedsNoPreparationAndIgnoresRedirection) {
  facts.stdoutRedirected = true;
  screen.WriteTeletype("*Break*\r\n");
  EXPECT_FALSE(screen.prepared());
  EXPECT_TRUE(output.standardOutput.empty());
  EXPECT_EQ(RowText(1).substr(0, 8), "*Break* ");
  EXPECT_EQ(Cursor(), (Position{2, 1}));
}

// --- WriteText's block path equals byte-by-byte WriteChar -------------------

struct ScreenPair {
  RecordingOutput blockOutput, byteOutput;
  ConsoleFacts facts;
  TextScreen block{blockOutput, facts};
  TextScreen bytes{byteOutput, facts};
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

TEST(TextScreenBlockPath, EqualsWritingByteByByte) {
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
    for (TextScreen* screen : {&pair.block, &pair.bytes}) {
      if (legend) screen->ToggleKeyLegend();
      screen->SetColours(foreground);
      if (!legend || startRow != 25) screen->MoveCursor(startRow, std::min(startColumn, 80));
      if (startColumn == 81) screen->WriteText(std::string(1, 'p'));
      screen->SetEchoMode(echo);
    }
    for (int piece = 0; piece < 4; ++piece) {
      const std::string text = RandomText(random);
      pair.block.WriteText(text);
      for (char byte : text) pair.bytes.WriteChar(static_cast<std::uint8_t>(byte));
    }
    SCOPED_TRACE(::testing::Message() << "round " << round);
    ASSERT_TRUE(std::ranges::equal(pair.block.cellMemory(), pair.bytes.cellMemory()));
    ASSERT_EQ(pair.block.cursorRow(), pair.bytes.cursorRow());
    ASSERT_EQ(pair.block.cursorColumn(), pair.bytes.cursorColumn());
    ASSERT_EQ(pair.block.keyLegendOn(), pair.bytes.keyLegendOn());
    ASSERT_EQ(pair.blockOutput.bells, pair.byteOutput.bells);
  }
}

TEST(TextScreenBlockPath, RedirectedTextEqualsWritingByteByByte) {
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
