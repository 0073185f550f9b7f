#include <gtest/gtest.h>

#include <vector>

#include "questionnaire/script.h"

namespace ostrivane {
namespace {

// Every service call of the questionnaire, in the order the program makes them.
std::vector<std::uint16_t> CallsInProgramOrder() {
  using namespace call_site;
  std::vector<std::uint16_t> calls = {kClearScreen,     kFirstPicture,  kFirstKeyWait, kSecondPicture,
                                      kOpenApplication, kSelectHeader,  kPrintHeader,  kMoveCursor,
                                      kSetColours,      kPrintYesNoQuestion, kYesNoKeyWait, kSelectYesNo,
                                      kPrintYesNoLabel, kPrintYesNoAnswer};
  for (int row = 1; row <= 13; ++row) {
    for (std::uint16_t step : {kLineInput, kSelectAnswer, kPrintLabel, kPrintAnswer}) {
      calls.push_back(ForQuestion(row, step));
    }
  }
  calls.push_back(kClearForClosing);
  calls.push_back(kSetClosingColours);
  for (int line = 1; line <= 8; ++line) calls.push_back(ForClosingLine(line));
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
  EXPECT_EQ(call_site::kNormalEnd, 0x0519);
}

}  // namespace
}  // namespace ostrivane
