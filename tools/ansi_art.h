#pragma once
// Reading ANSI art, as sysops' art editors write it (code page 437 bytes,
// ANSI.SYS escape sequences, a SAUCE record), into the cells of one screen.

#include <cstdint>
#include <optional>
#include <span>

#include "bsv_format.h"
#include "sauce.h"

namespace ostrivane::bsvtool {

struct ConvertedArt {
  ScreenCells cells{};  // the first 25 rows of the canvas
  int width = kScreenColumns;  // where lines wrap: the SAUCE width, else 80
  int height = 0;              // rows that the art drew glyphs on, counted from the top
  std::optional<SauceRecord> sauce;
};

// The art is drawn as an art viewer draws it: on a canvas that grows as tall
// as the art needs, wrapping at once after the last column, with LF going to
// column 1 of the next row; the cursor and editing functions act as on a VT
// emulator, and 24-bit colours (CSI 0;r;g;b t, CSI 1;r;g;b t) come as the
// nearest PC colour. Sequences that a PC text screen cannot show are skipped
// whole. Throws BadInput when the SAUCE record says the art is wider
// than the screen.
ConvertedArt ConvertAnsiArt(std::span<const std::uint8_t> fileBytes);

}  // namespace ostrivane::bsvtool
