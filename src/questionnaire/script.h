#pragma once
// The questionnaire's script: every text it shows or files, and where in the
// program's code each of its service calls sits (the offset of the
// instruction after the call, as the error report shows it). Offsets grow
// in program order. A new question is one more row of QuestionTable.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace ostrivane {

// The name field of the program's one module record, trailing blank included.
inline constexpr std::string_view kModuleName = "VELMOTH ";

struct Question {
  std::string_view prompt;  // shown on the screen
  std::string_view label;   // written to the application file ahead of the answer
  bool masked;              // the echo shows stars
  std::uint16_t callSite;   // the line input's call; the file line's calls follow it
};

// Row 7 asks for the "Maximum" baud rate on the screen but files it under
// "Maximus": the file keeps the label coordinators have always received.
inline constexpr auto QuestionTable = std::to_array<Question>({
    {"Your BBS's Name: ", "Your BBS's Name: ", false, 0x0108},
    {"Your BBS's Phone Number (Include Areacode): ", "Your BBS's Phone Number: ", false, 0x0128},
    {"Your Voice Number (Include Areacode): ", "Your Voice Number: ", false, 0x0148},
    {"Street Address: ", "Street Address: ", false, 0x0168},
    {"City: ", "City: ", false, 0x0188},
    {"State: ", "State: ", false, 0x01A8},
    {"Your BBS's Maximum Baud Rate: ", "Your BBS's Maximus Baud Rate: ", false, 0x01C8},
    {"Your Frontend Mailer: ", "Your Frontend Mailer: ", false, 0x01E8},
    {"Your Systems Flags: ", "Your Systems Flags: ", false, 0x0208},
    {"Computer Hardware (386-40, 486-33, ETC.): ", "Computer Hardware: ", false, 0x0228},
    {"Position Applying For: RC, NC, HUB, End Node: ", "Position Applying For: ", false, 0x0248},
    {"Preferred Password for the AREAFIX: ", "Preferred Password for the AREAFIX: ", true, 0x0268},
    {"Preferred Compression type (Only ZIP or ARJ): ", "Preferred Compression type: ", false, 0x0288},
});

inline constexpr int kQuestionCount = static_cast<int>(QuestionTable.size());

// The row (from 1) of the masked question; the table has exactly one.
inline constexpr int kPasswordRow = [] {
  const auto masked = std::find_if(QuestionTable.begin(), QuestionTable.end(), [](const Question& q) { return q.masked; });
  return static_cast<int>(masked - QuestionTable.begin()) + 1;
}();
static_assert(std::count_if(QuestionTable.begin(), QuestionTable.end(), [](const Question& q) { return q.masked; }) == 1);

// The row whose answer names the board.
inline constexpr int kBoardNameRow = 1;

inline constexpr std::string_view kApplicationFileName = "BBSAPP.TXT";
inline constexpr std::string_view kFirstPicture = "introjvq.bsv";
inline constexpr std::string_view kSecondPicture = "page2.bsv";
inline constexpr std::string_view kHeaderLine = "Ostrivane Number Application. Created using Ostrivane!";
inline constexpr std::string_view kYesNoQuestion = "Are you outside the United States? (Y/N) ";
inline constexpr std::string_view kYesNoLabel = "Are you outside the US? ";

namespace call_site {
inline constexpr std::uint16_t kClearScreen = 0x003C;
inline constexpr std::uint16_t kFirstPicture = 0x0046;
inline constexpr std::uint16_t kFirstKeyWait = 0x0055;
inline constexpr std::uint16_t kSecondPicture = 0x0064;
inline constexpr std::uint16_t kOpenApplication = 0x0079;
inline constexpr std::uint16_t kSelectHeader = 0x0083;
inline constexpr std::uint16_t kPrintHeader = 0x008D;
inline constexpr std::uint16_t kMoveCursor = 0x009C;
inline constexpr std::uint16_t kSetColours = 0x00A8;
inline constexpr std::uint16_t kPrintYesNoQuestion = 0x00B2;
inline constexpr std::uint16_t kYesNoKeyWait = 0x00BF;
inline constexpr std::uint16_t kSelectYesNo = 0x00E4;
inline constexpr std::uint16_t kPrintYesNoLabel = 0x00EE;
inline constexpr std::uint16_t kPrintYesNoAnswer = 0x00F8;

// A question's calls, counted from its line input's.
inline constexpr std::uint16_t kLineInput = 0x0000;
inline constexpr std::uint16_t kSelectAnswer = 0x000A;
inline constexpr std::uint16_t kPrintLabel = 0x0014;
inline constexpr std::uint16_t kPrintAnswer = 0x001A;
constexpr std::uint16_t ForQuestion(int row, std::uint16_t step) {
  return static_cast<std::uint16_t>(QuestionTable[static_cast<std::size_t>(row - 1)].callSite + step);
}

inline constexpr std::uint16_t kClearForClosing = 0x02B0;
inline constexpr std::uint16_t kSetClosingColours = 0x02BA;
inline constexpr std::uint16_t kFirstClosingLine = 0x02C8;
inline constexpr std::uint16_t kClosingLineStride = 0x0010;
inline constexpr int kClosingLineCount = 8;
constexpr std::uint16_t ForClosingLine(int line) {
  return static_cast<std::uint16_t>(kFirstClosingLine + (line - 1) * kClosingLineStride);
}
inline constexpr std::uint16_t kNormalEnd = 0x0519;
}  // namespace call_site

// Each question's calls lie before the next question's, the last before the
// closing screen.
static_assert([] {
  for (int row = 1; row < kQuestionCount; ++row) {
    if (call_site::ForQuestion(row, call_site::kPrintAnswer) >= call_site::ForQuestion(row + 1, call_site::kLineInput)) {
      return false;
    }
  }
  return call_site::ForQuestion(1, call_site::kLineInput) > call_site::kPrintYesNoAnswer &&
         call_site::ForQuestion(kQuestionCount, call_site::kPrintAnswer) < call_site::kClearForClosing;
}());
static_assert(call_site::ForClosingLine(call_site::kClosingLineCount) < call_site::kNormalEnd);

}  // namespace ostrivane
