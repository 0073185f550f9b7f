#pragma once
// Bytes below 20h act on the PC screen (line ends, tabs, the bell and the
// cursor keys) instead of showing; the rest are glyphs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrivane {

inline constexpr std::uint8_t kFirstGlyphByte = 0x20;
inline constexpr std::uint8_t kBlank = 0x20;  // what a cleared cell shows

inline constexpr std::uint8_t kBell = 0x07;
inline constexpr std::uint8_t kLineFeed = 0x0A;
inline constexpr std::uint8_t kCarriageReturn = 0x0D;
// CR LF, the end of a line in a file, on standard output and in the
// console's own text.
inline constexpr std::string_view kLineEnd = "\r\n";

// The index of the first byte below 20h, or the text's size when it is all
// glyphs.
inline std::size_t FirstControlByte(std::string_view bytes) {
  const auto control = std::find_if(bytes.begin(), bytes.end(), [](char byte) {
    return static_cast<std::uint8_t>(byte) < kFirstGlyphByte;
  });
  return static_cast<std::size_t>(control - bytes.begin());
}

}  // namespace ostrivane
