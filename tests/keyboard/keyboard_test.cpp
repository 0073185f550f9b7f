#include "keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/run_ending.h"
#include "base/strings.h"
#include "run_ending_of.h"
#include "scripted_input.h"
#include "scripted_keys.h"

namespace ostrivane {
namespace {

using testing::EndingOf;
using testing::ScriptedKeys;
using testing::ScriptedInput;

Key Character(std::uint8_t code) { return {Key::Kind::Character, code}; }
Key ExtendedKey(std::uint8_t scanCode) { return {Key::Kind::Extended, scanCode}; }
constexpr Key kBreakKey{Key::Kind::Break, 0};

constexpr KeyEvent kLetterA{0x61, 0x1E};
constexpr KeyEvent kCtrlC{0x03, 0x2E};
constexpr KeyEvent kAltUp{0x00, 0x98};
constexpr KeyEvent kAltY{0x00, 0x15};
constexpr KeyEvent kNoKeyByte{0xFD, 0x00};

// ---- Classification --------------------------------------------------------------

TEST(KeyClassificationTest, RecognisedScanCodesAreExactlyThePcKeysTheRulesKnow) {
  struct Case {
    std::uint8_t scanCode;
    bool recognised;
  };
  const std::vector<Case> cases = {
      {0x00, false}, {0x02, false}, {0x03, true},  {0x04, false}, {0x0E, false}, {0x0F, true},
      {0x10, true},  {0x19, true},  {0x1A, false}, {0x1D, false}, {0x1E, true},  {0x26, true},
      {0x27, false}, {0x2B, false}, {0x2C, true},  {0x32, true},  {0x33, false}, {0x3A, false},
      {0x3B, true},  {0x44, true},  {0x45, false}, {0x46, false}, {0x47, true},  {0x48, true},
      {0x49, true},  {0x4A, false}, {0x4B, true},  {0x4C, false}, {0x4D, true},  {0x4E, false},
      {0x4F, true},  {0x53, true},  {0x72, true},  {0x84, true},  {0x8C, true},  {0x8D, false},
      {0x98, false}, {0xA5, false}, {0xFF, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRecognisedScanCode(c.scanCode), c.recognised) << std::hex << int{c.scanCode} << "h";
  }
}

TEST(KeyClassificationTest, EventsClassifyByCharacterCodeAndScanCode) {
  struct Case {
    const char* name;
    KeyEvent event;
    std::optional<Key> expected;
  };
  // The grey keys come from the decoder with code 0, so E0h and F0h are
  // characters whatever scan code stands beside them.
  const std::vector<Case> cases = {
      {"Ctrl-Break", {0x00, 0x00}, kBreakKey},
      {"F1", {0x00, 0x3B}, ExtendedKey(0x3B)},
      {"Alt-Y", kAltY, ExtendedKey(0x15)},
      {"Alt-Up, outside the set", kAltUp, std::nullopt},
      {"alpha beside grey Left's scan code", {0xE0, 0x4B}, Character(0xE0)},
      {"F0h beside Up's scan code", {0xF0, 0x48}, Character(0xF0)},
      {"alpha beside grey Alt-Up's scan code", {0xE0, 0x98}, Character(0xE0)},
      {"alpha typed on the keypad", {0xE0, 0x00}, Character(0xE0)},
      {"F0h typed on the keypad", {0xF0, 0x00}, Character(0xF0)},
      {"FDh is no key at all", kNoKeyByte, std::nullopt},
      {"Ctrl-C is a character", kCtrlC, Character(0x03)},
      {"Enter", {0x0D, 0x1C}, Character(0x0D)},
      {"80h typed on the keypad", {0x80, 0x00}, Character(0x80)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyKeyEvent(c.event), c.expected) << c.name;
  }
}

// ---- The three ways to take keys, from the console -------------------------------

class ConsoleKeyboardTest : public ::testing::Test {
 protected:
  ConsoleFacts facts;
  ScriptedKeys events{ScriptedKeys::AtEnd::WakeUp};
  ScriptedInput input{"standard input is not read"};
  Keyboard keyboard{events, input, facts};
};

// A terminal that sends whole lines (plain lines from an Emacs shell
// buffer): the Enter that sent an answer key is that key's, the next one
// ends the line. Elsewhere Enter right after the answer key ends the line.
TEST_F(ConsoleKeyboardTest, TheEnterAfterAnAnswerKeyIsItsOnlyFromATerminalThatSendsWholeLines) {
  constexpr KeyEvent kLetterN{'n', 0x31};
  constexpr KeyEvent kEnter{0x0D, 0x1C};
  for (const bool wholeLines : {true, false}) {
    SCOPED_TRACE(wholeLines ? "whole lines" : "keys as typed");
    ScriptedKeys keys{ScriptedKeys::AtEnd::WakeUp};
    Keyboard board{keys, input, facts};
    board.LetTerminalLineEndsFollowAnswerKeys(wholeLines);
    keys.arriving = {kLetterN, kEnter, kEnter, kLetterA, kEnter};
    EXPECT_EQ(board.PollKey(), "n");
    board.LetLineEndFollowAnswerKey();
    EXPECT_EQ(board.ReadLineKey(), Character(wholeLines ? 0x0A : 0x0D));
    EXPECT_EQ(board.ReadLineKey(), Character(0x0D));
    // On a terminal the keys after it are typed in answer to what it shows
    // next: the next question.
    board.LetLineEndFollowAnswerKey();
    EXPECT_EQ(board.ReadLineKey(), Character('a')) << "another key parts the answer from its line end";
    EXPECT_EQ(board.ReadLineKey(), Character(0x0D));
  }
}

TEST_F(ConsoleKeyboardTest, PollWithNoKeySleepsOnceAndGivesTheEmptyString) {
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_EQ(events.waits, 1);
}

TEST_F(ConsoleKeyboardTest, PollGivesAKeyThatArrivesWhileItSleeps) {
  events.arriving = {kLetterA};
  EXPECT_EQ(keyboard.PollKey(), "a");
}

TEST_F(ConsoleKeyboardTest, PollGivesKeysInTheOrderTheyWereTyped) {
  events.typedAhead = {kLetterA, kCtrlC, {0x00, 0x48}};
  EXPECT_EQ(keyboard.PollKey(), "a");
  EXPECT_EQ(keyboard.PollKey(), "\x03");
  EXPECT_EQ(keyboard.PollKey(), (ByteString{'\0', 'H'}));
  EXPECT_EQ(events.waits, 0) << "a queued key is taken without sleeping";
}

TEST_F(ConsoleKeyboardTest, PollPassesOverABreakToTheKeyBehindIt) {
  events.typedAhead = {kBreakEvent, kLetterA};
  EXPECT_EQ(keyboard.PollKey(), "a");
}

TEST_F(ConsoleKeyboardTest, PollAfterABreakWithNothingBehindItGivesEmptyWithoutSleeping) {
  events.typedAhead = {kBreakEvent};
  events.arriving = {kLetterA};
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_EQ(events.waits, 0);
  EXPECT_EQ(keyboard.PollKey(), "a") << "the program goes on";
}

TEST_F(ConsoleKeyboardTest, PollDropsAnUnrecognisedKeyForGood) {
  events.typedAhead = {kAltUp, kLetterA};
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_EQ(keyboard.PollKey(), "a");
}

TEST_F(ConsoleKeyboardTest, PollDropsTheNoKeyByte) {
  events.typedAhead = {kNoKeyByte, kLetterA};
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_EQ(keyboard.PollKey(), "a");
}

TEST_F(ConsoleKeyboardTest, AltYStaysTwoBytesThroughUpperCase) {
  events.typedAhead = {kAltY};
  const ByteString key = UpperCase(keyboard.PollKey());
  EXPECT_EQ(key, (ByteString{'\0', '\x15'}));
  EXPECT_NE(key, "Y");
  EXPECT_NE(key, "N");
}

TEST_F(ConsoleKeyboardTest, KeyWaitingFillsTheSlotThatPollAndReadEmptyFirst) {
  events.typedAhead = {kLetterA, kCtrlC};
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_TRUE(keyboard.KeyWaiting()) << "the slot holds the key; nothing more is taken";
  EXPECT_EQ(events.typedAhead.size(), 1u);
  EXPECT_EQ(keyboard.PollKey(), "a");
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), Character(0x03));
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(events.waits, 0) << "KeyWaiting never sleeps";
}

