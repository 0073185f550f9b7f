#include "sent_as_is.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrivane::bench {
namespace {

// The drawing that follows the questions: a clear, then text.
const std::string kDrawing = "\x1b[?25l\x1b[0;36;44m\x1b[H\x1b[2JHello";

struct QuestionsCase {
  const char* name;
  std::string questions;  // at the head of the flush
};

// Whatever the program asks, in whatever order, the questions end with the last query.
const QuestionsCase kQuestionCases[] = {
    {"PrimaryAttributesAlone", "\x1b[c"},
    {"SecondaryAttributesAndColourQueryAdded", "\x1b[?u\x1b[>c\x1b]12;?\x1b\\\x1b[c"},
    {"SettingRequestsAndCapabilityNames", "\x1b[?2026$p\x1bP$q q\x1b\\\x1bP+q524742\x1b\\"},
    {"ProbeDrawnBetweenQueriesCounts", "\x1bP+q5463\x1b\\\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[m\x1b[2;1H \x1b[1b\x1b[6n\x1b[c"},
    {"ColourQueryEndedByBell", "\x1b]11;?\a"},
    {"NoQuestions", ""},
};

class StartUpQuestions : public ::testing::TestWithParam<QuestionsCase> {};

TEST_P(StartUpQuestions, EndWithTheLastQueryBeforeTheDrawing) {
  const QuestionsCase& c = GetParam();
  EXPECT_EQ(StartUpQuestionBytes(c.questions + kDrawing), c.questions.size());
}

INSTANTIATE_TEST_SUITE_P(Bench, StartUpQuestions, ::testing::ValuesIn(kQuestionCases),
                         [](const ::testing::TestParamInfo<QuestionsCase>& info) { return std::string(info.param.name); });

TEST(StartUpQuestionsTest, AQueryAfterTheFirstClearIsDrawing) {
  EXPECT_EQ(StartUpQuestionBytes("\x1b[c" + kDrawing + "\x1b[6n"), 3U);
}

TEST(StartUpQuestionsTest, TheConsolesCursorShapeAndSettingsAreNoQueries) {
  EXPECT_EQ(StartUpQuestionBytes("\x1b[?2c\x1b[?25h\x1b]12;#55ff55\x1b\\\x1b[1 q" + kDrawing), 0U);
}

TEST(KeyboardModesTest, AreCountedWhereverTheyStandAndNothingElseIs) {
  // The keypad and cursor keys set, the keyboard protocol pushed and popped,
  // beside modes that draw: autowrap, the cursor, the alternate screen.
  EXPECT_EQ(KeyboardModeBytes("\x1b[?1h\x1b=" + kDrawing + "\x1b[>1u"), 7U + 5U);
  EXPECT_EQ(KeyboardModeBytes("\x1b[?7h\x1b[0m\x1b[<u\x1b[?1l\x1b>\x1b[?1049l\x1b[?25h"), 4U + 7U);
  EXPECT_EQ(KeyboardModeBytes("\x1b[?2004h\x1b[?1004l"), 16U);
  EXPECT_EQ(KeyboardModeBytes("\x1b[?12h\x1b[?10l\x1b[1u"), 0U);
}

TEST(StartUpBytesTest, AreTheQuestionsAndTheKeyboardModesSetBeforeTheDrawing) {
  const std::string questions = "\x1b[?u\x1b[c";
  EXPECT_EQ(StartUpBytes(questions + "\x1b[?1h\x1b=" + kDrawing + "\x1b[?1l"), questions.size() + 7);
  EXPECT_EQ(StartUpBytes(kDrawing), 0U);
}

}  // namespace
}  // namespace ostrivane::bench
