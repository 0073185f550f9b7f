// The display's pure pieces: what the start-up round decides from each
// answer, the synchronized update around a flush, the keyboard mode's push
// and pop.

#include <gtest/gtest.h>

#include "terminal/keyboard_mode.h"
#include "terminal/start_up_round.h"

namespace ostrivane {
namespace {

TerminalProfile AskingProfile() {
  TerminalProfile profile;
  profile.cursorShapes.styleAskable = true;
  return profile;
}

TEST(StartUpRound, AsksOnlyWhereAllowedAndAwaitsAnswersUntilTheDeviceAttributes) {
  EXPECT_EQ(StartUpRound(false, {.trueColour = true}).Questions(), "");
  EXPECT_FALSE(StartUpRound(false, {.trueColour = true}).awaitingAnswers());
  EXPECT_EQ(StartUpRound(true, {}).Questions(),
            "\x1b[?u\x1b[?2026$p\x1bP$q q\x1b\\" "\x1b[>c" "\x1b[2;1H \x1b[1b\x1b[6n" "\x1b[c");
  EXPECT_EQ(StartUpRound(true, {.trueColour = true}).Questions(),
            "\x1b[?u\x1b[?2026$p\x1bP$q q\x1b\\"
            "\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[m" "\x1b[>c"
            "\x1b[2;1H \x1b[1b\x1b[6n" "\x1b[c")
      << "the device attributes last, since their answer ends the round";
  EXPECT_EQ(StartUpRound(true, {.cursorColour = true}).Questions(),
            "\x1b[?u\x1b[?2026$p\x1bP$q q\x1b\\" "\x1b]12;?\x1b\\" "\x1b[>c" "\x1b[2;1H \x1b[1b\x1b[6n" "\x1b[c");
  StartUpRound round(true, {});
  EXPECT_TRUE(round.awaitingAnswers());
  round.Take({TerminalReply::Kind::DeviceAttributes, 62}, AskingProfile());
  EXPECT_FALSE(round.awaitingAnswers());
}

TEST(StartUpRound, EachAnswerDecidesItsOwnThing) {
  StartUpRound round(true, {});
  const StartUpRound::Decision kitty = round.Take({TerminalReply::Kind::KeyboardFlags, 0}, AskingProfile());
  EXPECT_TRUE(kitty.pushKeyboard);
  EXPECT_FALSE(kitty.cursorShapes);

  EXPECT_FALSE(round.synchronizedOutput());
  const StartUpRound::Decision sync = round.Take({TerminalReply::Kind::ModeReport, 2026, 2}, AskingProfile());
  EXPECT_TRUE(round.synchronizedOutput());
  EXPECT_TRUE(sync.rescueChanged) << "the rescue must end a synchronized update";
  EXPECT_FALSE(sync.pushKeyboard);

  const StartUpRound::Decision style = round.Take({TerminalReply::Kind::CursorStyle, 4}, AskingProfile());
  ASSERT_TRUE(style.cursorShapes);
  EXPECT_EQ(style.cursorShapes->restore, "\x1b[4 q");
  EXPECT_EQ(style.cursorShapes->underline, "\x1b[4 q");
  EXPECT_EQ(style.cursorShapes->halfBlock, "\x1b[2 q") << "DECSCUSR shapes, with Ss in the entry or not";
  EXPECT_TRUE(style.rescueChanged);
}

TEST(StartUpRound, RepeatIsAllowedOnlyByTheProbesReport) {
  StartUpRound round(true, {});
  EXPECT_FALSE(round.Take({TerminalReply::Kind::CursorPosition, 2, 2}, AskingProfile()).repeatCarriedOut);
  StartUpRound carrying(true, {});
  const StartUpRound::Decision decision = carrying.Take({TerminalReply::Kind::CursorPosition, 2, 3}, AskingProfile());
  EXPECT_TRUE(decision.repeatCarriedOut);
  EXPECT_FALSE(decision.rescueChanged);
}

TEST(StartUpRound, TheRoundsEndAllowsTheCursorColourAndChangesTheRescue) {
  StartUpRound round(true, {});
  EXPECT_FALSE(round.Take({TerminalReply::Kind::KeyboardFlags, 0}, AskingProfile()).cursorColourAllowed);
  const StartUpRound::Decision ended = round.Take({TerminalReply::Kind::DeviceAttributes, 62}, AskingProfile());
  EXPECT_TRUE(ended.cursorColourAllowed);
  EXPECT_TRUE(ended.rescueChanged) << "the rescue gives the colour back";
}

// PuTTY answers neither XTGETTCAP nor DECRQSS m, but its secondary
// attributes name it; no other terminal's attributes tell anything, and none
// ends the round.
TEST(StartUpRound, SecondaryAttributesTellTrueColourOnlyForAKnownTerminal) {
  struct Case {
    const char* name;
    TerminalReply attributes;
    bool trueColour;
  };
  for (const Case& c : {Case{"PuTTY", {TerminalReply::Kind::SecondaryDeviceAttributes, 0, 136, 0}, true},
                        Case{"another version", {TerminalReply::Kind::SecondaryDeviceAttributes, 0, 137, 0}, false},
                        Case{"another third", {TerminalReply::Kind::SecondaryDeviceAttributes, 0, 136, 1}, false},
                        Case{"rxvt-unicode", {TerminalReply::Kind::SecondaryDeviceAttributes, 85, 95, 0}, false},
                        Case{"xterm", {TerminalReply::Kind::SecondaryDeviceAttributes, 41, 390, 0}, false}}) {
    SCOPED_TRACE(c.name);
    StartUpRound round(true, {.trueColour = true});
    EXPECT_EQ(round.Take(c.attributes, AskingProfile()).trueColour, c.trueColour);
    EXPECT_TRUE(round.awaitingAnswers()) << "only the primary attributes end the round";
    EXPECT_FALSE(round.Take(c.attributes, AskingProfile()).trueColour) << "told once";
  }
  StartUpRound ended(true, {.trueColour = true});
  ended.Take({TerminalReply::Kind::DeviceAttributes, 6}, AskingProfile());
  EXPECT_FALSE(ended.Take({TerminalReply::Kind::SecondaryDeviceAttributes, 0, 136, 0}, AskingProfile()).trueColour)
      << "typed after the round";
}

// The cursor's colour before the run, where it was asked: the ending sets it
// again, the rescue included.
TEST(StartUpRound, TheCursorColourToldIsTakenOnceWhereItWasAsked) {
  const TerminalReply grey{TerminalReply::Kind::CursorColour, 0, 0, 0, {0xcccc, 0xcccc, 0xcccc}};
  StartUpRound round(true, {.cursorColour = true});
  const StartUpRound::Decision told = round.Take(grey, AskingProfile());
  ASSERT_TRUE(told.cursorColourBefore);
  EXPECT_EQ(*told.cursorColourBefore, grey.colour);
  EXPECT_TRUE(told.rescueChanged);
  EXPECT_TRUE(round.awaitingAnswers());
  EXPECT_FALSE(round.Take({TerminalReply::Kind::CursorColour, 0, 0, 0, {1, 2, 3}}, AskingProfile()).cursorColourBefore)
      << "the first answer holds";
  StartUpRound notAsked(true, {});
  EXPECT_FALSE(notAsked.Take(grey, AskingProfile()).cursorColourBefore);
}

// qterminal tells no cursor style and takes DECSCUSR 0 as a blinking block:
// its cursor keeps the shape its user set, and the run sets none.
TEST(StartUpRound, ATerminalWithNoWayBackToItsCursorShapeGetsNoShapes) {
  const TerminalReply qterminal{TerminalReply::Kind::SecondaryDeviceAttributes, 0, 115, 0};
  StartUpRound round(true, {});
  const StartUpRound::Decision decision = round.Take(qterminal, AskingProfile());
  ASSERT_TRUE(decision.cursorShapes);
  EXPECT_EQ(decision.cursorShapes->underline, "");
  EXPECT_EQ(decision.cursorShapes->halfBlock, "");
  EXPECT_EQ(decision.cursorShapes->restore, "");
  EXPECT_TRUE(decision.rescueChanged);

  StartUpRound told(true, {});
  told.Take({TerminalReply::Kind::CursorStyle, 6}, AskingProfile());
  EXPECT_FALSE(told.Take(qterminal, AskingProfile()).cursorShapes) << "a style told is given back as told";

  TerminalProfile konsole = AskingProfile();
  EXPECT_FALSE(StartUpRound(true, {}).Take({TerminalReply::Kind::SecondaryDeviceAttributes, 1, 115, 0}, konsole)
                   .cursorShapes)
      << "konsole takes DECSCUSR 0 as its user's shape";
  TerminalProfile linuxConsole;
  linuxConsole.cursorShapes.styleAskable = false;
  EXPECT_FALSE(StartUpRound(true, {}).Take(qterminal, linuxConsole).cursorShapes) << "shapes of another kind";
}

TEST(StartUpRound, ACursorStyleIsNotTakenWhereTheProfileCannotAskForIt) {
  StartUpRound round(true, {});
  TerminalProfile linuxConsole;
  linuxConsole.cursorShapes.styleAskable = false;
  const StartUpRound::Decision style = round.Take({TerminalReply::Kind::CursorStyle, 4}, linuxConsole);
  EXPECT_FALSE(style.cursorShapes);
  EXPECT_FALSE(style.rescueChanged);
}

TEST(StartUpRound, AnswersAfterTheRoundDecideNothing) {
  StartUpRound round(true, {});
  round.Take({TerminalReply::Kind::DeviceAttributes, 62}, AskingProfile());
  const StartUpRound::Decision late = round.Take({TerminalReply::Kind::KeyboardFlags, 0}, AskingProfile());
  EXPECT_FALSE(late.pushKeyboard);
  round.Take({TerminalReply::Kind::ModeReport, 2026, 2}, AskingProfile());
  EXPECT_FALSE(round.synchronizedOutput());
}

TEST(Synchronized, WrapsAFlushOnlyWhereTheTerminalHasTheModeAndNeverAnEmptyOne) {
  EXPECT_EQ(Synchronized("abc", false), "abc");
  EXPECT_EQ(Synchronized("abc", true), std::string(kBeginSynchronizedUpdate) + "abc" + std::string(kEndSynchronizedUpdate));
  EXPECT_EQ(Synchronized("", true), "");
}

TEST(KeyboardMode, PushesOncePopsOnceAndPushesAgainAfterAStop) {
  KeyboardMode mode;
  EXPECT_EQ(mode.Pop(), "") << "nothing pushed, nothing to pop";
  EXPECT_EQ(mode.AfterStop(), "");
  EXPECT_EQ(mode.RescuePop(), "");
  EXPECT_EQ(mode.Push(), kPushDisambiguatedKeys);
  EXPECT_EQ(mode.Push(), "") << "a second answer pushes nothing more";
  EXPECT_EQ(mode.RescuePop(), kPopKeyboardMode);
  EXPECT_EQ(mode.AfterStop(), kPushDisambiguatedKeys);
  EXPECT_EQ(mode.Pop(), kPopKeyboardMode);
  EXPECT_EQ(mode.Pop(), "");
  EXPECT_FALSE(mode.pushed());
}

}  // namespace
}  // namespace ostrivane
