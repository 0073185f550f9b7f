#pragma once
// What the renderer tests share: a screen without a console behind it and
// the screen pictures that other people made.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/console_facts.h"
#include "screen/console_output.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"

namespace ostrivane::testing {

class SilentConsole : public ConsoleOutput {
 public:
  void WriteStandardOutput(std::string_view) override {}
  void RingBell() override {}
};

// A screen of its own for each test.
struct ScreenUnderTest {
  SilentConsole console;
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

// The 4,000 cell bytes of a peer picture: after the 7-byte header of a
// screen image, or the whole file of a raw dump. Nothing when it is missing.
inline std::optional<std::vector<std::uint8_t>> PeerPicture(std::string_view name,
                                                           std::size_t headerBytes) {
  constexpr std::size_t kCellBytes = 4000;
  std::ifstream file(std::string(OSTRIVANE_PEER_TESTDATA) + "/" + std::string(name),
                     std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
  if (bytes.size() < headerBytes + kCellBytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes + kCellBytes));
}

inline void LoadPicture(TextScreen& screen, const std::vector<std::uint8_t>& cells) {
  const auto memory = screen.textMemory();
  std::copy(cells.begin(), cells.end(), memory.begin());
}

}  // namespace ostrivane::testing
