#include "fake_run.h"

#include <algorithm>

namespace ostrivane::testing {

FakeRun::FakeRun(ConsoleFacts facts, std::string standardInput) : input(std::move(standardInput)) {
  run = std::make_unique<Run>(facts, console, keys, input, files, host);
}

std::string FakeRun::Row(int row) const {
  std::string text;
  const Frame frame = run->screen.frame();
  for (int column = 1; column <= frame.columns; ++column) {
    const std::uint8_t glyph = frame.at(row, column).glyph;
    text += glyph == 0 ? ' ' : static_cast<char>(glyph);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool FakeRun::Logged(const std::string& event) const { return Place(event) >= 0; }

int FakeRun::Place(const std::string& event) const {
  const auto found = std::find(log.begin(), log.end(), event);
  return found == log.end() ? -1 : static_cast<int>(found - log.begin());
}

}  // namespace ostrivane::testing
