#pragma once
// What screen_driver draws, shared with the tests that check it.

#include <cstdint>

namespace ostrivane::testing {

struct SceneCell {
  std::uint8_t glyph;
  std::uint8_t attribute;
};

// "all-glyphs": each run of 256 cells holds every byte once and every
// attribute once (every foreground on every background, with and without
// blink), the pairing shifted from run to run.
inline SceneCell AllGlyphsCell(int row, int column) {
  int index = (row - 1) * 80 + (column - 1);
  return {static_cast<std::uint8_t>(index % 256), static_cast<std::uint8_t>((3 * index + index / 256) % 256)};
}
inline constexpr int kAllGlyphsCursorRow = 12;
inline constexpr int kAllGlyphsCursorColumn = 40;

// "prompt": a cleared screen in attribute 0Ah, the text at (6, 1) and the
// cursor shown after it, underlined.
inline constexpr char kPromptText[] = "Name of your board?";
inline constexpr std::uint8_t kPromptAttribute = 0x0A;

// The cell that the command 'c' changes to its next glyph.
inline constexpr int kChangedRow = 10;
inline constexpr int kChangedColumn = 20;

}  // namespace ostrivane::testing
