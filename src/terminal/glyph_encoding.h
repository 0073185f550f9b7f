#pragma once
// How each of the 256 cell glyphs goes out to a terminal in its character
// set, worked out once so that drawing a cell is a table look-up.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrivane {

enum class OutputCharset : std::uint8_t {
  Utf8,            // every glyph as itself
  Cp437,           // a PC-ANSI terminal: the bytes as they are, the low glyphs as stand-ins
  Cp437WithoutC1,  // a CP437 locale elsewhere: as Cp437, but 80h-9Fh, C1 to the terminal, as ASCII
  Narrow,          // any other charset: its own glyphs, else line drawing, else ASCII
};

// The terminal's alternate character set as terminfo gives it.
struct LineDrawingSet {
  std::string pairs;   // acsc: a VT100 name and the terminal's byte for it, pair after pair
  std::string enter;   // smacs
  std::string exit;    // rmacs
  std::string enable;  // enacs: makes the set reachable, before the first enter
  friend bool operator==(const LineDrawingSet&, const LineDrawingSet&) = default;
};

struct GlyphBytes {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
  bool lineDrawing = false;  // sent between the set's enter and exit
  bool exact = false;        // the glyph itself, not a stand-in
  std::string_view text() const { return {bytes.data(), length}; }
  friend bool operator==(const GlyphBytes&, const GlyphBytes&) = default;
};

class GlyphEncoding {
 public:
  GlyphEncoding();  // UTF-8
  static GlyphEncoding Utf8();
  static GlyphEncoding Cp437();
  static GlyphEncoding Cp437WithoutC1();
  // codesetGlyphs[b]: the glyph of cell byte b in the charset, empty where
  // it has none. Bytes that the terminal would read as controls are never
  // taken from it.
  static GlyphEncoding Narrow(const std::array<std::string, 256>& codesetGlyphs,
                              const LineDrawingSet& lineDrawing);

  OutputCharset charset() const { return charset_; }
  const GlyphBytes& operator[](std::uint8_t byte) const { return glyphs_[byte]; }
  // Empty strings unless some glyph goes out through the set.
  const LineDrawingSet& lineDrawing() const { return lineDrawing_; }
  bool usesLineDrawing() const { return !lineDrawing_.enter.empty(); }
  // Each byte 80h-FFh of a Narrow charset as the cell byte it types, 0 where
  // it types none.
  std::array<std::uint8_t, 128> TypedHighBytes() const;

  friend bool operator==(const GlyphEncoding&, const GlyphEncoding&) = default;

 private:
  OutputCharset charset_ = OutputCharset::Utf8;
  std::array<GlyphBytes, 256> glyphs_{};
  LineDrawingSet lineDrawing_;
};

// A byte that a terminal in an 8-bit charset may act on: C0, DEL, C1.
bool IsControlInEightBitCharset(std::uint8_t byte);

}  // namespace ostrivane
