#pragma once
// The cell screen on a terminal: a function of the frame the terminal last
// showed and the screen as it is now, giving the bytes to write in one go.

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/text_screen.h"

namespace ostrivane {

enum class ColourDepth : std::uint8_t { TrueColour, Colours256, Colours16, Colours8 };

struct RendererOptions {
  ColourDepth depth = ColourDepth::TrueColour;
  bool cp437Output = false;  // the locale's character set is CP437: cell bytes go out as they are
};

// COLORTERM truecolor/24bit wins; else terminfo's colour count (256, 16, else 8).
ColourDepth DetectColourDepth(const char* colorterm, int terminfoColours);

class TerminalRenderer {
 public:
  explicit TerminalRenderer(RendererOptions options);

  // The bytes that bring the terminal from what it last showed to the
  // screen's cells and cursor; empty when nothing changed. The first call,
  // and the first after Invalidate, clears the terminal and turns autowrap off.
  std::string Render(const TextScreen& screen);
  // The last flush of a run: what Render gives, then autowrap on, colours
  // reset and the cursor visible in the terminal's default shape, standing
  // at the screen's cursor.
  std::string Ending(const TextScreen& screen);
  // After a size change, a stop and continue, or a direct write: the next
  // Render redraws everything.
  void Invalidate();

  // What the signal path writes when the run cannot end in order.
  static std::string_view RescueBytes();

 private:
  // Implementation state; see renderer.cpp.
  RendererOptions options_;
  bool valid_ = false;
};

}  // namespace ostrivane
