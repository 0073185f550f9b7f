#pragma once
// Code page 437 as the PC shows it, and back.

#include <cstdint>
#include <optional>
#include <string>

namespace ostrivane {

// The glyph of a cell byte: 01h-1Fh as the PC draws them, 7Fh as a house;
// 00h, 20h and FFh are blanks.
char32_t Cp437ToUnicode(std::uint8_t byte);
// The CP437 byte of a typed character, or nothing when CP437 has none.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);
// The printable ASCII character nearest to a cell byte's glyph, for a
// terminal whose character set lacks it: letters lose their accents, lines
// become + - | =, shades and blocks . : #.
char AsciiStandIn(std::uint8_t byte);
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace ostrivane
