// The display's pure choices from what a terminal is and says: cursor
// shapes, the window of a smaller terminal, and the answers to the start-up
// queries, found among the keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/cursor_shapes.h"
#include "terminal/key_decoder.h"
#include "terminal/start_up_queries.h"
#include "terminal/viewport.h"

namespace ostrivane {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// --- Cursor shapes ----------------------------------------------------------

struct ShapeCase {
  const char* name;
  std::string term;
  std::string underline;  // Ss as terminfo expands it for a steady underline
  std::string block;      // and for a steady block
  std::string se;
  CursorShapeBytes expected;
};

class CursorShapesFor : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CursorShapesFor, TheTerminalsFacts) {
  TerminalFacts facts;
  facts.term = GetParam().term;
  facts.terminfoFound = true;
  facts.underlineCursorStyle = GetParam().underline;
  facts.blockCursorStyle = GetParam().block;
  facts.resetCursorStyle = GetParam().se;
  const CursorShapeBytes shapes = ChooseCursorShapes(facts);
  EXPECT_EQ(shapes.underline, GetParam().expected.underline);
  EXPECT_EQ(shapes.halfBlock, GetParam().expected.halfBlock);
  EXPECT_EQ(shapes.restore, GetParam().expected.restore);
  EXPECT_EQ(shapes.styleAskable, GetParam().expected.styleAskable);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, CursorShapesFor,
    ::testing::Values(
        // DECSCUSR shapes: the terminal's own default at the end, not Se's steady block.
        ShapeCase{"SsAndSe", "xterm-256color", "\x1b[4 q", "\x1b[2 q", "\x1b[2 q", {"\x1b[4 q", "\x1b[2 q", "\x1b[0 q", true}},
        ShapeCase{"SsWithoutSe", "foot", "\x1b[4 q", "\x1b[2 q", "", {"\x1b[4 q", "\x1b[2 q", "\x1b[0 q", true}},
        ShapeCase{"SsOfAnotherKind", "mystery", "\x1b]50;CursorShape=2\x07", "\x1b]50;CursorShape=0\x07", "\x1b]50;CursorShape=0\x07",
                  {"\x1b]50;CursorShape=2\x07", "\x1b]50;CursorShape=0\x07", "\x1b]50;CursorShape=0\x07", false}},
        ShapeCase{"SsAndSeWithPadding", "vt520", "\x1b[4 q$<2>", "\x1b[2 q$<2>", "$<5>\x1b[0 q",
                  {"\x1b[4 q", "\x1b[2 q", "\x1b[0 q", true}},
        ShapeCase{"LinuxConsole", "linux", "", "", "", {"\x1b[?2c", "\x1b[?4c", "\x1b[?0c", false}},
        ShapeCase{"LinuxConsoleVariant", "linux-16color", "", "", "", {"\x1b[?2c", "\x1b[?4c", "\x1b[?0c", false}},
        // No shapes known: a terminal that answers the style question gets DECSCUSR.
        ShapeCase{"Neither", "vt100", "", "", "", {"", "", "", true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CursorStyleSequence, GivesBackEveryStyleATerminalReportsAndNoOther) {
  EXPECT_EQ(CursorStyleSequence(2), "\x1b[2 q");
  EXPECT_EQ(CursorStyleSequence(0), "\x1b[0 q") << "a terminal that reports 0 had its default";
  EXPECT_EQ(CursorStyleSequence(6), "\x1b[6 q");
  EXPECT_EQ(CursorStyleSequence(7), std::nullopt);
  EXPECT_EQ(CursorStyleSequence(-1), std::nullopt);
}

// --- The window of a smaller terminal ----------------------------------------

TEST(FollowCursor, AWholeScreenNeverMoves) {
  EXPECT_EQ(FollowCursor({1, 80}, 80, 80, 0).first, 1) << "size unknown";
  EXPECT_EQ(FollowCursor({1, 80}, 80, 80, 80).first, 1);
  EXPECT_EQ(FollowCursor({1, 80}, 81, 80, 100).shown, 80);
}

TEST(FollowCursor, KeepsStillWhileTheCursorStaysInside) {
  for (int cursor = 1; cursor <= 60; ++cursor) EXPECT_EQ(FollowCursor({1, 60}, cursor, 80, 60).first, 1) << cursor;
  for (int cursor = 21; cursor <= 80; ++cursor) EXPECT_EQ(FollowCursor({21, 60}, cursor, 80, 60).first, 21) << cursor;
}

TEST(FollowCursor, AlwaysHoldsTheCursorAndStaysOnTheScreen) {
  for (const int size : {1, 2, 20, 24, 60, 79}) {
    ViewportSpan span{1, size};
    // Right to the end, a pending wrap beyond, then back to the start.
    std::vector<int> path;
    for (int at = 1; at <= 81; ++at) path.push_back(at);
    for (int at = 80; at >= 1; --at) path.push_back(at);
    for (const int cursor : path) {
      span = FollowCursor(span, cursor, 80, size);
      const int shown = std::min(cursor, 80);
      ASSERT_GE(shown, span.first) << "size " << size << " cursor " << cursor;
      ASSERT_LT(shown, span.first + size) << "size " << size << " cursor " << cursor;
      ASSERT_GE(span.first, 1);
      ASSERT_LE(span.first + size - 1, 80);
      ASSERT_EQ(span.shown, size);
    }
  }
}

TEST(FollowCursor, JumpsAQuarterAheadSoThatTypingDoesNotShiftAtEveryKey) {
  const ViewportSpan span = FollowCursor({1, 60}, 61, 80, 60);
  EXPECT_EQ(span.first, 16);
  EXPECT_EQ(FollowCursor(span, 62, 80, 60).first, 16);
  EXPECT_EQ(FollowCursor({21, 60}, 20, 80, 60).first, 6) << "and back as far to the left";
}

// --- The answers to the start-up queries --------------------------------------

// The key decoder takes the answers out at the front of what was typed,
// while the round that asked for them is open.
const KeyDecoderOptions kRoundOpen{.answerStringAwaited = true};

struct ScanCase {
  const char* name;
  std::string bytes;
  DecodedKey::Outcome outcome;
  std::size_t length;
  TerminalReply reply;
};

class ScanReply : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanReply, FindsTheAnswerAtTheFront) {
  const ScanCase& c = GetParam();
  const DecodedKey decoded = DecodeKey(Bytes(c.bytes), kRoundOpen, false);
  EXPECT_EQ(decoded.outcome, c.outcome);
  if (c.outcome == DecodedKey::Outcome::NeedMore) {
    const DecodedKey cutOff = DecodeKey(Bytes(c.bytes), kRoundOpen, true);
    EXPECT_EQ(cutOff.outcome, DecodedKey::Outcome::Dropped) << "cut off for good: dropped, never a key";
    EXPECT_EQ(cutOff.length, c.bytes.size()) << "dropped whole";
    return;
  }
  EXPECT_EQ(decoded.length, c.length);
  if (c.outcome == DecodedKey::Outcome::Reply) {
    EXPECT_EQ(decoded.reply, c.reply);
  }
}

using Kind = TerminalReply::Kind;
using Outcome = DecodedKey::Outcome;

INSTANTIATE_TEST_SUITE_P(
    Answers, ScanReply,
    ::testing::Values(
        ScanCase{"KittyFlags", "\x1b[?0u", Outcome::Reply, 5, {Kind::KeyboardFlags, 0, 0}},
        ScanCase{"KittyFlagsSet", "\x1b[?15uX", Outcome::Reply, 6, {Kind::KeyboardFlags, 15, 0}},
        ScanCase{"DeviceAttributes", "\x1b[?62;22c", Outcome::Reply, 9, {Kind::DeviceAttributes, 62, 0}},
        ScanCase{"ModeSet", "\x1b[?2026;1$y", Outcome::Reply, 11, {Kind::ModeReport, 2026, 1}},
        ScanCase{"ModeUnknown", "\x1b[?2026;0$y", Outcome::Reply, 11, {Kind::ModeReport, 2026, 0}},
        ScanCase{"CursorStyleBySt", "\x1bP1$r2 q\x1b\\", Outcome::Reply, 10, {Kind::CursorStyle, 2, 0}},
        ScanCase{"CursorStyleByBel", "\x1bP1$r5 q\a", Outcome::Reply, 9, {Kind::CursorStyle, 5, 0}},
        ScanCase{"StyleNotKnown", "\x1bP0$r\x1b\\", Outcome::Dropped, 7, {}},
        ScanCase{"OtherSetting", "\x1bP1$r0m\x1b\\", Outcome::Dropped, 9, {}},
        ScanCase{"CutInTheCsi", "\x1b[?20", Outcome::NeedMore, 0, {}},
        ScanCase{"CutBeforeTheFinalOfAMode", "\x1b[?2026;2$", Outcome::NeedMore, 0, {}},
        ScanCase{"CutInTheDcs", "\x1bP1$r2 ", Outcome::NeedMore, 0, {}},
        ScanCase{"CutInTheSt", "\x1bP1$r2 q\x1b", Outcome::NeedMore, 0, {}},
        // While the answer is awaited ESC P opens a control string, whatever
        // follows: held until its end.
        ScanCase{"EscPAndALetter", "\x1bPx", Outcome::NeedMore, 0, {}},
        ScanCase{"ArrowKey", "\x1b[A", Outcome::Event, 3, {}},
        ScanCase{"FunctionKey", "\x1b[24~", Outcome::Event, 5, {}},
        ScanCase{"KittyEsc", "\x1b[27u", Outcome::Event, 5, {}},
        ScanCase{"OtherPrivateCsi", "\x1b[?1;2R", Outcome::Dropped, 7, {}},
        ScanCase{"Letter", "a", Outcome::Event, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoderReplies, AnswersAreNeverKeysHoweverTheReadsCutThem) {
  const std::string answers =
      "\x1b[?0u\x1b[?2026;2$y\x1bP1$r2 q\x1b\\\x1b]12;rgb:cccc/cccc/cccc\x07\x1b[>0;136;0c\x1b[?62;22c";
  const std::string typed = "a" + answers + "b";
  for (std::size_t cut = 0; cut <= typed.size(); ++cut) {
    KeyDecoder decoder(kRoundOpen);
    std::vector<KeyEvent> events = decoder.Feed(Bytes(std::string_view(typed).substr(0, cut)));
    const std::vector<KeyEvent> rest = decoder.Feed(Bytes(std::string_view(typed).substr(cut)));
    events.insert(events.end(), rest.begin(), rest.end());
    ASSERT_EQ(events.size(), 2U) << "cut at " << cut;
    EXPECT_EQ(events[0].charCode, 'a');
    EXPECT_EQ(events[1].charCode, 'b');
    const std::vector<TerminalReply> replies = decoder.TakeReplies();
    ASSERT_EQ(replies.size(), 6U) << "cut at " << cut;
    EXPECT_EQ(replies[0], (TerminalReply{Kind::KeyboardFlags, 0, 0}));
    EXPECT_EQ(replies[1], (TerminalReply{Kind::ModeReport, 2026, 2}));
    EXPECT_EQ(replies[2], (TerminalReply{Kind::CursorStyle, 2, 0}));
    EXPECT_EQ(replies[3], (TerminalReply{Kind::CursorColour, 0, 0, 0, {0xcccc, 0xcccc, 0xcccc}}));
    EXPECT_EQ(replies[4], (TerminalReply{Kind::SecondaryDeviceAttributes, 0, 136, 0}));
    EXPECT_EQ(replies[5].kind, Kind::DeviceAttributes);
    EXPECT_TRUE(decoder.TakeReplies().empty()) << "taken once";
  }
}

TEST(KeyDecoderReplies, DiscardingTypeAheadKeepsTheStartOfAnAnswer) {
  KeyDecoder decoder;
  decoder.Feed(Bytes("\x1b[?2026;"));
  decoder.Reset();
  EXPECT_TRUE(decoder.Feed(Bytes("1$y")).empty()) << "the rest of the answer is no key";
  EXPECT_EQ(decoder.TakeReplies().size(), 1U);
}

TEST(TerminalAnswers, TellEachNewsOnceAndNothingAfterTheRoundsEnd) {
  TerminalAnswers answers;
  EXPECT_TRUE(answers.roundOpen());
  EXPECT_EQ(answers.Take({Kind::KeyboardFlags, 0, 0}), TerminalAnswers::News::KittyKeyboard);
  EXPECT_EQ(answers.Take({Kind::KeyboardFlags, 1, 0}), TerminalAnswers::News::Nothing);
  EXPECT_EQ(answers.Take({Kind::ModeReport, 2026, 0}), TerminalAnswers::News::Nothing) << "mode not known";
  EXPECT_EQ(answers.Take({Kind::ModeReport, 25, 1}), TerminalAnswers::News::Nothing) << "another mode";
  EXPECT_EQ(answers.Take({Kind::ModeReport, 2026, 2}), TerminalAnswers::News::SynchronizedOutput);
  EXPECT_EQ(answers.Take({Kind::CursorStyle, 2, 0}), TerminalAnswers::News::CursorStyle);
  EXPECT_EQ(answers.cursorStyle(), 2);
  EXPECT_EQ(answers.Take({Kind::DeviceAttributes, 62, 0}), TerminalAnswers::News::RoundEnded);
  EXPECT_FALSE(answers.roundOpen());
  EXPECT_EQ(answers.Take({Kind::CursorStyle, 4, 0}), TerminalAnswers::News::Nothing);
  EXPECT_EQ(answers.cursorStyle(), 2);
}

// The probe's blank repeated once leaves the cursor at row 2, column 3
// only where REP was carried out; only the first report answers it.
TEST(TerminalAnswers, TheRepeatProbesReportSaysWhetherRepWasCarriedOut) {
  struct Case {
    const char* name;
    std::vector<TerminalReply> replies;
    bool carriedOut;
  };
  const Case cases[] = {
      {"carried out", {{Kind::CursorPosition, 2, 3}}, true},
      {"ignored", {{Kind::CursorPosition, 2, 2}}, false},
      {"printed as text", {{Kind::CursorPosition, 2, 7}}, false},
      {"another row", {{Kind::CursorPosition, 3, 3}}, false},
      {"a second report after the probe's", {{Kind::CursorPosition, 2, 2}, {Kind::CursorPosition, 2, 3}}, false},
      {"after the round's end", {{Kind::DeviceAttributes, 62, 0}, {Kind::CursorPosition, 2, 3}}, false},
      {"no report at all", {{Kind::DeviceAttributes, 62, 0}}, false},
  };
  for (const Case& c : cases) {
    TerminalAnswers answers;
    bool told = false;
    for (const TerminalReply& reply : c.replies) told = told || answers.Take(reply) == TerminalAnswers::News::RepeatCarriedOut;
    EXPECT_EQ(answers.repeatCarriedOut(), c.carriedOut) << c.name;
    EXPECT_EQ(told, c.carriedOut) << c.name;
  }
}

TEST(TerminalAnswers, TrueColourIsToldOnceWhicheverAnswerSaysItFirst) {
  TerminalAnswers answers;
  EXPECT_FALSE(answers.trueColour());
  EXPECT_EQ(answers.Take({Kind::TrueColour, 0, 0}), TerminalAnswers::News::TrueColour);
  EXPECT_EQ(answers.Take({Kind::TrueColour, 0, 0}), TerminalAnswers::News::Nothing) << "the second answer";
  EXPECT_TRUE(answers.trueColour());
  TerminalAnswers late;
  late.Take({Kind::DeviceAttributes, 62, 0});
  EXPECT_EQ(late.Take({Kind::TrueColour, 0, 0}), TerminalAnswers::News::Nothing) << "after the round: typed";
}

TEST(TerminalAnswers, OnlyTheDeviceAttributesLeaveEverythingOff) {
  TerminalAnswers answers;
  EXPECT_EQ(answers.Take({Kind::DeviceAttributes, 1, 0}), TerminalAnswers::News::RoundEnded);
  EXPECT_EQ(answers.Take({Kind::KeyboardFlags, 0, 0}), TerminalAnswers::News::Nothing) << "too late: typed";
  EXPECT_FALSE(answers.kittyKeyboard());
  EXPECT_FALSE(answers.synchronizedOutput());
  EXPECT_FALSE(answers.cursorStyle());
}

TEST(AsksTerminal, NotTheLinuxConsoleNorALineModeTerminal) {
  TerminalFacts facts;
  facts.terminfoFound = true;
  facts.cursorAddressing = true;
  for (const char* term : {"xterm-256color", "tmux-256color", "foot", "vt100"}) {
    facts.term = term;
    EXPECT_TRUE(AsksTerminal(facts)) << term;
  }
  for (const char* term : {"linux", "linux-16color", "dumb"}) {
    facts.term = term;
    EXPECT_FALSE(AsksTerminal(facts)) << term;
  }
  facts.term = "lpr";
  facts.cursorAddressing = false;
  EXPECT_FALSE(AsksTerminal(facts));
}

// With disambiguated keys pushed, a terminal spells some keys as CSI code ;
// modifiers u; each must be the key it was before the push.
TEST(DisambiguatedKeys, DecodeAsTheKeysTheyWereBeforeThePush) {
  struct Pair {
    const char* name;
    std::string pushed;
    std::string legacy;
  };
  const Pair pairs[] = {
      {"Esc", "\x1b[27u", "\x1b"},          {"CtrlC", "\x1b[99;5u", "\x03"},
      {"CtrlT", "\x1b[116;5u", "\x14"},     {"AltQ", "\x1b[113;3u", "\x1bq"},
      {"CtrlEnd", "\x1b[1;5F", "\x1b[1;5F"}, {"ShiftA", "A", "A"},
  };
  for (const Pair& pair : pairs) {
    const DecodedKey pushed = DecodeKey(Bytes(pair.pushed), {}, true);
    const DecodedKey legacy = DecodeKey(Bytes(pair.legacy), {}, true);
    EXPECT_EQ(pushed.outcome, DecodedKey::Outcome::Event) << pair.name;
    EXPECT_EQ(pushed.event, legacy.event) << pair.name;
    EXPECT_EQ(pushed.length, pair.pushed.size()) << pair.name;
  }
}

}  // namespace
}  // namespace ostrivane
