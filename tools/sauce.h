#pragma once
// The SAUCE record that art editors put after a picture: a 128-byte trailer,
// optionally preceded by a COMNT block of 64-byte comment lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ostrivane::bsvtool {

struct SauceRecord {
  static constexpr std::size_t kSize = 128;
  std::uint8_t dataType = 0;
  std::uint8_t fileType = 0;
  std::uint16_t width = 0;   // TInfo1 for character art; 0 when the editor left it open
  std::uint16_t height = 0;  // TInfo2
  std::uint8_t comments = 0;
  std::uint8_t flags = 0;    // TFlags
  std::size_t recordStart = 0;  // where the COMNT block, or else the record, begins in the file

  bool iceColours() const { return (flags & 0x01) != 0; }  // bright backgrounds instead of blink
};

// The record at the end of fileBytes, if there is one.
std::optional<SauceRecord> FindSauce(std::span<const std::uint8_t> fileBytes);

// The picture itself: everything before the first 1Ah byte (DOS end of
// file) and before the SAUCE record and its comments.
std::span<const std::uint8_t> ArtBody(std::span<const std::uint8_t> fileBytes,
                                      const std::optional<SauceRecord>& sauce);

}  // namespace ostrivane::bsvtool
