// The display's pieces on their own: what the start-up round decides from
// each answer, the synchronized update around a flush, the keyboard mode's
// push and pop.

#include <gtest/gtest.h>

#include "host/keyboard_mode.h"
#include "host/start_up_round.h"

namespace ostrivane {
namespace {

TerminalProfile AskingProfile() {
  TerminalProfile profile;
  profile.cursorShapes.styleAskable = true;
  return profile;
}

TEST(StartUpRound, AsksOnlyWhereAllowedAndAwaitsAnswersUntilTheDeviceAttributes) {
  EXPECT_EQ(StartUpRound(false).Questions(), "");
  EXPECT_FALSE(StartUpRound(false).awaitingAnswers());
  StartUpRound round(true);
  EXPECT_EQ(round.Questions(), kStartUpQueries);
  EXPECT_TRUE(round.awaitingAnswers());
  round.Take({TerminalReply::Kind::DeviceAttributes, 62}, AskingProfile());
  EXPECT_FALSE(round.awaitingAnswers());
}

TEST(StartUpRound, EachAnswerDecidesItsOwnThing) {
  StartUpRound round(true);
  const StartUpRound::Decision kitty = round.Take({TerminalReply::Kind::KeyboardFlags, 0}, AskingProfile());
  EXPECT_TRUE(kitty.pushKeyboard);
  EXPECT_FALSE(kitty.cursorRestore);

  EXPECT_FALSE(round.synchronizedOutput());
  const StartUpRound::Decision sync = round.Take({TerminalReply::Kind::ModeReport, 2026, 2}, AskingProfile());
  EXPECT_TRUE(round.synchronizedOutput());
  EXPECT_TRUE(sync.rescueChanged) << "the rescue must end a synchronized update";
  EXPECT_FALSE(sync.pushKeyboard);

  const StartUpRound::Decision style = round.Take({TerminalReply::Kind::CursorStyle, 4}, AskingProfile());
  ASSERT_TRUE(style.cursorRestore);
  EXPECT_EQ(*style.cursorRestore, "\x1b[4 q");
  EXPECT_TRUE(style.rescueChanged);
}

TEST(StartUpRound, ACursorStyleIsNotTakenWhereTheProfileCannotAskForIt) {
  StartUpRound round(true);
  TerminalProfile linuxConsole;
  linuxConsole.cursorShapes.styleAskable = false;
  const StartUpRound::Decision style = round.Take({TerminalReply::Kind::CursorStyle, 4}, linuxConsole);
  EXPECT_FALSE(style.cursorRestore);
  EXPECT_FALSE(style.rescueChanged);
}

TEST(StartUpRound, AnswersAfterTheRoundDecideNothing) {
  StartUpRound round(true);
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
