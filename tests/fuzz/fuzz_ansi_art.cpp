// Any bytes as an ANSI art file for the picture tool. The converter may
// draw only inside the image (the 80x25 cells, and within them only the
// columns of the art's width), refuses only art wider than the screen, and
// what it draws survives the tool's own way back: the cells written as ANSI
// art and read again are the same cells.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ansi_art.h"
#include "ansi_export.h"
#include "bsv_format.h"
#include "fuzz_check.h"
#include "sauce.h"

namespace ostrivane::bsvtool {
namespace {

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void CheckOutsideWidthBlank(const ConvertedArt& art) {
  const ScreenCells blank = BlankScreen();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = art.width + 1; column <= kScreenColumns; ++column) {
      const std::size_t at = CellIndex(row, column);
      FUZZ_CHECK(art.cells[at] == blank[at] && art.cells[at + 1] == blank[at + 1]);
    }
  }
}

void CheckNothingUndrawable(const ScreenCells& cells) {
  // Every byte that the art could act on was acted on, not drawn.
  for (std::size_t at = 0; at < cells.size(); at += 2) FUZZ_CHECK(!AnsiCannotCarry(cells[at]));
}

void CheckRoundTrip(const ScreenCells& cells) {
  const std::string written = WriteAnsiArt(cells, AnsiEncoding::Cp437);
  const ConvertedArt again = ConvertAnsiArt(AsBytes(written));
  FUZZ_CHECK(again.cells == cells);
}

}  // namespace
}  // namespace ostrivane::bsvtool

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrivane::bsvtool;
  const std::span<const std::uint8_t> file(data, size);
  const std::optional<SauceRecord> sauce = FindSauce(file);
  ConvertedArt art;
  try {
    art = ConvertAnsiArt(file);
  } catch (const BadInput&) {
    FUZZ_CHECK(sauce && sauce->width > kScreenColumns);
    return 0;
  }
  FUZZ_CHECK(!(sauce && sauce->width > kScreenColumns));
  FUZZ_CHECK(art.width >= 1 && art.width <= kScreenColumns);
  FUZZ_CHECK(art.height >= 0);
  FUZZ_CHECK(art.sauce.has_value() == sauce.has_value());
  CheckOutsideWidthBlank(art);
  CheckNothingUndrawable(art.cells);
  CheckRoundTrip(art.cells);
  return 0;
}
