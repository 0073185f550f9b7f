#include "screen_least.h"

#include <gtest/gtest.h>

#include <string>

#include "picture_cost.h"

namespace ostrivane::bench {
namespace {

using testing::Cell;
using testing::CursorLook;

// The ending's autowrap on (CSI ? 7 h) and pen reset (CSI m), with the last change.
constexpr std::size_t kEnding = 5 + 3;

Cell Blank() {
  Cell cell;
  cell.foregroundIndex = 7;
  cell.backgroundIndex = 4;
  return cell;
}

Snapshot BlankScreen() {
  Snapshot screen;
  screen.cells.assign(static_cast<std::size_t>(kRows * kColumns), Blank());
  return screen;
}

void Put(Snapshot& screen, int row, int column, char32_t glyph) {
  screen.cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)].glyph = glyph;
}

Change After(const Snapshot& before, const Snapshot& after) { return {"a change", 0, before, after}; }

TEST(LeastCursorShapeTest, IsSpeltAsTheTerminalTakesIt) {
  EXPECT_EQ(LeastCursorShape(CursorShapeSpelling::LinuxConsole, CursorLook::Underline), "\x1b[?2c");
  EXPECT_EQ(LeastCursorShape(CursorShapeSpelling::Decscusr, CursorLook::Underline), "\x1b[4 q");
  EXPECT_EQ(LeastCursorShape(CursorShapeSpelling::Decscusr, CursorLook::Block).size(), 5U);
  EXPECT_EQ(LeastCursorShape(CursorShapeSpelling::LinuxConsole, CursorLook::Block).size(), 5U);
}

// The cursor shown at a line input, with its shape: six bytes and the
// shape as the terminal spells it, on the console as anywhere.
TEST(LeastOfRunTest, CountsTheCursorShownAndShapedAsTheTerminalSpellsIt) {
  const Snapshot hidden = BlankScreen();
  Snapshot shown = hidden;
  shown.cursorShown = true;
  shown.cursorShape = CursorLook::Underline;
  for (const CursorShapeSpelling spelling : {CursorShapeSpelling::Decscusr, CursorShapeSpelling::LinuxConsole}) {
    const LeastTerminal terminal{.bce = true, .cursorShapes = spelling};
    EXPECT_EQ(LeastOfRun({After(hidden, shown)}, terminal), std::vector<std::size_t>{6 + 5 + kEnding});
  }
}

// From a terminal in an unknown state: the clear in the pen with a reset
// (CSI 0;44 m, CSI 2 J), the cursor hidden all the same (CSI ? 25 l) and
// put in place with an absolute move (CSI H), however near it may be.
TEST(LeastOfRunTest, TheFirstScreenStartsFromAnUnknownTerminal) {
  const Change first{"the first picture", 0, std::nullopt, BlankScreen()};
  const LeastTerminal terminal{.bce = true};
  EXPECT_EQ(LeastOfRun({first}, terminal), std::vector<std::size_t>{7 + 4 + 6 + 3 + kEnding});
}

// The clear's pen after a reset: its blank's whole look (CSI 0;37;44 m)
// where the glyph after it shares it; else the background alone (CSI
// 0;44 m), which leaves the terminal's own foreground, not the blanks'
// (no erase sets one), so that the glyph sets its own (CSI 31 m).
TEST(LeastOfRunTest, TheClearsPenIsTheCheaperOfTheBlanksWholeLookAndItsBackground) {
  Change first{"the first picture", 0, std::nullopt, BlankScreen()};
  Put(first.after, 1, 1, U'x');
  first.after.cursorColumn = 2;
  const LeastTerminal terminal{.bce = true};
  EXPECT_EQ(LeastOfRun({first}, terminal), std::vector<std::size_t>{10 + 4 + 3 + 1 + 6 + kEnding});
  first.after.cells[0].foregroundIndex = 1;
  EXPECT_EQ(LeastOfRun({first}, terminal), std::vector<std::size_t>{7 + 4 + 3 + 5 + 1 + 6 + kEnding});
}

TEST(LeastOfRunTest, TakesTheBytesSentAsIsWithTheirChange) {
  Change first{"the first picture", 0, std::nullopt, BlankScreen()};
  const Change next = After(first.after, first.after);
  const LeastTerminal terminal{.bce = true};
  const std::vector<std::size_t> without = LeastOfRun({first, next}, terminal);
  first.sentAsIs = 84;
  Change last = next;
  last.sentAsIs = 7;
  EXPECT_EQ(LeastOfRun({first, last}, terminal), (std::vector<std::size_t>{without[0] + 84, without[1] + 7}));
}

struct MoveCase {
  const char* name;
  int fromRow, fromColumn;  // the cursor before
  int row, column;          // the one glyph that changes, where the cursor stays after it
  std::size_t move;
};

// The least move to the glyph: a carriage return and the glyph before it
// rewritten (two bytes) where it is near the row's start; a step with its
// count's digits further; a reverse index a row up.
const MoveCase kMoves[] = {
    {"AlongTheRowToColumnTwoIsACarriageReturnAndAGlyph", 1, 40, 1, 2, 2},
    {"DownARowToColumnTwoIsALineFeedACarriageReturnAndAGlyph", 1, 40, 2, 2, 3},
    {"AlongTheRowFarIsAStepWithItsCount", 1, 40, 1, 20, 5},
    {"ToAFarColumnIsAStepWithItsCount", 1, 2, 1, 79, 5},
    {"BackAColumnIsABackspace", 1, 40, 1, 39, 1},
    {"UpARowIsAReverseIndexAndTheColumnAsAlong", 3, 40, 2, 41, 3},
    {"FarUpAndAcrossIsOnePosition", 25, 80, 2, 10, 7},
};

void PrintTo(const MoveCase& move, std::ostream* out) { *out << move.name; }

class LeastMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(LeastMove, IsTheFewestBytesAnyMoveTakes) {
  const MoveCase& c = GetParam();
  Snapshot before = BlankScreen();
  before.cursorRow = c.fromRow;
  before.cursorColumn = c.fromColumn;
  Snapshot after = BlankScreen();
  Put(after, c.row, c.column, U'x');
  after.cursorRow = c.row;
  after.cursorColumn = c.column + 1;
  const LeastTerminal terminal{.bce = true};
  // The glyph in its pen, from a pen the run has not set yet (CSI 0;37;44 m), then one byte.
  EXPECT_EQ(LeastOfRun({After(before, after)}, terminal), std::vector<std::size_t>{c.move + 10 + 1 + kEnding});
}

INSTANTIATE_TEST_SUITE_P(Bench, LeastMove, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrivane::bench
