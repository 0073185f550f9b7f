#pragma once
// The control sequences that switch the terminal's modes, which drawing
// sets and the hand-back at the end undoes.

#include <string_view>

namespace ostrivane {

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kAutowrapOff = "\x1b[?7l";
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";
inline constexpr std::string_view kResetPen = "\x1b[0m";
inline constexpr std::string_view kEraseScreenEnd = "\x1b[J";

}  // namespace ostrivane
