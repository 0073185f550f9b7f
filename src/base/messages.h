#pragma once
// The message table: every text the run-time shows, by message code.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrivane {

namespace message {
inline constexpr std::uint16_t kNumberedClass = 0x1000;
inline constexpr std::uint16_t kUnprintable = 0x10FF;
inline constexpr std::uint16_t kRedoFromStart = 0x8000;
inline constexpr std::uint16_t kHitAnyKey = 0x8007;
inline constexpr std::uint16_t kIn = 0x8008;
inline constexpr std::uint16_t kModule = 0x800B;
inline constexpr std::uint16_t kAtAddress = 0x800C;
inline constexpr std::uint16_t kBreak = 0x800D;
inline constexpr std::uint16_t kOutOfStackSpace = 0x9007;
inline constexpr std::uint16_t kRequiresDos210 = 0x9800;
inline constexpr std::uint16_t kStartUpOutOfMemory = 0x9802;
inline constexpr std::uint16_t kStartUpClass = 0x9800;
}  // namespace message

struct MessageEntry {
  std::uint16_t code;
  std::string_view text;
};

// The text of the entry with exactly this code, or nothing.
std::optional<std::string_view> LookupMessage(std::uint16_t code);
// The text WriteMessage shows: the class byte 10h put on a bare number,
// "Unprintable error" for a code without an entry.
std::string_view MessageText(std::uint16_t code);

}  // namespace ostrivane