TEST_F(ConsoleKeyboardTest, KeyWaitingDropsAnUnclassifiableEvent) {
  events.typedAhead = {kAltUp, kLetterA};
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), Character(0x61));
}

TEST_F(ConsoleKeyboardTest, ReadKeyWaitsPastDroppedEventsAndGivesTheBreak) {
  events.typedAhead = {kAltUp};
  events.arriving = {kNoKeyByte, kBreakEvent, kLetterA};
  EXPECT_EQ(keyboard.ReadKey(), kBreakKey);
  EXPECT_EQ(events.waits, 2);
  EXPECT_EQ(keyboard.ReadKey(), Character(0x61));
}

TEST_F(ConsoleKeyboardTest, ReadKeyKeepsWaitingWhileWakesBringNoKey) {
  events.arriving = {kAltUp, kAltUp, kAltY};
  EXPECT_EQ(keyboard.ReadKey(), ExtendedKey(0x15));
}

TEST_F(ConsoleKeyboardTest, DiscardTypeAheadEmptiesTheSlotAndTheQueue) {
  events.typedAhead = {kLetterA, kCtrlC};
  ASSERT_TRUE(keyboard.KeyWaiting());
  keyboard.DiscardTypeAhead();
  EXPECT_EQ(events.discards, 1);
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.PollKey(), "");
}

