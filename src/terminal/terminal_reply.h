#pragma once
// What a terminal answers to the queries the display sends at start-up. The
// key decoder takes these answers out of the keyboard's bytes; they are never
// keys. TerminalKeyEvents hands each to its reply handler, and the display
// acts on them.

#include <array>
#include <cstdint>

namespace ostrivane {

struct TerminalReply {
  enum class Kind : std::uint8_t {
    KeyboardFlags,     // CSI ? flags u: the terminal speaks the kitty keyboard protocol
    DeviceAttributes,  // CSI ? ... c: the answer to CSI c, which ends the round of queries
    ModeReport,        // CSI ? mode ; setting $ y (DECRPM)
    CursorStyle,       // DCS 1 $ r Ps SP q ST: the cursor style, as DECSCUSR numbers it
    CursorPosition,    // CSI row ; column R, on row 2 or below
    // DCS 1 + r 524742 (RGB) or 5463 (Tc) ST, or DCS 1 $ r ... 48:2::1:2:3 m ST:
    // the terminal shows 24-bit colour
    TrueColour,
    // CSI > Pp ; Pv ; Pc c: the answer to CSI > c, which names the terminal
    // and its version; it does not end the round
    SecondaryDeviceAttributes,
    // OSC 12 ; rgb:R/G/B, ended by BEL or ST: the cursor's colour
    CursorColour,
  };
  Kind kind = Kind::DeviceAttributes;
  // KeyboardFlags: the flags; DeviceAttributes: the first parameter (the
  // conformance class, 62 for a VT220's); ModeReport: the mode; CursorStyle: Ps;
  // CursorPosition: the row; SecondaryDeviceAttributes: Pp, the terminal's type.
  int value = 0;
  // ModeReport: 0 unknown mode, 1 set, 2 reset, 3 always set, 4 always
  // reset; CursorPosition: the column; SecondaryDeviceAttributes: Pv, its version.
  int setting = 0;
  // SecondaryDeviceAttributes: Pc.
  int third = 0;
  // CursorColour: red, green and blue, each scaled to 16 bits as X reads
  // a component of 1-4 hex digits.
  std::array<std::uint16_t, 3> colour{};
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

}  // namespace ostrivane
