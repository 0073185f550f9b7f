#pragma once
// The terminal's pen: the SGR state that the next glyph is drawn in, and
// the shortest SGR that brings it to a PC attribute.

#include <array>
#include <cstdint>
#include <string>

#include "terminal/terminal_profile.h"

namespace ostrivane {

// ANSI numbers its colours red-green-blue from bit 0, the PC blue-green-red:
// PC colour n is ANSI colour kAnsiOfPcColour[n], and ANSI colour n is PC
// colour kAnsiOfPcColour[n] (the swap of red and blue is its own inverse).
inline constexpr std::array<int, 8> kAnsiOfPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// What the terminal's SGR state stands for: unknown (anything may be set),
// the terminal's defaults right after SGR 0, or a PC attribute.
enum class PenKind : std::uint8_t { Unknown, Default, Attribute };

struct Pen {
  PenKind kind = PenKind::Unknown;
  std::uint8_t attribute = 0;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// The SGR sequence that sets the pen to the attribute; empty when the pen
// already draws it (without colours two attributes may look the same, and
// an empty SGR would reset the pen).
std::string PenChange(Pen from, std::uint8_t attribute, ColourDepth depth);

}  // namespace ostrivane
