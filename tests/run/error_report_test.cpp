#include "run/error_report.h"

#include <gtest/gtest.h>

#include <string>

#include "case_names.h"

namespace ostrivane {
namespace {

struct ReportCase {
  std::uint16_t code;
  std::uint16_t offset;
  std::string expected;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << "code " << c.code << " at offset " << c.offset; }

class ErrorReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReportTest, GivesTheReportByteForByte) {
  const ReportCase& c = GetParam();
  EXPECT_EQ(ErrorReport(c.code, FailureLocation{kCodeSegment, c.offset}, "VELMOTH "), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorReportTest,
    ::testing::Values(
        ReportCase{53, 0x0046, "\r\nFile not found in module VELMOTH  at address 1F3A:0046\r\n"},
        ReportCase{53, 0x0064, "\r\nFile not found in module VELMOTH  at address 1F3A:0064\r\n"},
        ReportCase{75, 0x0079, "\r\nPath/File access error in module VELMOTH  at address 1F3A:0079\r\n"},
        ReportCase{61, 0x0519, "\r\nDisk full in module VELMOTH  at address 1F3A:0519\r\n"},
        // Numbers without an entry, the highest included.
        ReportCase{1, 0x0046, "\r\nUnprintable error in module VELMOTH  at address 1F3A:0046\r\n"},
        ReportCase{62, 0x0108, "\r\nInput past end of file in module VELMOTH  at address 1F3A:0108\r\n"},
        ReportCase{100, 0x0108, "\r\nUnprintable error in module VELMOTH  at address 1F3A:0108\r\n"},
        ReportCase{255, 0x0519, "\r\nUnprintable error in module VELMOTH  at address 1F3A:0519\r\n"},
        // The fatal class keeps the location part; the start-up class shows its text alone.
        ReportCase{0x9007, 0x0000, "\r\nOut of stack space in module VELMOTH  at address 1F3A:0000\r\n"},
        ReportCase{0x9800, 0x0046, "\r\nRequires DOS 2.10 or later\r\n"},
        ReportCase{0x9802, 0x0046, "\r\nOut of memory\r\n"},
        ReportCase{0x9FFF, 0x0046, "\r\nUnprintable error\r\n"}),
    [](const auto& info) {
      return "Code" + testing::HexName(info.param.code) + "_Offset" + testing::HexName(info.param.offset);
    });

TEST(FormatLocationTest, WritesFourUpperCaseHexDigitsEach) {
  EXPECT_EQ(FormatLocation({0xABCD, 0x00EF}), "ABCD:00EF");
  EXPECT_EQ(FormatLocation({0x0000, 0xFFFF}), "0000:FFFF");
  EXPECT_EQ(FormatLocation({0x1F3A, 0x0519}), "1F3A:0519");
}

TEST(ErrorReportModuleTest, NamesTheModuleItIsGiven) {
  EXPECT_EQ(ErrorReport(53, FailureLocation{kCodeSegment, 0x0046}, "OTHER "),
            "\r\nFile not found in module OTHER  at address 1F3A:0046\r\n");
}

}  // namespace
}  // namespace ostrivane
