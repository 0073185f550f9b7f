#include "terminal/cursor_colour.h"

#include <array>
#include <cstdio>

#include "terminal/pc_palette.h"

namespace ostrivane {
namespace {

bool IsOsc(std::string_view filledIn, std::string_view body) {
  const std::string start = "\x1b]" + std::string(body);
  return filledIn == start + "\x07" || filledIn == start + "\x1b\\";
}

// OSC 12 ended by ST.
std::string CursorColourSet(std::string_view spec) { return "\x1b]12;" + std::string(spec) + "\x1b\\"; }

}  // namespace

bool EntrySetsCursorColour(const TerminalFacts& facts) {
  return IsOsc(facts.cursorColourSet, "12;" + std::string(kSampleCursorColour)) &&
         IsOsc(facts.cursorColourReset, "112");
}

std::string CursorColourSequence(std::uint8_t pcColour) {
  const Rgb& rgb = kVgaPalette[pcColour & 0x0F];
  std::array<char, 8> hex{};
  std::snprintf(hex.data(), hex.size(), "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
  return CursorColourSet(hex.data());
}

std::string CursorColourSequence(const std::array<std::uint16_t, 3>& colour) {
  std::array<char, 24> text{};
  std::snprintf(text.data(), text.size(), "rgb:%04x/%04x/%04x", colour[0], colour[1], colour[2]);
  return CursorColourSet(text.data());
}

}  // namespace ostrivane
