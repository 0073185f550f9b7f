#pragma once
// What the SGR sequences in a terminal's input ask for, for tests that check
// the colours a program sends.

#include <string>
#include <string_view>
#include <vector>

namespace ostrivane::testing {

// The parameter lists of every CSI ... m sequence, in order.
inline std::vector<std::vector<int>> SgrParameterLists(std::string_view bytes) {
  std::vector<std::vector<int>> lists;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    std::vector<int> list;
    int value = 0;
    for (std::size_t i = at + 2; i <= end; ++i) {
      if (i == end || bytes[i] == ';') {
        list.push_back(value);
        value = 0;
      } else {
        value = value * 10 + (bytes[i] - '0');
      }
    }
    lists.push_back(list);
  }
  return lists;
}

// The first SGR that sets a colour (30-49, 90-97, 100-107), or empty.
inline std::string SgrColourFault(std::string_view bytes) {
  for (const std::vector<int>& list : SgrParameterLists(bytes)) {
    for (const int parameter : list) {
      if ((parameter >= 30 && parameter <= 49) || (parameter >= 90 && parameter <= 97) ||
          (parameter >= 100 && parameter <= 107)) {
        return "colour parameter " + std::to_string(parameter);
      }
    }
  }
  return {};
}

// Whether any SGR asks for a 24-bit colour (38;2 or 48;2) or a palette
// index (38;5 or 48;5).
inline bool SgrUses(std::string_view bytes, int kind) {
  for (const std::vector<int>& list : SgrParameterLists(bytes)) {
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
      if ((list[i] == 38 || list[i] == 48) && list[i + 1] == kind) return true;
    }
  }
  return false;
}

}  // namespace ostrivane::testing
