#pragma once
// A picture as the screen shows it, and the fewest bytes a terminal needs to
// be sent to show it: its glyphs in UTF-8 and a colour change wherever the
// attribute changes in reading order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrivane::bench {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct ScreenCell {
  std::uint8_t character = 0x20;
  std::uint8_t attribute = 0x07;
};
using ScreenCells = std::array<ScreenCell, kRows * kColumns>;

// A blank screen with the picture file loaded over it as its header places it.
ScreenCells LoadPicture(const std::string& path);
// Text written at a place (1-based) in one attribute, as a print does.
void Overlay(ScreenCells& cells, int row, int column, std::string_view text, std::uint8_t attribute);
// Each row's glyphs in UTF-8, as the emulator reads them back.
std::vector<std::string> ShownRows(const ScreenCells& cells);

struct LeastBytes {
  std::size_t glyphs = 0;        // UTF-8 bytes of every cell's glyph
  std::size_t colours = 0;       // bytes of the colour changes
  std::size_t colourChanges = 0;
  std::size_t total() const { return glyphs + colours; }
};
// In 24-bit colour: the first cell sets foreground and background (and
// blink when on); each later change of attribute the shortest SGR that sets
// only the parts that changed: 38;2;r;g;b, 48;2;r;g;b, 5 or 25.
LeastBytes LeastTrueColourBytes(const ScreenCells& cells);

}  // namespace ostrivane::bench
