#pragma once
// Writing a screen's cells as ANSI art.

#include <cstdint>
#include <string>

#include "bsv_format.h"
#include "terminal/glyph_encoding.h"

namespace ostrivane::bsvtool {

enum class AnsiEncoding : std::uint8_t {
  Cp437,  // what art editors and from-ans read: 80-column rows wrap at once, no line ends
  Utf8,   // a preview for a terminal of any width: each row ends with CR LF
};

// Every cell is written with its colours as SGR 0, 1 (bright foreground),
// 5 (bit 7), 30-37 and 40-47. In CP437 a cell whose byte an ANSI file cannot
// carry as a glyph (NUL and the bytes that viewers act on) goes out as a
// blank in the same attribute.
std::string WriteAnsiArt(const ScreenCells& cells, AnsiEncoding encoding);

// A preview for a terminal of any width, each row ended by CR LF, each cell
// byte as the terminal's glyphs give it (a line-drawing glyph between the
// set's enter and exit). Utf8 above is this with GlyphEncoding::Utf8().
std::string WriteAnsiPreview(const ScreenCells& cells, const GlyphEncoding& glyphs);

// The bytes that go out as blanks in CP437.
bool AnsiCannotCarry(std::uint8_t character);

}  // namespace ostrivane::bsvtool
