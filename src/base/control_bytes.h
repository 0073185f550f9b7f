#pragma once
// Bytes below 20h act on the PC screen (line ends, tabs, the bell and the
// cursor keys) instead of showing; the rest are glyphs.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ostrivane {

inline constexpr std::uint8_t kFirstGlyphByte = 0x20;

namespace control_bytes_detail {

inline constexpr std::size_t kWord = sizeof(std::uint64_t);

inline bool WordHoldsControlByte(const char* at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  // A byte below 20h borrows into its high bit, unless that bit was set.
  return ((word - kOnes * kFirstGlyphByte) & ~word & kHighBits) != 0;
}

inline std::size_t ScanFrom(std::string_view bytes, std::size_t from) {
  for (std::size_t at = from; at < bytes.size(); ++at) {
    if (static_cast<std::uint8_t>(bytes[at]) < kFirstGlyphByte) return at;
  }
  return bytes.size();
}

}  // namespace control_bytes_detail

// The index of the first byte below 20h, or the text's size when it is all
// glyphs. Looks eight bytes at a time: most texts hold no control byte.
// Inline: it runs on every text written and every run of typed input.
inline std::size_t FirstControlByte(std::string_view bytes) {
  using namespace control_bytes_detail;
  if (bytes.size() < kWord) return ScanFrom(bytes, 0);
  std::size_t at = 0;
  for (; at + kWord < bytes.size(); at += kWord) {
    if (WordHoldsControlByte(bytes.data() + at)) return ScanFrom(bytes, at);
  }
  // The last word overlaps bytes already seen to be glyphs.
  return WordHoldsControlByte(bytes.data() + bytes.size() - kWord) ? ScanFrom(bytes, at) : bytes.size();
}

}  // namespace ostrivane
