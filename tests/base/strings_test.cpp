#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings.h"

namespace ostrivane {
namespace {

TEST(UpperCaseTest, OnlyTheAsciiLettersChange) {
  struct Case {
    ByteString input;
    ByteString expected;
  };
  const std::vector<Case> cases = {
      {"y", "Y"},
      {"Y", "Y"},
      {"", ""},
      {"\x84", "\x84"},
      {"\x81\x82\xA4", "\x81\x82\xA4"},
      {"az", "AZ"},
      {"`{@[", "`{@["},  // the bytes beside the letters
      {ByteString{'\0', '\x15'}, ByteString{'\0', '\x15'}},
      {ByteString{'\0', 'y'}, ByteString{'\0', 'Y'}},
      {"Main st. 12", "MAIN ST. 12"},
      {"\xE1\xFF", "\xE1\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(UpperCase(c.input), c.expected) << c.input;
}

TEST(UpperCaseTest, LeavesItsArgumentAlone) {
  const ByteString original = "yes";
  const ByteString upper = UpperCase(original);
  EXPECT_EQ(original, "yes");
  EXPECT_EQ(upper, "YES");
}

int Sign(int value) { return (value > 0) - (value < 0); }

// The run-time's string comparison is the byte string's own.
TEST(ByteStringTest, ComparesUnsignedBytesThenLengths) {
  struct Case {
    ByteString a;
    ByteString b;
    int expected;
  };
  const std::vector<Case> cases = {
      {"", "", 0},
      {"Y", "Y", 0},
      {"Y", "Y ", -1},
      {"Y ", "Y", 1},
      {"N", "Y", -1},
      {"Y", "N", 1},
      {"", ByteString{'\0'}, -1},
      {ByteString{'\0'}, ByteString{'\0'}, 0},
      {ByteString{'\0', '\x15'}, "Y", -1},
      {"\x80", "\x7F", 1},  // a signed char would say less
      {"\xFF", "a", 1},
      {"ab", "b", -1},
      {ByteString{'a', '\0'}, "a", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(c.a.compare(c.b)), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(c.a < c.b, c.expected < 0) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

TEST(ByteStringTest, AssignmentGivesTheTargetItsOwnCopy) {
  ByteString source{'a', '\0', '\xFF'};
  ByteString target = "former value, longer";
  target = source;
  EXPECT_EQ(target, (ByteString{'a', '\0', '\xFF'}));
  source[0] = 'z';
  EXPECT_EQ(target[0], 'a');
  target = "";
  EXPECT_TRUE(target.empty());
}

}  // namespace
}  // namespace ostrivane
