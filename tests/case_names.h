#pragma once
// Pieces of the names of parameterised cases. A case name holds letters,
// digits and underscores only, so that it reads the same in every run.

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace ostrivane::testing {

inline std::string NumberName(long long value) {
  return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}

inline std::string NumberName(const std::optional<int>& value) { return value ? NumberName(*value) : "Omitted"; }

// A byte as two hex digits, e.g. 1B.
inline std::string HexName(unsigned value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02X", value);
  return digits;
}

// A description as one word: "not ready on a disk" gives NotReadyOnADisk.
inline std::string WordsName(std::string_view words) {
  std::string name;
  bool startOfWord = true;
  for (const char c : words) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      startOfWord = true;
      continue;
    }
    name += startOfWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    startOfWord = false;
  }
  return name;
}

}  // namespace ostrivane::testing
