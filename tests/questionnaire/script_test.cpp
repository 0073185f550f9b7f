// The questionnaire's script: its call sites in program order, the places
// the reports show, the one masked question, and the help text that names
// the script's files and counts its questions.

#include "questionnaire/script.h"

#include <gtest/gtest.h>

#include <vector>

#include "questionnaire/help_text.h"

namespace ostrivane {
namespace {

// Every service call of the questionnaire, in the order the program makes them.
std::vector<std::uint16_t> CallsInProgramOrder() {
  using namespace call_site;
  std::vector<std::uint16_t> calls = {kClearScreen,     call_site::kFirstPicture,  kFirstKeyWait, call_site::kSecondPicture,
                                      kOpenApplication, kSelectHeader,  kPrintHeader,  kMoveCursor,
                                      kSetColours,      kPrintYesNoQuestion, kYesNoKeyWait, kSelectYesNo,
                                      kPrintYesNoLabel, kPrintYesNoAnswer};
  for (int row = 1; row <= kQuestionCount; ++row) {
    for (std::uint16_t step : {kLineInput, kSelectAnswer, kPrintLabel, kPrintAnswer}) {
      calls.push_back(ForQuestion(row, step));
    }
  }
  calls.push_back(kClearForClosing);
  calls.push_back(kSetClosingColours);
  for (int line = 1; line <= kClosingLineCount; ++line) calls.push_back(ForClosingLine(line));
  calls.push_back(kNormalEnd);
  return calls;
}

TEST(CallSiteTest, EveryCallHasItsOwnOffsetGrowingInProgramOrder) {
  const std::vector<std::uint16_t> calls = CallsInProgramOrder();
  for (std::size_t i = 1; i < calls.size(); ++i) {
    EXPECT_LT(calls[i - 1], calls[i]) << "call " << i << " of " << calls.size();
  }
}

TEST(CallSiteTest, TheReportedCallsSitWhereTheReportsSayTheyDo) {
  EXPECT_EQ(call_site::kFirstPicture, 0x0046);
  EXPECT_EQ(call_site::kSecondPicture, 0x0064);
  EXPECT_EQ(call_site::kOpenApplication, 0x0079);
  EXPECT_EQ(call_site::ForQuestion(1, call_site::kLineInput), 0x0108);
  EXPECT_EQ(call_site::ForQuestion(13, call_site::kPrintAnswer), 0x02A2);
  EXPECT_EQ(call_site::kNormalEnd, 0x0519);
}

TEST(ScriptTest, ThirteenQuestionsAndOnlyThePasswordIsMasked) {
  ASSERT_EQ(kQuestionCount, 13);
  EXPECT_EQ(kPasswordRow, 12);
  for (int row = 1; row <= kQuestionCount; ++row) {
    EXPECT_EQ(QuestionTable[static_cast<std::size_t>(row - 1)].masked, row == kPasswordRow) << row;
  }
}

TEST(ScriptTest, TheModuleNameKeepsItsTrailingBlank) {
  EXPECT_EQ(kModuleName, "VELMOTH ");
}

TEST(ScriptTest, HelpCountsTheQuestionsAndNamesTheScriptsFiles) {
  const std::string help = HelpText({"1.2.3", "1:3614/100", "1:3614/999", "/usr/share/ostrivane"});
  for (const std::string& words : {std::string("and 13 questions"), std::string(kApplicationFileName),
                                   std::string(kFirstPicture), std::string(kSecondPicture),
                                   std::string("--outbound DIR"), std::string("1:3614/100"),
                                   std::string("/usr/share/ostrivane")}) {
    EXPECT_NE(help.find(words), std::string::npos) << words << "\n" << help;
  }
}

}  // namespace
}  // namespace ostrivane
