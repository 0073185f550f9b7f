#pragma once
// An answers file read in the locale's charset, as typed keys are: each
// character becomes its code page 437 byte, a UTF-8 one that code page 437
// lacks the bell key a typed one gives, and bytes that are no character of
// the charset stay as they are, so an old DOS file reads the same.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "terminal/glyph_encoding.h"

namespace ostrivane {

class AnswersCharset {
 public:
  // Code page 437 itself: every byte as it is.
  AnswersCharset() = default;
  // The charset the locale's glyphs are written in.
  static AnswersCharset Of(const GlyphEncoding& locale);

  // Appends the code page 437 bytes of bytes to out. A character cut off at
  // the end waits for the next call; at the end of the input (Finish) its
  // bytes go as they are.
  void Convert(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
  void Finish(std::vector<std::uint8_t>& out);

 private:
  enum class Kind : std::uint8_t { AsTheyAre, Utf8, EightBit };

  std::size_t ConvertUtf8At(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
  std::uint8_t EightBitByte(std::uint8_t byte) const;

  Kind kind_ = Kind::AsTheyAre;
  std::array<std::uint8_t, 128> highBytes_{};  // an 8-bit charset's 80h-FFh as cell bytes, 0 for none
  std::array<std::uint8_t, 4> held_{};         // the start of a UTF-8 character cut off by the last call
  std::size_t heldLength_ = 0;
};

}  // namespace ostrivane
