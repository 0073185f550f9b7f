#pragma once
// The sixteen colours of a PC text screen as a VGA shows them, and the
// nearest of them to a 24-bit colour, for art drawn in 24-bit colour.

#include <array>
#include <cstdint>

namespace ostrivane::bsvtool {

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// PC colour order: blue is bit 0, green bit 1, red bit 2, intensity bit 3.
inline constexpr std::array<Rgb, 16> kPcColours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The nearest (by squared distance; the lower number on a tie) among PC
// colours 0 to count-1: 16 for a foreground, 8 for a background that has
// no intensity bit.
constexpr int NearestPcColour(Rgb colour, int count) {
  int best = 0;
  int bestDistance = -1;
  for (int index = 0; index < count; ++index) {
    const Rgb& pc = kPcColours[static_cast<std::size_t>(index)];
    const int r = colour.red - pc.red;
    const int g = colour.green - pc.green;
    const int b = colour.blue - pc.blue;
    const int distance = r * r + g * g + b * b;
    if (bestDistance < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace ostrivane::bsvtool
