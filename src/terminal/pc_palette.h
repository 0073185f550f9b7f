#pragma once
// The sixteen colours of a PC text screen as a VGA shows them, and how near
// one 24-bit colour is to another: for colours sent as RGB and for art drawn
// in 24-bit colour.

#include <array>
#include <cstddef>

namespace ostrivane {

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// PC colour order: blue is bit 0, green bit 1, red bit 2, intensity bit 3.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

constexpr int SquaredDistance(Rgb a, Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// The nearest (the lower number on a tie) among PC colours 0 to count-1:
// 16 for a foreground, 8 for a background that has no intensity bit.
constexpr int NearestPcColour(Rgb colour, int count) {
  int best = 0;
  for (int index = 1; index < count; ++index) {
    if (SquaredDistance(kVgaPalette[static_cast<std::size_t>(index)], colour) <
        SquaredDistance(kVgaPalette[static_cast<std::size_t>(best)], colour)) {
      best = index;
    }
  }
  return best;
}

}  // namespace ostrivane
