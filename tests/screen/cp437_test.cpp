#include "terminal/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

namespace ostrivane {
namespace {

bool IsBlankByte(int byte) { return byte == 0x00 || byte == 0xFF; }

TEST(Cp437, EveryGlyphByteComesBackFromItsCodePoint) {
  for (int byte = 0; byte < 256; ++byte) {
    if (IsBlankByte(byte)) continue;
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(UnicodeToCp437(glyph), std::optional<std::uint8_t>(byte)) << "byte " << byte;
  }
}

TEST(Cp437, BlanksAreSpacesAndATypedNoBreakSpaceIsFFh) {
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(Cp437ToUnicode(0x20), U' ');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U' ');
  EXPECT_EQ(UnicodeToCp437(U' '), std::optional<std::uint8_t>(0x20));
  EXPECT_EQ(UnicodeToCp437(U'\u00A0'), std::optional<std::uint8_t>(0xFF));
}

TEST(Cp437, ControlBytesAndDeleteShowThePcPictures) {
  const std::u32string pictures = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  ASSERT_EQ(pictures.size(), 31U);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(i + 1)), pictures[i]) << "byte " << i + 1;
  }
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'⌂');
}

struct TypedCharacter {
  char32_t codePoint;
  std::optional<std::uint8_t> byte;
};

class TypedCharacters : public ::testing::TestWithParam<TypedCharacter> {};

TEST_P(TypedCharacters, MapToTheirCp437Byte) {
  EXPECT_EQ(UnicodeToCp437(GetParam().codePoint), GetParam().byte)
      << "U+" << std::hex << static_cast<std::uint32_t>(GetParam().codePoint);
}

INSTANTIATE_TEST_SUITE_P(
    Cp437, TypedCharacters,
    ::testing::Values(TypedCharacter{U'é', 0x82}, TypedCharacter{U'α', 0xE0},
                      TypedCharacter{U'≡', 0xF0}, TypedCharacter{U'ß', 0xE1},
                      TypedCharacter{U'A', 0x41}, TypedCharacter{U'~', 0x7E},
                      TypedCharacter{U'░', 0xB0}, TypedCharacter{U'■', 0xFE},
                      TypedCharacter{U'☺', 0x01}, TypedCharacter{U'←', 0x1B},
                      TypedCharacter{U'▼', 0x1F}, TypedCharacter{U'⌂', 0x7F},
                      // No CP437 byte: the euro, an accented capital the PC lacks,
                      // a CJK ideograph, an emoji, and the raw control characters.
                      TypedCharacter{U'€', std::nullopt}, TypedCharacter{U'À', std::nullopt},
                      TypedCharacter{U'一', std::nullopt},
                      TypedCharacter{U'\U0001F600', std::nullopt},
                      TypedCharacter{U'\0', std::nullopt}, TypedCharacter{U'\x1B', std::nullopt},
                      TypedCharacter{U'\x7F', std::nullopt}));

// The C library's own IBM437 table knows the printable range (it keeps
// 00h-1Fh and 7Fh as controls), which makes it an independent reference.
TEST(Cp437, PrintableRangeAgreesWithTheCLibrarysTable) {
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter here";
  for (int byte = 0x20; byte < 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    char in = static_cast<char>(byte);
    std::uint8_t outBytes[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(outBytes);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof outBytes;
    ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
    const char32_t expected = outBytes[0] | (outBytes[1] << 8) | (outBytes[2] << 16) |
                              (static_cast<char32_t>(outBytes[3]) << 24);
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
  }
  iconv_close(converter);
}

struct Utf8Case {
  char32_t codePoint;
  std::string bytes;
};

TEST(Cp437, AppendUtf8EncodesEachLength) {
  const Utf8Case cases[] = {
      {U'A', "A"},
      {U'\u007F', "\x7F"},
      {U'\u0080', "\xC2\x80"},
      {U'é', "\xC3\xA9"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'☺', "\xE2\x98\xBA"},
      {U'\uFFFD', "\xEF\xBF\xBD"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const auto& [codePoint, bytes] : cases) {
    std::string out = "x";
    AppendUtf8(out, codePoint);
    EXPECT_EQ(out, "x" + bytes) << "U+" << std::hex << static_cast<std::uint32_t>(codePoint);
  }
}

}  // namespace
}  // namespace ostrivane
