#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/startup.h"

namespace ostrivane {
namespace {

struct EchoCase {
  const char* name;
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
        EchoCase{"AmongOtherEntries", {"PATH=/bin", "NO87=  text", "HOME=/root"}, "text\r\n"},
        EchoCase{"PlainValue", {"NO87=text"}, "text\r\n"},
        EchoCase{"InnerAndTrailingBlanksStay", {"NO87= two  words "}, "two  words \r\n"},
        EchoCase{"OnlyBlanksAreSkipped", {"NO87=\ttab"}, "\ttab\r\n"},
        EchoCase{"EqualsSignInTheValue", {"NO87=x=y"}, "x=y\r\n"},
        EchoCase{"EmptyValue", {"NO87="}, std::nullopt},
        EchoCase{"OnlyBlanks", {"NO87=    "}, std::nullopt},
        EchoCase{"LowerCaseName", {"no87=x"}, std::nullopt},
        EchoCase{"LongerNameBefore", {"XNO87=x"}, std::nullopt},
        EchoCase{"NoEqualsSign", {"NO87"}, std::nullopt},
        EchoCase{"LongerNameAfter", {"NO87X=x"}, std::nullopt},
        EchoCase{"FirstOfTwoEntries", {"NO87=first", "NO87=second"}, "first\r\n"},
        EchoCase{"FirstEntryDecidesWhenBlank", {"NO87=  ", "NO87=second"}, std::nullopt},
        EchoCase{"EmptyEnvironment", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrivane
