#pragma once
// Text from outside the program (an argument, a directory's name) inside a
// message for a terminal: a byte that the terminal would take as a control
// is shown as '?'.

#include <string>
#include <string_view>

namespace ostrivane {

inline std::string PrintableText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

}  // namespace ostrivane
