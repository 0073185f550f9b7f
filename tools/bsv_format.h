#pragma once
// The screen image files as bsvtool reads and writes them. Stricter than the
// program's loader: the tool names what is wrong with a file instead of
// loading what it can.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/screen_image.h"

namespace ostrivane::bsvtool {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kScreenBytes = kScreenColumns * kScreenRows * 2;
inline constexpr std::uint8_t kBlankCharacter = 0x20;
inline constexpr std::uint8_t kPlainAttribute = 0x07;

// The 80x25 screen's cell memory: character byte, then attribute byte.
using ScreenCells = std::array<std::uint8_t, kScreenBytes>;

constexpr std::size_t CellIndex(int row, int column) {  // 1-based
  return static_cast<std::size_t>(((row - 1) * kScreenColumns + (column - 1)) * 2);
}

ScreenCells BlankScreen();

// A number as the DOS world writes it: upper-case digits and an h (B800h).
std::string Hex(unsigned value, int digits);

// An input file that the tool refuses; the message says why.
class BadInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScreenImage {
  ImageHeader header;
  std::span<const std::uint8_t> data;  // the header's length bytes, inside the file's bytes
  std::size_t trailingBytes = 0;       // after the data; the loader never reads them
};

// Throws BadInput for a file that is not a screen image (too short for the
// header, a first byte other than FDh), one that holds fewer data bytes than
// its header says, or one whose header names memory outside the colour text
// memory. The result points into fileBytes.
ScreenImage ParseScreenImage(std::span<const std::uint8_t> fileBytes);

// The screen as a blank screen looks after the program loads the image.
ScreenCells ShownCells(const ScreenImage& image);

struct ImageCoverage {
  std::size_t visibleCells = 0;       // cells of the 80x25 screen that a byte of the image lands in
  std::size_t hiddenBytes = 0;        // bytes of text memory behind the visible screen
};
ImageCoverage CoverageOf(const ImageHeader& header);

// A full-screen image: signature FDh, B800h:0000h, length 4,000, the cells.
std::vector<std::uint8_t> EncodeFullScreenImage(const ScreenCells& cells);

}  // namespace ostrivane::bsvtool
