#include "bsv_format.h"

#include <algorithm>
#include <cstdio>

namespace ostrivane::bsvtool {
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

namespace {

std::string DescribePlace(const ImageHeader& header) {
  return Hex(header.segment, 4) + ":" + Hex(header.offset, 4) + ", length " +
         std::to_string(header.length);
}

}  // namespace

ScreenCells BlankScreen() {
  ScreenCells cells;
  for (std::size_t at = 0; at < cells.size(); at += 2) {
    cells[at] = kBlankCharacter;
    cells[at + 1] = kPlainAttribute;
  }
  return cells;
}

ScreenImage ParseScreenImage(std::span<const std::uint8_t> fileBytes) {
  if (fileBytes.size() < ImageHeader::kSize) {
    throw BadInput("not a screen image: " + std::to_string(fileBytes.size()) +
                   " bytes, shorter than the 7-byte header");
  }
  const ImageHeader header = DecodeImageHeader(fileBytes.first<ImageHeader::kSize>());
  if (header.signature != ImageHeader::kSignature) {
    throw BadInput("not a screen image: its first byte is " + Hex(header.signature, 2) +
                   ", not FDh");
  }
  const std::size_t present = fileBytes.size() - ImageHeader::kSize;
  if (present < header.length) {
    throw BadInput("short data: the header says " + std::to_string(header.length) +
                   " bytes, the file holds " + std::to_string(present));
  }
  if (!PlaceInTextMemory(header).coversAllOf(header)) {
    throw BadInput("the header names memory outside the colour text memory (" +
                   DescribePlace(header) + "; the text memory is B800h:0000h to B800h:3FFFh)");
  }
  return {header, fileBytes.subspan(ImageHeader::kSize, header.length), present - header.length};
}

ScreenCells ShownCells(const ScreenImage& image) {
  ScreenCells cells = BlankScreen();
  const ImagePlacement place = PlaceInTextMemory(image.header);
  if (place.memoryStart >= cells.size()) return cells;
  const std::size_t visible = std::min(place.count, cells.size() - place.memoryStart);
  const auto from = image.data.subspan(place.dataStart, visible);
  std::copy(from.begin(), from.end(), cells.begin() + static_cast<std::ptrdiff_t>(place.memoryStart));
  return cells;
}

ImageCoverage CoverageOf(const ImageHeader& header) {
  const ImagePlacement place = PlaceInTextMemory(header);
  if (place.count == 0) return {};
  const std::size_t first = place.memoryStart;
  const std::size_t end = place.memoryStart + place.count;
  const std::size_t visibleEnd = std::min(end, kScreenBytes);
  ImageCoverage coverage;
  if (first < visibleEnd) coverage.visibleCells = (visibleEnd + 1) / 2 - first / 2;
  coverage.hiddenBytes = end - std::max(first, std::min(end, kScreenBytes));
  return coverage;
}

std::vector<std::uint8_t> EncodeFullScreenImage(const ScreenCells& cells) {
  const ImageHeader header{ImageHeader::kSignature, kColourTextSegment, 0,
                           static_cast<std::uint16_t>(kScreenBytes)};
  const auto headerBytes = EncodeImageHeader(header);
  std::vector<std::uint8_t> file(headerBytes.size() + cells.size());
  std::copy(headerBytes.begin(), headerBytes.end(), file.begin());
  std::copy(cells.begin(), cells.end(), file.begin() + static_cast<std::ptrdiff_t>(headerBytes.size()));
  return file;
}

}  // namespace ostrivane::bsvtool
