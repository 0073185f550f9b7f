#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "case_names.h"
#include "screen/screen_seen.h"
#include "screen/screen_test_support.h"

namespace ostrivane {
namespace {

using namespace ostrivane::testing;

class TextScreenTest : public ScreenFixture {};

// --- start-up and preparation ----------------------------------------------

TEST_F(TextScreenTest, StartUpSetsGeometryColoursAndABlankTextMemory) {
  for (auto& byte : screen.textMemory()) byte = 0xAB;
  screen.ScreenStartUp({.cursorRow = 3, .cursorColumn = 10, .cursorShape = CursorShape::HalfBlock});

  EXPECT_EQ(screen.screenColumns(), 80);
  EXPECT_EQ(screen.screenRows(), 25);
  EXPECT_EQ(screen.windowTop(), 1);
  EXPECT_EQ(screen.windowBottom(), 24);
  EXPECT_EQ(WritingAttribute(screen), 0x07);
  EXPECT_EQ(StoredColoursAttribute(screen), 0x07);
  EXPECT_EQ(Cursor(), (Position{3, 10}));
  EXPECT_EQ(StartCursorShape(screen), CursorShape::HalfBlock);
  EXPECT_FALSE(screen.frame().cursorShown);
  EXPECT_FALSE(IsPrepared(screen));
  EXPECT_FALSE(screen.keyLegendOn());
  auto memory = screen.textMemory();
  ASSERT_EQ(memory.size(), 16384u);
  for (std::size_t i = 0; i < memory.size(); i += 2) {
    ASSERT_EQ(memory[i], 0x20) << "byte " << i;
    ASSERT_EQ(memory[i + 1], 0x07) << "byte " << i + 1;
  }
  EXPECT_EQ(screen.frame().cells.size(), 2000u);
}

TEST_F(TextScreenTest, ImageWritesIntoTextMemoryDoNotPrepare) {
  MarkRows();
  EXPECT_FALSE(IsPrepared(screen));
  EXPECT_EQ(screen.frame().at(7, 1).glyph, 'G');
  EXPECT_EQ(screen.frame().at(7, 1).attribute, 7);
}

struct FirstOperation {
  const char* name;
  std::function<void(ScreenWriter&)> run;
};

class StartOnLastRowTest : public TextScreenTest,
                           public ::testing::WithParamInterface<FirstOperation> {};

TEST_P(StartOnLastRowTest, StartsOnRow24AndScrollsOnceAtTheFirstOperation) {
  screen.ScreenStartUp({.cursorRow = 25, .cursorColumn = 6});
  EXPECT_EQ(Cursor(), (Position{24, 6}));
  MarkRows();  // what the terminal showed before the program

  GetParam().run(writer);
  EXPECT_TRUE(IsPrepared(screen));
  EXPECT_EQ(screen.frame().at(23, 10).glyph, 'X');  // row 24 moved up
  EXPECT_EQ(screen.frame().at(1, 10).glyph, 'B');
  EXPECT_TRUE(RowIs(25, 'Y', 25));        // the last row does not scroll

  GetParam().run(writer);  // the preparation is once only
  EXPECT_EQ(screen.frame().at(23, 10).glyph, 'X');
  EXPECT_EQ(screen.frame().at(1, 10).glyph, 'B');
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StartOnLastRowTest,
    ::testing::Values(
        FirstOperation{"SetColours", [](ScreenWriter& w) { w.screen().SetColours(7); }},
        FirstOperation{"MoveCursor", [](ScreenWriter& w) { w.screen().MoveCursor(std::nullopt, std::nullopt); }},
        FirstOperation{"BellByte", [](ScreenWriter& w) { w.WriteChar(0x07); }},
        FirstOperation{"ShowCursor", [](ScreenWriter& w) { w.screen().ShowCursor(CursorShape::Underline); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextScreenTest, StartOnLastRowCursorLandsOnRow24AfterTheScroll) {
  screen.ScreenStartUp({.cursorRow = 25, .cursorColumn = 1});
  MarkRows();
  writer.WriteText("hi");
  EXPECT_EQ(Cursor(), (Position{24, 3}));
  EXPECT_EQ(RowText(24).substr(0, 3), "hi ");
  EXPECT_EQ(screen.frame().at(23, 1).glyph, 'X');
}

TEST_F(TextScreenTest, StartOffTheLastRowDoesNotScroll) {
  screen.ScreenStartUp({.cursorRow = 24, .cursorColumn = 1});
  MarkRows();
  screen.SetColours(10);
  EXPECT_EQ(screen.frame().at(24, 1).glyph, 'X');
  EXPECT_EQ(Cursor(), (Position{24, 1}));
}

// --- the ways a line ends ---------------------------------------------------

struct LineMoveCase {
  const char* name;
  void (TextScreen::*move)();
  int row;  // from column 33
  Position end;
  bool scrolls;  // the window's rows moved up one
};

class LineMoveTest : public TextScreenTest, public ::testing::WithParamInterface<LineMoveCase> {};

TEST_P(LineMoveTest, MovesTheCursorAndScrollsOnlyWhereItShould) {
  Prepared();
  MarkRows();
  screen.MoveCursor(GetParam().row, 33);
  const auto before = Cells();
  (screen.*GetParam().move)();
  EXPECT_EQ(Cursor(), GetParam().end);
  if (GetParam().scrolls) {
    for (int row = 1; row <= 23; ++row) {
      EXPECT_TRUE(RowIs(row, static_cast<char>('A' + row), static_cast<std::uint8_t>(row + 1))) << "row " << row;
    }
    EXPECT_TRUE(RowIs(24, ' ', 0x07));
    EXPECT_TRUE(RowIs(25, 'Y', 25));
  } else {
    EXPECT_EQ(Cells(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LineMoveTest,
    ::testing::Values(
        LineMoveCase{"LineEndFromRow1", &TextScreen::LineEnd, 1, {2, 1}, false},
        LineMoveCase{"LineEndFromRow23", &TextScreen::LineEnd, 23, {24, 1}, false},
        LineMoveCase{"LineEndFromRow24", &TextScreen::LineEnd, 24, {24, 1}, true},
        LineMoveCase{"LineEndFromRow25", &TextScreen::LineEnd, 25, {24, 1}, true},
        LineMoveCase{"CarriageReturnOnRow24", &TextScreen::CarriageReturn, 24, {24, 1}, false},
        LineMoveCase{"LineFeedFromRow1", &TextScreen::LineFeed, 1, {2, 33}, false},
        LineMoveCase{"LineFeedFromRow24", &TextScreen::LineFeed, 24, {24, 33}, true},
        LineMoveCase{"LineFeedFromRow25", &TextScreen::LineFeed, 25, {24, 33}, true},
        LineMoveCase{"ElsewhereFromRow1", &TextScreen::FollowLineEndElsewhere, 1, {2, 1}, false},
        LineMoveCase{"ElsewhereFromRow23", &TextScreen::FollowLineEndElsewhere, 23, {24, 1}, false},
        LineMoveCase{"ElsewhereFromRow24", &TextScreen::FollowLineEndElsewhere, 24, {24, 1}, false},
        LineMoveCase{"ElsewhereFromRow25", &TextScreen::FollowLineEndElsewhere, 25, {24, 1}, false},
        LineMoveCase{"ScrollWindowOnRow5", &TextScreen::ScrollWindow, 5, {5, 33}, true},
        LineMoveCase{"ScrollWindowOnRow25", &TextScreen::ScrollWindow, 25, {25, 33}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- MoveCursor --------------------------------------------------------------

struct MoveCase {
  std::optional<int> row;
  std::optional<int> column;
};

class MoveCursorRefusedTest : public TextScreenTest,
                              public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveCursorRefusedTest, RaisesError5AndLeavesTheCursor) {
  screen.MoveCursor(7, 12);
  EXPECT_EQ(RaisedBy([&] { screen.MoveCursor(GetParam().row, GetParam().column); }), 5);
  EXPECT_EQ(Cursor(), (Position{7, 12}));
}

INSTANTIATE_TEST_SUITE_P(Bounds, MoveCursorRefusedTest,
                         ::testing::Values(MoveCase{0, 1}, MoveCase{26, 1}, MoveCase{1, 0},
                                           MoveCase{1, 81}, MoveCase{-1, 1}, MoveCase{std::nullopt, 0},
                                           MoveCase{std::nullopt, 81}, MoveCase{0, std::nullopt},
                                           MoveCase{5, 81}, MoveCase{26, 5}),
                         [](const auto& info) {
                           return "Row" + testing::NumberName(info.param.row) + "_Column" +
                                  testing::NumberName(info.param.column);
                         });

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
  writer.WriteText(std::string(80, 'x'));
  screen.MoveCursor(5, std::nullopt);
  EXPECT_EQ(Cursor(), (Position{5, 81}));
  writer.WriteChar('z');
  EXPECT_EQ(screen.frame().at(6, 1).glyph, 'z');
}

TEST_F(TextScreenTest, Row25IsRefusedWhileTheLegendIsOn) {
  screen.MoveCursor(3, 3);
  screen.ToggleKeyLegend();
  EXPECT_EQ(RaisedBy([&] { screen.MoveCursor(25, 1); }), 5);
  EXPECT_EQ(Cursor(), (Position{3, 3}));
  screen.ToggleKeyLegend();
  screen.MoveCursor(25, 1);
  EXPECT_EQ(Cursor(), (Position{25, 1}));
}

TEST_F(TextScreenTest, ARefusedMoveDoesNotPrepare) {
  screen.ScreenStartUp({.cursorRow = 25, .cursorColumn = 1});
  EXPECT_EQ(RaisedBy([&] { screen.MoveCursor(0, 1); }), 5);
  EXPECT_FALSE(IsPrepared(screen));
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
  EXPECT_EQ(RaisedBy([&] { screen.SetColours(c.foreground, c.background, c.border); }), 5);
  EXPECT_EQ(WritingAttribute(screen), 0x1E);
  EXPECT_EQ(StoredColoursAttribute(screen), 0x1E);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, SetColoursRefusedTest,
    ::testing::Values(ColourCase{32, std::nullopt, std::nullopt}, ColourCase{std::nullopt, 16, std::nullopt},
                      ColourCase{std::nullopt, std::nullopt, 16}, ColourCase{-1, std::nullopt, std::nullopt},
                      ColourCase{std::nullopt, -1, std::nullopt}, ColourCase{std::nullopt, std::nullopt, -1},
                      ColourCase{256, std::nullopt, std::nullopt}, ColourCase{std::nullopt, std::nullopt, std::nullopt},
                      ColourCase{2, 16, std::nullopt}, ColourCase{2, 3, 16}),
    [](const auto& info) {
      return "Foreground" + testing::NumberName(info.param.foreground) + "_Background" +
             testing::NumberName(info.param.background) + "_Border" + testing::NumberName(info.param.border);
    });

struct AttributeCase {
  std::optional<int> foreground;
  std::optional<int> background;
  std::uint8_t attribute;
};

class AttributeTest : public TextScreenTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeTest, FollowsFromTheColours) {
  screen.SetColours(GetParam().foreground, GetParam().background);
  EXPECT_EQ(StoredColoursAttribute(screen), GetParam().attribute);
  writer.WriteChar('a');
  EXPECT_EQ(screen.frame().at(1, 1).attribute, GetParam().attribute);
}

INSTANTIATE_TEST_SUITE_P(Colours, AttributeTest,
                         ::testing::Values(AttributeCase{10, std::nullopt, 0x0A},
                                           AttributeCase{26, std::nullopt, 0x8A},
                                           AttributeCase{14, 9, 0x1E},
                                           AttributeCase{31, 15, 0xFF},
                                           AttributeCase{std::nullopt, 4, 0x47},
                                           AttributeCase{16, 0, 0x80}),
                         [](const auto& info) {
                           return "Foreground" + testing::NumberName(info.param.foreground) + "_Background" +
                                  testing::NumberName(info.param.background);
                         });

TEST_F(TextScreenTest, SetColoursKeepsTheCellsAlreadyWritten) {
  writer.WriteText("old");
  screen.SetColours(12, 2, 5);
  writer.WriteText("new");
  EXPECT_EQ(screen.frame().at(1, 1).attribute, 0x07);
  EXPECT_EQ(screen.frame().at(1, 4).attribute, 0x2C);
}

TEST_F(TextScreenTest, ClearScreenFillsEveryCellWithTheCurrentAttribute) {
  MarkRows();
  screen.MoveCursor(9, 9);
  screen.SetColours(10);
  screen.ClearScreen();
  const Frame frame = screen.frame();
  for (std::size_t i = 0; i < frame.cells.size(); ++i) {
    ASSERT_EQ(frame.cells[i], (FrameCell{0x20, 0x0A})) << "cell " << i;
  }
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

// --- the function-key legend -----------------------------------------------

TEST_F(TextScreenTest, LegendShowsTheKeyNumbersEveryEightColumns) {
  screen.SetColours(14, 1);
  screen.MoveCursor(5, 6);
  screen.ToggleKeyLegend();
  EXPECT_TRUE(screen.keyLegendOn());
  EXPECT_EQ(RowText(25), LegendText());
  EXPECT_EQ(screen.frame().at(25, 1).glyph, '1');
  EXPECT_EQ(screen.frame().at(25, 9).glyph, '2');
  EXPECT_EQ(screen.frame().at(25, 73).glyph, '1');
  EXPECT_EQ(screen.frame().at(25, 74).glyph, '0');
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(screen.frame().at(25, column).attribute, 0x1E);
  EXPECT_EQ(Cursor(), (Position{5, 6}));
}

TEST_F(TextScreenTest, ClearScreenWithTheLegendOnRedrawsItInTheCurrentAttribute) {
  screen.ToggleKeyLegend();
  screen.SetColours(10);
  screen.ClearScreen();
  EXPECT_EQ(RowText(25), LegendText());
  EXPECT_EQ(screen.frame().at(25, 1).attribute, 0x0A);
  EXPECT_EQ(screen.frame().at(25, 40).attribute, 0x0A);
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
  writer.NewLine();
  writer.NewLine();
  EXPECT_EQ(RowText(25), LegendText());
}

// --- RestoreScreen and the cursor shape ------------------------------------

TEST_F(TextScreenTest, RestoreWithTheLegendOnBlanksRow25InStartColours) {
  screen.SetColours(14, 1, 2);
  writer.WriteText("kept");
  screen.ToggleKeyLegend();
  screen.RestoreScreen();
  EXPECT_FALSE(screen.keyLegendOn());
  EXPECT_TRUE(RowIs(25, ' ', 0x07));
  EXPECT_EQ(WritingAttribute(screen), 0x07);
  EXPECT_EQ(StoredColoursAttribute(screen), 0x07);
  EXPECT_EQ(RowText(1).substr(0, 4), "kept");
  EXPECT_EQ(screen.frame().at(1, 1).attribute, 0x1E);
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
  EXPECT_TRUE(screen.frame().cursorShown);
  EXPECT_EQ(screen.frame().cursorShape, CursorShape::HalfBlock);
  EXPECT_EQ(Cursor(), (Position{8, 30}));
}

TEST_F(TextScreenTest, HidingTheCursorIsNoFirstScreenOperation) {
  screen.ScreenStartUp({.cursorRow = 25, .cursorColumn = 1});
  MarkRows();
  writer.SetEchoMode(true);
  writer.SetEchoMode(false);
  screen.HideCursor();
  EXPECT_FALSE(IsPrepared(screen));
  EXPECT_EQ(screen.frame().at(24, 1).glyph, 'X');
}

TEST_F(TextScreenTest, RestoreBeforeThePreparationChangesNothing) {
  screen.RestoreScreen();
  EXPECT_FALSE(screen.frame().cursorShown);
  EXPECT_FALSE(IsPrepared(screen));
}

TEST_F(TextScreenTest, LineInputShowsAndHidesTheCursorInTwoShapes) {
  screen.ShowCursor(CursorShape::HalfBlock);
  EXPECT_TRUE(IsPrepared(screen));
  EXPECT_TRUE(screen.frame().cursorShown);
  EXPECT_EQ(screen.frame().cursorShape, CursorShape::HalfBlock);
  screen.HideCursor();
  EXPECT_FALSE(screen.frame().cursorShown);
  screen.ShowCursor(CursorShape::Underline);
  EXPECT_TRUE(screen.frame().cursorShown);
  EXPECT_EQ(screen.frame().cursorShape, CursorShape::Underline);
}

}  // namespace
}  // namespace ostrivane
