#pragma once
// The PC draws its cursor in the foreground colour of the cell it stands
// on; a terminal that can be told a cursor colour (OSC 12, given back by
// OSC 112, or by OSC 12 with the colour it told before the run) does the
// same, and a cursor in the terminal's own default colour cannot vanish on
// a row of another background.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/terminal_facts.h"

namespace ostrivane {

// The colour an entry's Cs is filled in with to see how it spells it.
inline constexpr std::string_view kSampleCursorColour = "#010203";
// Ended by ST, not BEL, which a terminal that knows no OSC 12 could ring.
inline constexpr std::string_view kCursorColourReset = "\x1b]112\x1b\\";

// The entry's Cs and Cr are OSC 12 and OSC 112 (ended by BEL or ST).
bool EntrySetsCursorColour(const TerminalFacts& facts);
// OSC 12 with the PC colour (0-15) in the VGA palette's exact RGB.
std::string CursorColourSequence(std::uint8_t pcColour);
// OSC 12 with a colour as a terminal told it: rgb: and 16 bits a component.
std::string CursorColourSequence(const std::array<std::uint16_t, 3>& colour);

}  // namespace ostrivane
