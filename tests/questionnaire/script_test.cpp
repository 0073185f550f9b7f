// The questionnaire's script: its call sites in program order, the places
// the reports show, the one masked question, and the help text that names
// the script's files and counts its questions.

#include "questionnaire/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_run.h"
#include "files/screen_image.h"
#include "questionnaire/help_text.h"
#include "questionnaire/questionnaire.h"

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

constexpr std::uint16_t kScreenImageBytes = 4000;

// A picture the loader takes: a full screen of data after its header.
std::string Picture() {
  const auto header = EncodeImageHeader({ImageHeader::kSignature, kColourTextSegment, 0, kScreenImageBytes});
  return std::string(header.begin(), header.end()) + std::string(kScreenImageBytes, '\x1F');
}

// The questionnaire run from a file of answers, made to fail at one reported
// place; each report must name the address the error report shows there.
struct ReportedPlace {
  const char* what;
  void (*arrange)(testing::MemoryDisk& disk);
  const char* report;
};

const ReportedPlace kReportedPlaces[] = {
    {"the first picture missing", [](testing::MemoryDisk&) {},
     "\r\nFile not found in module VELMOTH  at address 1F3A:0046\r\n"},
    {"the second picture missing", [](testing::MemoryDisk& disk) { disk.Put("introjvq.bsv", Picture()); },
     "\r\nFile not found in module VELMOTH  at address 1F3A:0064\r\n"},
    {"the application file refused",
     [](testing::MemoryDisk& disk) {
       disk.Put("introjvq.bsv", Picture());
       disk.Put("page2.bsv", Picture());
       disk.FailNext("open /disk/BBSAPP.TXT", testing::FailureOfKind(HostFailure::Kind::AccessDenied));
     },
     "\r\nPath/File access error in module VELMOTH  at address 1F3A:0079\r\n"},
    {"the disk full when the application is written out",
     [](testing::MemoryDisk& disk) {
       disk.Put("introjvq.bsv", Picture());
       disk.Put("page2.bsv", Picture());
       disk.SetCapacity(2 * (ImageHeader::kSize + kScreenImageBytes) + 10);
     },
     "\r\nDisk full in module VELMOTH  at address 1F3A:0519\r\n"},
};

TEST(CallSiteTest, TheReportedCallsSitWhereTheReportsSayTheyDo) {
  std::string answers = "xY\r";
  for (int question = 1; question <= kQuestionCount; ++question) answers += "answer\r";
  for (const ReportedPlace& place : kReportedPlaces) {
    SCOPED_TRACE(place.what);
    testing::FakeRun fake(testing::kBothRedirected, answers);
    fake.moduleName = kModuleName;
    place.arrange(fake.files);
    fake.Start(RunQuestionnaire);
    EXPECT_NE(fake.console.standardOutput.find(place.report), std::string::npos) << fake.console.standardOutput;
  }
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
                                   std::string("/usr/share/ostrivane"), std::string("Exit status: 0"),
                                   std::string("2 for a wrong argument")}) {
    EXPECT_NE(help.find(words), std::string::npos) << words << "\n" << help;
  }
}

}  // namespace
}  // namespace ostrivane
