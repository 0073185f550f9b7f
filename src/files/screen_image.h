#pragma once
// Screen image files: a 7-byte header that names a place in the PC's memory
// and a byte count, followed by that many bytes. The program's pictures name
// the colour text memory, so loading one replaces the cells it covers.
//
// The header format and its placement are inline so that bsvtool shares them
// without linking the loader's file services.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/byte_string.h"
#include "files/host_files.h"
#include "screen/text_screen.h"

namespace ostrivane {

struct ImageHeader {
  static constexpr std::size_t kSize = 7;
  static constexpr std::uint8_t kSignature = 0xFD;
  std::uint8_t signature = kSignature;  // not checked when loading
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  std::uint16_t length = 0;  // data bytes that follow the header
};

// Segment B800h, offset 0: the first cell of the colour text screen.
inline constexpr std::uint32_t kColourTextMemoryAddress = 0xB8000;
inline constexpr std::uint16_t kColourTextSegment = 0xB800;

constexpr ImageHeader DecodeImageHeader(std::span<const std::uint8_t, ImageHeader::kSize> bytes) {
  auto word = [&](std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  };
  return ImageHeader{bytes[0], word(1), word(3), word(5)};
}

constexpr std::array<std::uint8_t, ImageHeader::kSize> EncodeImageHeader(const ImageHeader& header) {
  auto low = [](std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); };
  auto high = [](std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); };
  return {header.signature, low(header.segment),  high(header.segment), low(header.offset),
          high(header.offset), low(header.length), high(header.length)};
}

// The part of an image's data that falls inside the colour text memory: data
// bytes dataStart to dataStart + count - 1 land at text memory byte
// memoryStart on. Everything else of the data lies outside and is dropped.
struct ImagePlacement {
  std::size_t memoryStart = 0;
  std::size_t dataStart = 0;
  std::size_t count = 0;

  constexpr bool coversAllOf(const ImageHeader& header) const {
    return dataStart == 0 && count == header.length;
  }
};

constexpr ImagePlacement PlaceInTextMemory(const ImageHeader& header) {
  const std::uint32_t start = header.segment * std::uint32_t{16} + header.offset;
  const std::uint32_t end = start + header.length;
  const std::uint32_t memoryEnd = kColourTextMemoryAddress + TextScreen::kTextMemorySize;
  const std::uint32_t first = std::max(start, kColourTextMemoryAddress);
  const std::uint32_t last = std::min(end, memoryEnd);
  if (first >= last) return {};
  return {first - kColourTextMemoryAddress, first - start, last - first};
}

// Reads the named file (a program file name, resolved as a channel open
// resolves it) and copies its data to the place its header names, as far as
// that place lies in the colour text memory. Changes no other screen state.
// Raises 5 for a device name, 52, 64, 68 for a bad name, 53, 70, 75, 76 when
// the file cannot be opened, and 54 when it holds fewer bytes than its header
// promises or a read is refused (a device failure raises by the device
// table); the bytes read so far stay on the screen. Data that the header
// places outside the text memory is still read, and then dropped.
void LoadScreenImage(TextScreen& screen, HostFiles& files, const ByteString& name);

}  // namespace ostrivane
