// An answers file's bytes as the code page 437 bytes the run takes: UTF-8
// turned into code page 437, an old DOS file left as it was, an 8-bit
// locale's charset read as that charset; the same however the reads cut it.

#include "terminal/answers_charset.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "terminal/cp437.h"

namespace ostrivane {
namespace {

// The charset comes by value, so bytes it holds back end with this call and the caller's object
// stays as it was. Finish settles them: in "ab\xE2\x94" the last two bytes may still become a box
// line until it is called.
std::string Convert(AnswersCharset charset, const std::string& bytes) {
  std::vector<std::uint8_t> out;
  charset.Convert(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), out);
  charset.Finish(out);
  return {out.begin(), out.end()};
}

// The same bytes cut into two reads at every place.
std::string ConvertCutAt(AnswersCharset charset, const std::string& bytes, std::size_t cut) {
  std::vector<std::uint8_t> out;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Both reads append to the one vector, and a start held from the first has to join the second.
  // Finish runs once, after the last read, or a cut character would be given out as loose bytes.
  charset.Convert(std::span(data, cut), out);
  charset.Convert(std::span(data + cut, bytes.size() - cut), out);
  charset.Finish(out);
  return {out.begin(), out.end()};
}

// ISO 8859-1 as the locale's charset: each cell glyph's Latin-1 byte, where
// it has one.
GlyphEncoding Latin1() {
  std::array<std::string, 256> glyphs;
  for (int byte = 0x20; byte < 256; ++byte) {
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    // An entry is written only where the glyph is a single Latin-1 byte: code page 437's E1h shows
    // U+00DF, so glyphs[0xE1] becomes DFh. Box lines and the skipped bytes below 20h leave their
    // entries empty.
    if (glyph < 0x7F || (glyph >= 0xA0 && glyph <= 0xFF)) glyphs[byte] = std::string(1, static_cast<char>(glyph));
  }
  return GlyphEncoding::Narrow(glyphs, {});
}

struct CharsetCase {
  const char* what;
  std::string file;
  std::string taken;
};

TEST(AnswersCharsetUtf8, TurnsCharactersIntoCodePage437AndLeavesOtherBytes) {
  // Literals such as "\x9F" "e" are split because a hex escape runs on over the hex digits after
  // it and would swallow the e. The control-byte row gives its length, since a plain literal would
  // end at the NUL.
  const CharsetCase cases[] = {
      {"ASCII", "Glimt's Funhouse\r\n", "Glimt's Funhouse\r\n"},
      {"letters code page 437 has", "Stra\xC3\x9F" "e Caf\xC3\xA9", "Stra\xE1" "e Caf\x82"},
      {"a no-break space", "a\xC2\xA0" "b", "a\xFF" "b"},
      {"a box line", "\xE2\x94\x80", "\xC4"},
      {"a character it lacks rings as a typed one does", "5\xE2\x82\xAC", "5\x07"},
      {"a glyph kept among the control bytes", "\xE2\x98\xBA", "\x07"},
      {"a C1 control", "\xC2\x85", "\x07"},
      {"a code page 437 file", "Stra\xE1" "e Caf\x82\r\n", "Stra\xE1" "e Caf\x82\r\n"},
      {"a lead byte and then ASCII", "\xE1" "e", "\xE1" "e"},
      {"a broken sequence of two", "\xE2\x94" "a", "\xE2\x94" "a"},
      {"a sequence cut off by the end", "ab\xE2\x94", "ab\xE2\x94"},
      {"bytes no UTF-8 has", "\xFF\xFE\xC0\x80", "\xFF\xFE\xC0\x80"},
      {"control bytes as they are", std::string("\x00\x08\x1B\x7F", 4), std::string("\x00\x08\x1B\x7F", 4)},
  };
  const AnswersCharset utf8 = AnswersCharset::Of(GlyphEncoding::Utf8());
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(utf8, c.file), c.taken);
    // The cuts at 0 and at the full size hand over one empty read, which must change nothing.
    for (std::size_t cut = 0; cut <= c.file.size(); ++cut) {
      EXPECT_EQ(ConvertCutAt(utf8, c.file, cut), c.taken) << "cut after " << cut << " bytes";
    }
  }
}

TEST(AnswersCharsetUtf8, ACharacterCutByEveryReadComesWhole) {
  AnswersCharset charset = AnswersCharset::Of(GlyphEncoding::Utf8());
  std::vector<std::uint8_t> out;
  // No Finish here: the C4h must be out as soon as 80h, the character's third byte, has come.
  for (const std::uint8_t byte : {0xE2, 0x94, 0x80, 0x41}) charset.Convert(std::span(&byte, 1), out);
  EXPECT_EQ(std::string(out.begin(), out.end()), "\xC4" "A");
}

TEST(AnswersCharsetCp437, TakesEveryByteAsItIs) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
  EXPECT_EQ(Convert(AnswersCharset(), every), every);
  EXPECT_EQ(Convert(AnswersCharset::Of(GlyphEncoding::Cp437WithoutC1()), every), every);
}

TEST(AnswersCharsetEightBit, ReadsTheLocalesCharset) {
  const CharsetCase cases[] = {
      {"ASCII", "Glimt's Funhouse\n", "Glimt's Funhouse\n"},
      {"Latin-1 letters", "Stra\xDF" "e Caf\xE9", "Stra\xE1" "e Caf\x82"},
      {"a character code page 437 lacks stays as it is", "\xA9", "\xA9"},
      {"a C1 byte stays as it is", "\x85", "\x85"},
  };
  // Latin1() is used backwards, from the locale's byte to the cell byte: DFh gives E1h and E9h
  // gives 82h. A9h and 85h stand in no entry, so they pass unchanged.
  const AnswersCharset latin1 = AnswersCharset::Of(Latin1());
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(latin1, c.file), c.taken);
  }
}

}  // namespace
}  // namespace ostrivane
