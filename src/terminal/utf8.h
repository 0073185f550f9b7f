#pragma once
// Typed bytes in UTF-8 as code points, one character at a time.

#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrivane {

struct Utf8Char {
  enum class State : std::uint8_t { Complete, Partial, Broken };
  State state;
  std::size_t length;
  char32_t codePoint = 0;
};
// One UTF-8 character at the front of bytes (not empty); a broken one is as
// long as its longest valid start, so the byte that broke it is read afresh.
Utf8Char ReadUtf8(std::span<const std::uint8_t> bytes);

}  // namespace ostrivane
