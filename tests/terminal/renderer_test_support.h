#pragma once
// What the renderer tests share: a screen of their own, the
// program's own pictures, generated screens and the pictures that other
// people made.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/console_facts.h"
#include "peer_testdata.h"
#include "recording_console.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"

namespace ostrivane::testing {

// A screen of its own for each test.
struct ScreenUnderTest {
  RecordingConsole console;
  ConsoleFacts facts;
  TextScreen screen;
  ScreenWriter writer{screen, console, facts};

  void PutCell(int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
    const auto memory = screen.textMemory();
    const std::size_t offset =
        (static_cast<std::size_t>(row - 1) * TextScreen::kColumns + (column - 1)) * 2;
    memory[offset] = glyph;
    memory[offset + 1] = attribute;
  }
};

inline constexpr std::size_t kCellBytes = 4000;
inline constexpr std::size_t kScreenImageHeaderBytes = 7;

// The 4,000 cell bytes of a picture file: after the 7-byte header of a
// screen image, or the whole file of a raw dump. Nothing when it is missing.
inline std::optional<std::vector<std::uint8_t>> PictureCells(const std::string& path, std::size_t headerBytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
  if (bytes.size() < headerBytes + kCellBytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes + kCellBytes));
}

inline std::optional<std::vector<std::uint8_t>> PeerPicture(std::string_view name,
                                                           std::size_t headerBytes) {
  return PictureCells(std::string(OSTRIVANE_PEER_TESTDATA) + "/" + std::string(name), headerBytes);
}

// The program's own two pictures, as the build draws them from pictures/.
inline std::vector<std::vector<std::uint8_t>> OwnPictures() {
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const char* name : {"introjvq.bsv", "page2.bsv"}) {
    auto cells = PictureCells(std::string(OSTRIVANE_PICTURE_DIR) + "/" + name, kScreenImageHeaderBytes);
    if (cells) pictures.push_back(std::move(*cells));
  }
  return pictures;
}

// Screens that between them show every glyph in every attribute: cell n of
// screen s holds pair s * 2000 + n, glyph in the low byte, attribute in the
// high one. The last screen wraps round to the first pairs.
inline std::vector<std::vector<std::uint8_t>> EveryGlyphInEveryAttribute() {
  constexpr std::size_t kPairs = 256 * 256;
  constexpr std::size_t kCellsPerScreen = kCellBytes / 2;
  std::vector<std::vector<std::uint8_t>> screens;
  for (std::size_t first = 0; first < kPairs; first += kCellsPerScreen) {
    std::vector<std::uint8_t> cells(kCellBytes);
    for (std::size_t cell = 0; cell < kCellsPerScreen; ++cell) {
      const std::size_t pair = (first + cell) % kPairs;
      cells[cell * 2] = static_cast<std::uint8_t>(pair & 0xFF);
      cells[cell * 2 + 1] = static_cast<std::uint8_t>(pair >> 8);
    }
    screens.push_back(std::move(cells));
  }
  return screens;
}

inline void LoadPicture(TextScreen& screen, const std::vector<std::uint8_t>& cells) {
  const auto memory = screen.textMemory();
  std::copy(cells.begin(), cells.end(), memory.begin());
}

}  // namespace ostrivane::testing
