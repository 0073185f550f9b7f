#pragma once
#include <cstdint>

namespace ostrivane {

// One key press as a PC keyboard would queue it.
struct KeyEvent {
  std::uint8_t charCode = 0;  // code page 437 character; 0 for keys without one
  std::uint8_t scanCode = 0;  // PC key number
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The event the keyboard service queues for Ctrl-Break (here: SIGINT).
inline constexpr KeyEvent kBreakEvent{0, 0};

}  // namespace ostrivane
