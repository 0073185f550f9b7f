#pragma once
// What the tests of the screen model and of its writer share: a screen with
// its writer over it, and the recording console behind them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/console_facts.h"
#include "base/run_ending.h"
#include "screen/console_output.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"

#include "recording_console.h"
#include "run_ending_of.h"

namespace ostrivane::testing {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out += static_cast<char>(value);
  return out;
}

struct Position {
  int row;
  int column;
  friend bool operator==(const Position&, const Position&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Position& p) {
    return out << "(" << p.row << ", " << p.column << ")";
  }
};

class ScreenFixture : public ::testing::Test {
 protected:
  Position Cursor() const { return {screen.cursorRow(), screen.cursorColumn()}; }

  std::string RowText(int row) const {
    std::string text;
    const Frame frame = screen.frame();
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      text += static_cast<char>(frame.at(row, column).glyph);
    }
    return text;
  }

  bool RowIs(int row, char character, std::uint8_t attribute) const {
    const Frame frame = screen.frame();
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      if (frame.at(row, column).glyph != static_cast<std::uint8_t>(character) ||
          frame.at(row, column).attribute != attribute) {
        return false;
      }
    }
    return true;
  }

  // Each row r gets the letter 'A' + r - 1 in attribute r, as an image load
  // would put it there (straight into text memory).
  void MarkRows() {
    auto memory = screen.textMemory();
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      for (int column = 1; column <= TextScreen::kColumns; ++column) {
        const std::size_t offset = ((row - 1) * TextScreen::kColumns + (column - 1)) * 2;
        memory[offset] = static_cast<std::uint8_t>('A' + row - 1);
        memory[offset + 1] = static_cast<std::uint8_t>(row);
      }
    }
  }

  std::vector<FrameCell> Cells() const { return screen.frame().cells; }

  void Prepared() { screen.ClearScreen(); }

  RecordingConsole output;
  ConsoleFacts facts;
  TextScreen screen;
  ScreenWriter writer{screen, output, facts};
};

// The function-key legend as row 25 shows it.
inline std::string LegendText() {
  std::string row(80, ' ');
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    row.replace((key - 1) * 8, number.size(), number);
  }
  return row;
}

}  // namespace ostrivane::testing
