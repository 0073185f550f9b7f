#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/startup.h"

namespace ostrivane {
namespace {

struct EchoCase {
  std::vector<std::string_view> environment;
  std::optional<std::string> expected;
};

void PrintTo(const EchoCase& c, std::ostream* os) {
  for (std::string_view entry : c.environment) *os << '"' << entry << "\" ";
}

class No87EchoTest : public ::testing::TestWithParam<EchoCase> {};

TEST_P(No87EchoTest, EchoesTheValueOfTheFirstNo87Entry) {
  const EchoCase& c = GetParam();
  EXPECT_EQ(No87Echo(c.environment), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, No87EchoTest,
    ::testing::Values(
        EchoCase{{"PATH=/bin", "NO87=  text", "HOME=/root"}, "text\r\n"},
        EchoCase{{"NO87=text"}, "text\r\n"},
        EchoCase{{"NO87= two  words "}, "two  words \r\n"},  // inner and trailing blanks stay
        EchoCase{{"NO87=\ttab"}, "\ttab\r\n"},               // only blanks are skipped
        EchoCase{{"NO87=x=y"}, "x=y\r\n"},
        EchoCase{{"NO87="}, std::nullopt},
        EchoCase{{"NO87=    "}, std::nullopt},
        EchoCase{{"no87=x"}, std::nullopt},
        EchoCase{{"XNO87=x"}, std::nullopt},
        EchoCase{{"NO87"}, std::nullopt},
        EchoCase{{"NO87X=x"}, std::nullopt},
        EchoCase{{"NO87=first", "NO87=second"}, "first\r\n"},
        EchoCase{{"NO87=  ", "NO87=second"}, std::nullopt},  // the first entry decides
        EchoCase{{}, std::nullopt}));

}  // namespace
}  // namespace ostrivane
