#pragma once
// Where in the program's code each service call of the questionnaire sits:
// the offset of the instruction after the call, as the error report shows it.
// Offsets grow in program order.

#include <cstdint>

namespace ostrivane {

struct FailureLocation {
  std::uint16_t segment;
  std::uint16_t offset;
};

// The paragraph the program's code is taken to be loaded at.
inline constexpr std::uint16_t kCodeSegment = 0x1F3A;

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

// Each of the thirteen questions: its line input, then its file line.
inline constexpr std::uint16_t kFirstQuestion = 0x0108;
inline constexpr std::uint16_t kQuestionStride = 0x0020;
inline constexpr std::uint16_t kLineInput = 0x0000;
inline constexpr std::uint16_t kSelectAnswer = 0x000A;
inline constexpr std::uint16_t kPrintLabel = 0x0014;
inline constexpr std::uint16_t kPrintAnswer = 0x001A;
constexpr std::uint16_t ForQuestion(int row, std::uint16_t step) {
  return static_cast<std::uint16_t>(kFirstQuestion + (row - 1) * kQuestionStride + step);
}

inline constexpr std::uint16_t kClearForClosing = 0x02B0;
inline constexpr std::uint16_t kSetClosingColours = 0x02BA;
inline constexpr std::uint16_t kFirstClosingLine = 0x02C8;
inline constexpr std::uint16_t kClosingLineStride = 0x0010;
constexpr std::uint16_t ForClosingLine(int line) {
  return static_cast<std::uint16_t>(kFirstClosingLine + (line - 1) * kClosingLineStride);
}
inline constexpr std::uint16_t kNormalEnd = 0x0519;
}  // namespace call_site

static_assert(call_site::ForQuestion(13, call_site::kPrintAnswer) < call_site::kClearForClosing);
static_assert(call_site::ForClosingLine(8) < call_site::kNormalEnd);

}  // namespace ostrivane