// ---- Redirected standard input -------------------------------------------------

class RedirectedKeyboardTest : public ::testing::Test {
 protected:
  RedirectedKeyboardTest() { facts.stdinRedirected = true; }

  ConsoleFacts facts;
  ScriptedKeys events{ScriptedKeys::AtEnd::WakeUp};
};

TEST_F(RedirectedKeyboardTest, EachPollGivesTheNextByteWhateverItsValue) {
  const ByteString bytes{'\0', '\xFF', '\x1A', '\x03', '\xFD', 'y', '\x1B'};
  ScriptedInput input(bytes);
  events.typedAhead = {kLetterA};
  Keyboard keyboard(events, input, facts);
  for (char byte : bytes) EXPECT_EQ(keyboard.PollKey(), ByteString(1, byte));
  EXPECT_EQ(EndingOf([&] { keyboard.PollKey(); }), RunEnding::InputExhausted());
  EXPECT_EQ(events.typedAhead.size(), 1u) << "the keyboard is not looked at";
  EXPECT_EQ(events.waits, 0);
}

TEST_F(RedirectedKeyboardTest, ReadKeyGivesEachByteAsACharacterThenNothing) {
  ScriptedInput input(ByteString{'\0', '\r'});
  Keyboard keyboard(events, input, facts);
  EXPECT_EQ(keyboard.ReadKey(), Character(0x00));
  EXPECT_EQ(keyboard.ReadKey(), Character(0x0D));
  EXPECT_EQ(keyboard.ReadKey(), std::nullopt);
  EXPECT_EQ(keyboard.ReadKey(), std::nullopt);
}

TEST_F(RedirectedKeyboardTest, KeyWaitingLooksAheadIntoNothing) {
  ScriptedInput input("ab");
  Keyboard keyboard(events, input, facts);
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), Character('a'));
}

}  // namespace
}  // namespace ostrivane
