#include "terminal/glyph_encoding.h"

#include <algorithm>

#include "terminal/cp437.h"

namespace ostrivane {

namespace {

// A CP437 terminal takes 01h-1Fh and 7Fh as its own controls, so those cells
// go out as the printable byte nearest in shape; 00h is a blank.
constexpr std::array<char, 32> kCp437ControlStandIns = {
    ' ',  'o', 'o', '*', '*', '*',  '*', '\xF9', '\xDB', 'o', '\xDB', '*', '*', '*', '*', '*',
    '>',  '<', '|', '!', '*', 'S', '\xFE', '|',   '^',    'v', '>',    '<', '\xC0', '-', '^', 'v',
};
constexpr char kCp437HouseStandIn = '^';
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kFirstC1 = 0x80;
constexpr std::uint8_t kLastC1 = 0x9F;

// The VT100 line-drawing name (terminfo's acsc letters; 0 is the solid
// block) of each shade, box and block glyph from B0h to DFh. Double and
// mixed lines take the single line of the same shape.
constexpr std::string_view kLineDrawingNames =
    "aaaxuuukkuxkjjjk"   // B0h-BFh
    "mvwtqnttmlvwtqnv"   // C0h-CFh
    "vwwmmllnnjl00000";  // D0h-DFh
constexpr std::uint8_t kFirstLineDrawingGlyph = 0xB0;

GlyphBytes Bytes(std::string_view text, bool exact) {
  GlyphBytes glyph;
  glyph.length = static_cast<std::uint8_t>(std::min(text.size(), glyph.bytes.size()));
  std::copy_n(text.begin(), glyph.length, glyph.bytes.begin());
  glyph.exact = exact;
  return glyph;
}

GlyphBytes Cp437Byte(std::uint8_t byte) {
  if (byte < kFirstPrintable) return Bytes({&kCp437ControlStandIns[byte], 1}, false);
  if (byte == kDelete) return Bytes({&kCp437HouseStandIn, 1}, false);
  const char raw = static_cast<char>(byte);
  return Bytes({&raw, 1}, true);
}

GlyphBytes AsciiGlyph(std::uint8_t byte) {
  const char standIn = AsciiStandIn(byte);
  return Bytes({&standIn, 1}, byte >= kFirstPrintable && byte < kDelete);
}

bool FitsTheCharset(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > GlyphBytes{}.bytes.size()) return false;
  return std::none_of(bytes.begin(), bytes.end(), [](char c) {
    return IsControlInEightBitCharset(static_cast<std::uint8_t>(c));
  });
}

// The terminal's byte for a VT100 line-drawing name, or 0.
char LineDrawingByte(const LineDrawingSet& set, char name) {
  for (std::size_t at = 0; at + 1 < set.pairs.size(); at += 2) {
    const auto byte = static_cast<std::uint8_t>(set.pairs[at + 1]);
    if (set.pairs[at] == name && byte > kFirstPrintable && byte < kDelete) return set.pairs[at + 1];
  }
  return 0;
}

char LineDrawingName(std::uint8_t byte) {
  if (byte < kFirstLineDrawingGlyph) return 0;
  const std::size_t at = byte - kFirstLineDrawingGlyph;
  return at < kLineDrawingNames.size() ? kLineDrawingNames[at] : 0;
}

}  // namespace

bool IsControlInEightBitCharset(std::uint8_t byte) {
  return byte < kFirstPrintable || byte == kDelete || (byte >= kFirstC1 && byte <= kLastC1);
}

GlyphEncoding::GlyphEncoding() {
  for (int byte = 0; byte < 256; ++byte) {
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    glyphs_[byte] = Bytes(utf8, true);
  }
}

GlyphEncoding GlyphEncoding::Utf8() { return {}; }

GlyphEncoding GlyphEncoding::Cp437() {
  GlyphEncoding encoding;
  encoding.charset_ = OutputCharset::Cp437;
  for (int byte = 0; byte < 256; ++byte) encoding.glyphs_[byte] = Cp437Byte(static_cast<std::uint8_t>(byte));
  return encoding;
}

GlyphEncoding GlyphEncoding::Cp437WithoutC1() {
  GlyphEncoding encoding = Cp437();
  encoding.charset_ = OutputCharset::Cp437WithoutC1;
  for (int byte = kFirstC1; byte <= kLastC1; ++byte) encoding.glyphs_[byte] = AsciiGlyph(static_cast<std::uint8_t>(byte));
  return encoding;
}

GlyphEncoding GlyphEncoding::Narrow(const std::array<std::string, 256>& codesetGlyphs,
                                    const LineDrawingSet& lineDrawing) {
  GlyphEncoding encoding;
  encoding.charset_ = OutputCharset::Narrow;
  const bool setUsable = !lineDrawing.enter.empty() && !lineDrawing.exit.empty();
  bool setUsed = false;
  for (int index = 0; index < 256; ++index) {
    const auto byte = static_cast<std::uint8_t>(index);
    GlyphBytes& glyph = encoding.glyphs_[index];
    const char name = LineDrawingName(byte);
    const char drawn = setUsable && name != 0 ? LineDrawingByte(lineDrawing, name) : 0;
    if (byte >= kFirstPrintable && byte < kDelete) {
      glyph = AsciiGlyph(byte);  // ASCII in every charset a terminal speaks
    } else if (FitsTheCharset(codesetGlyphs[index])) {
      glyph = Bytes(codesetGlyphs[index], true);
    } else if (drawn != 0) {
      glyph = Bytes({&drawn, 1}, false);
      glyph.lineDrawing = true;
      setUsed = true;
    } else {
      glyph = AsciiGlyph(byte);
    }
  }
  if (setUsed) encoding.lineDrawing_ = lineDrawing;
  return encoding;
}

std::array<std::uint8_t, 128> GlyphEncoding::TypedHighBytes() const {
  std::array<std::uint8_t, 128> typed{};
  if (charset_ != OutputCharset::Narrow) return typed;
  // Only glyph bytes: a cell byte below 20h typed would act as an editing key.
  for (int byte = kFirstPrintable; byte < 256; ++byte) {
    const GlyphBytes& glyph = glyphs_[byte];
    if (!glyph.exact || glyph.length != 1) continue;
    const auto sent = static_cast<std::uint8_t>(glyph.bytes[0]);
    if (sent >= 0x80 && typed[sent - 0x80] == 0) typed[sent - 0x80] = static_cast<std::uint8_t>(byte);
  }
  return typed;
}

}  // namespace ostrivane
