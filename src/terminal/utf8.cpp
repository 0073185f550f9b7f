#include "terminal/utf8.h"

namespace ostrivane {

Utf8Char ReadUtf8(std::span<const std::uint8_t> bytes) {
  const std::uint8_t lead = bytes[0];
  std::size_t following = 0;
  char32_t codePoint = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    following = 1;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    following = 2;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    following = 3;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past 10FFFFh
  } else {
    return {Utf8Char::State::Broken, 1};
  }
  for (std::size_t i = 1; i <= following; ++i) {
    if (i >= bytes.size()) return {Utf8Char::State::Partial, bytes.size()};
    const std::uint8_t b = bytes[i];
    if (b < low || b > high) return {Utf8Char::State::Broken, i};
    codePoint = (codePoint << 6) | (b & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Utf8Char::State::Complete, following + 1, codePoint};
}

}  // namespace ostrivane
