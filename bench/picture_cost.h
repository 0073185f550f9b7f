#pragma once
// A picture as the screen shows it, and its rows as an emulator reads them
// back.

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


}  // namespace ostrivane::bench
