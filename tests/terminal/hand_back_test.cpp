// The terminal given back at a run's end: after the last frame each mode
// the run changed once, what the frame set already not again; for the
// signal path everything, whatever the terminal has.

#include "terminal/hand_back.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/text_screen.h"
#include "terminal/renderer.h"
#include "terminal/start_up_queries.h"

namespace ostrivane {
namespace {

constexpr const char* kRestore = "\x1b[2 q";
// HandBackAfter and RescueBytes are both expected to send these two in a run that is not in plain
// lines, whatever is known of the cursor.
const std::string kAutowrapAndPen = "\x1b[?7h\x1b[0m";
const std::string kShown = "\x1b[?25h";

TerminalProfile WithRestore(const std::string& restore) {
  TerminalProfile profile;
  profile.cursorShapes.restore = restore;
  return profile;
}

// A state as a drawn frame leaves it, with autowrap off so that turning it on again can be
// checked. A nullopt means the cursor's state is not known, which the table below treats as
// needing the restore.
TerminalState Showing(std::optional<bool> cursorShown, std::optional<CursorShape> shape) {
  TerminalState state;
  state.autowrapOff = true;
  state.cursorShown = cursorShown;
  state.cursorShape = shape;
  return state;
}

struct AfterCase {
  const char* name;
  TerminalState state;
  RunChanges changes;
  std::string expected;
};

class HandBack : public ::testing::TestWithParam<AfterCase> {};

TEST_P(HandBack, GivesEachModeBackOnceAfterTheLastFrame) {
  // A copy, because HandBackAfter also updates the state to what the terminal has once the bytes
  // are out.
  TerminalState state = GetParam().state;
  EXPECT_EQ(HandBackAfter(state, WithRestore(kRestore), GetParam().changes), GetParam().expected);
  EXPECT_FALSE(state.autowrapOff);
  EXPECT_EQ(state.cursorShown, true);
  EXPECT_EQ(state.cursorShape, CursorShape::TerminalDefault);
  // The state now says the cursor is given back, so a second call sends just autowrap and the pen.
  // The changes are empty here, or the keyboard mode would be popped again.
  TerminalState again = state;
  EXPECT_EQ(HandBackAfter(again, WithRestore(kRestore), {}), kAutowrapAndPen) << "nothing shown twice";
}

// The order is autowrap and pen, cursor shape, showing, keyboard mode. A hidden cursor in its own
// shape adds just kShown, one shown as an underline just kRestore, an unknown one both. The true
// beside kPopKeyboardMode adds nothing here, while in the rescue table it ends a synchronized
// update.
INSTANTIATE_TEST_SUITE_P(
    States, HandBack,
    ::testing::Values(
        AfterCase{"CursorAlreadyShownInItsOwnShape", Showing(true, CursorShape::TerminalDefault), {}, kAutowrapAndPen},
        AfterCase{"CursorShownInAPcShape", Showing(true, CursorShape::Underline), {}, kAutowrapAndPen + kRestore},
        AfterCase{"CursorHidden", Showing(false, CursorShape::TerminalDefault), {}, kAutowrapAndPen + kShown},
        AfterCase{"NothingKnownOfTheCursor", Showing(std::nullopt, std::nullopt), {}, kAutowrapAndPen + kRestore + kShown},
        AfterCase{"KeyboardModePoppedLast",
                  Showing(true, CursorShape::HalfBlock),
                  {kPopKeyboardMode, true},
                  kAutowrapAndPen + kRestore + std::string(kPopKeyboardMode)}),
    [](const ::testing::TestParamInfo<AfterCase>& info) { return info.param.name; });

struct RescueCase {
  const char* name;
  bool lineMode;
  RunChanges changes;
  std::string expected;
};

class Rescue : public ::testing::TestWithParam<RescueCase> {};

// RescueBytes is given no TerminalState, so it cannot leave out what is already right: the plain
// row expects autowrap, pen, shape and showing together.
TEST_P(Rescue, EndsTheUpdateGivesEveryModeBackAndPopsTheKeyboardMode) {
  TerminalProfile profile = WithRestore(kRestore);
  profile.lineMode = GetParam().lineMode;
  EXPECT_EQ(RescueBytes(profile, GetParam().changes), GetParam().expected);
}

// The end of the synchronized update goes first, since a terminal may hold back what it draws
// until then. In line mode the same changes give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Runs, Rescue,
    ::testing::Values(RescueCase{"Plain", false, {}, kAutowrapAndPen + kRestore + kShown},
                      RescueCase{"SynchronizedWithAKeyboardMode",
                                 false,
                                 {kPopKeyboardMode, true},
                                 std::string(kEndSynchronizedUpdate) + kAutowrapAndPen + kRestore + kShown +
                                     std::string(kPopKeyboardMode)},
                      RescueCase{"PlainLinesChangeNoMode", true, {kPopKeyboardMode, true}, ""}),
    [](const ::testing::TestParamInfo<RescueCase>& info) { return info.param.name; });

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The last frame shows the cursor in the terminal's own shape, as the
// ending's screen does: the shape and the cursor's showing go out once.
TEST(HandBackThroughTheRenderer, TheEndingSendsTheCursorShapeAndItsShowingOnce) {
  // The count runs over the whole output of the last frame, so a shape sent once by the drawing
  // and once more by the hand-back would show as 2.
  for (const std::string& restore : {std::string("\x1b[2 q"), std::string("\x1b[?0c")}) {
    TextScreen screen;
    screen.ScreenStartUp();
    screen.ShowCursor(CursorShape::TerminalDefault);
    TerminalRenderer renderer(WithRestore(restore));
    const std::string out = renderer.LastFrame(screen.frame());
    EXPECT_EQ(Count(out, restore), 1u) << restore;
    EXPECT_EQ(Count(out, kShown), 1u) << restore;
  }
}

TEST(WholeTextBelow, EndsTheLineErasesBelowAndWritesTheTextRows) {
  TextScreen screen;
  screen.ScreenStartUp();
  screen.MoveCursor(2, 1);
  for (const char glyph : std::string("Hi")) screen.PutGlyph(static_cast<std::uint8_t>(glyph));
  // CR LF leaves the cursor's line, ESC [ J clears from there down, and only then comes the text,
  // so the clearing cannot remove it. The screen's blank rows add nothing to the bytes.
  EXPECT_EQ(WholeTextBelow(screen.frame(), GlyphEncoding::Utf8()), "\r\n\x1b[JHi\r\n");
}

// The keypad mode the entry's smkx set, and the cursor colour the run set:
// each given back after the last frame and by the rescue, the colour only
// where one was set.
TEST(HandBackOfTheTerminalsOwnModes, LeavesTheKeypadModeAndGivesTheCursorColourBack) {
  TerminalProfile profile = WithRestore(kRestore);
  profile.keypadOff = "\x1b[?1l\x1b>";
  profile.cursorColour = true;
  TerminalState coloured = Showing(true, CursorShape::TerminalDefault);
  // In HandBackAfter the state's colour decides: when set, OSC 112 goes out before the keypad
  // sequence and the colour is emptied. The rescue has no state and goes by the profile.
  coloured.cursorColour = 0x0B;
  EXPECT_EQ(HandBackAfter(coloured, profile, {}), kAutowrapAndPen + "\x1b]112\x1b\\" + "\x1b[?1l\x1b>");
  EXPECT_FALSE(coloured.cursorColour);
  TerminalState plain = Showing(true, CursorShape::TerminalDefault);
  EXPECT_EQ(HandBackAfter(plain, profile, {}), kAutowrapAndPen + "\x1b[?1l\x1b>") << "no colour was set";
  const std::string rescue = RescueBytes(profile, {});
  EXPECT_NE(rescue.find("\x1b]112\x1b\\"), std::string::npos);
  EXPECT_TRUE(rescue.ends_with("\x1b[?1l\x1b>"));
  profile.lineMode = true;
  EXPECT_EQ(RescueBytes(profile, {}), "") << "plain lines set no mode";
}

// Where the terminal told its cursor colour before the run, every ending
// sets that colour again in place of OSC 112, once.
TEST(HandBackOfTheTerminalsOwnModes, SetsTheCursorColourToldBeforeTheRunAgain) {
  TerminalProfile profile = WithRestore(kRestore);
  profile.cursorColour = true;
  profile.asksCursorColour = true;
  TakeCursorColourBefore(profile, {0xcccc, 0xcccc, 0xcccc});
  const std::string told = "\x1b]12;rgb:cccc/cccc/cccc\x1b\\";
  TerminalState coloured = Showing(true, CursorShape::TerminalDefault);
  coloured.cursorColour = 0x0B;
  EXPECT_EQ(HandBackAfter(coloured, profile, {}), kAutowrapAndPen + told);
  // The first call emptied the state's colour, so the second has nothing to set, though the
  // profile still holds the colour the terminal told.
  EXPECT_EQ(HandBackAfter(coloured, profile, {}), kAutowrapAndPen) << "given back once";
  const std::string rescue = RescueBytes(profile, {});
  EXPECT_EQ(Count(rescue, told), 1u);
  EXPECT_EQ(rescue.find("\x1b]112"), std::string::npos);
}

}  // namespace
}  // namespace ostrivane
