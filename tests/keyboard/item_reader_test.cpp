#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "keyboard/line_input.h"

namespace ostrivane {
namespace {

struct ItemCase {
  const char* name;
  std::string line;
  std::optional<std::string> item;  // nothing: "Redo from start"
};

void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }

class ItemReaderTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemReaderTest, ReadsOneStringItem) {
  const ItemCase& c = GetParam();
  EXPECT_EQ(ReadStringItem(c.line), c.item) << "line [" << c.line << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ItemReaderTest,
    ::testing::Values(
        ItemCase{"UnquotedCommaRefused", "12 Main St, Apt 3", std::nullopt},
        ItemCase{"QuotedCommaKeptWithoutQuotes", "\"12 Main St, Apt 3\"", "12 Main St, Apt 3"},
        ItemCase{"BlanksAroundUnquotedDropped", "   Springfield   ", "Springfield"},
        ItemCase{"BlanksInsideUnquotedKept", "  New  Town ", "New  Town"},
        ItemCase{"BlanksInsideQuotesKept", "  \"  Old Town  \"  ", "  Old Town  "},
        ItemCase{"OpeningQuoteTakesRestOfLine", "\"Apt 3, rear ", "Apt 3, rear "},
        ItemCase{"OpeningQuoteAloneGivesEmpty", "\"", ""},
        ItemCase{"TextAfterClosingQuoteRefused", "\"Main\" St", std::nullopt},
        ItemCase{"CommaAfterClosingQuoteRefused", "\"Main\",", std::nullopt},
        ItemCase{"SecondQuotedItemRefused", "\"a\" \"b\"", std::nullopt},
        ItemCase{"EmptyLineGivesEmpty", "", ""},
        ItemCase{"BlanksOnlyGiveEmpty", "        ", ""},
        ItemCase{"LoneCommaRefused", ",", std::nullopt},
        ItemCase{"TrailingCommaRefused", "Smith,", std::nullopt},
        ItemCase{"QuoteInsideUnquotedIsOrdinary", "5'10\" tall", "5'10\" tall"},
        ItemCase{"EmptyQuotes", "\"\"", ""},
        ItemCase{"TabsAndLineFeedsBeforeItemSkipped", " \t\n x", "x"},
        ItemCase{"TrailingTabIsNotABlank", "x\t", "x\t"},
        ItemCase{"HighAndControlBytesKept", std::string("\x01\xFF\xFE\x80", 4), std::string("\x01\xFF\xFE\x80", 4)},
        ItemCase{"NulByteKept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const ::testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

TEST(ItemReader, LongestLineReadWhole) {
  const std::string line(255, 'x');
  EXPECT_EQ(ReadStringItem(line), line);
}

}  // namespace
}  // namespace ostrivane
