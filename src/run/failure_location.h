#pragma once
// A place in the program's code, as the error report shows it. The program
// names its own places (the offsets of its service calls).

#include <cstdint>

namespace ostrivane {

struct FailureLocation {
  std::uint16_t segment;
  std::uint16_t offset;
};

// The paragraph the program's code is taken to be loaded at.
inline constexpr std::uint16_t kCodeSegment = 0x1F3A;

}  // namespace ostrivane
