#pragma once
// The screen on a terminal that cannot place its cursor (TERM dumb, or a
// terminfo entry without cup): plain lines with no escape sequence at all,
// as a teletype or a screen reader takes them. What appears on the PC
// screen appears once, as its text rows: a new page whole, a printed line
// when it is done; a line being typed shows its prompt at once and each
// change of its text as the line editor makes it (a character taken back
// as backspace, blank, backspace). Anything else shown meanwhile goes on
// lines of its own, and the prompt and the text typed so far come again
// after it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/frame.h"
#include "terminal/glyph_encoding.h"
#include "terminal/terminal_facts.h"

namespace ostrivane {

bool UsesLineMode(const TerminalFacts& facts);

// The row and column an entry's cup is filled in with (0-based) to see how
// it spells a cursor address.
inline constexpr int kSampleAddressRow = 4;
inline constexpr int kSampleAddressColumn = 6;
// Whether cup, so filled in, is ANSI's CSI row ; column H (7-bit or C1,
// leading zeros and terminfo's $<n> delays allowed), which every sequence the
// renderer sends assumes: a terminal that places its cursor any other way
// (vt52, hpterm, ibm3151) would print the rest as garbage.
bool IsAnsiCursorAddress(std::string_view filledIn);

// A screen row's bytes without its trailing blanks.
std::string RowBytes(const Frame& frame, int row);
// The rows from the first to the last that hold text, each a line ending in
// CR LF, in the terminal's character set.
std::string ScreenAsPlainLines(const Frame& frame, const GlyphEncoding& glyphs);

// What the terminal has been given so far.
struct PlainLinesState {
  std::vector<std::string> rows;    // each screen row's bytes as it last went out
  std::vector<bool> awaitsLineEnd;  // the row's text went out, and the line end that ends it on the screen not yet
  std::uint64_t scrolledRows = 0;   // the frame's count at the last step
  std::uint64_t lineEnds = 0;       // the same of line ends
  std::uint32_t closedSerial = 0;   // the last typed line whose line end went out
  // The line whose prompt went out without its line end: a typed line (its
  // serial), or the prompt of a key wait (serial 0).
  struct OpenLine {
    std::uint32_t serial = 0;
    int row = 0;
    std::string prompt;
    std::string echoed;  // the typed text the terminal shows after the prompt
  };
  std::optional<OpenLine> open;
};

struct PlainLines {
  std::string bytes;
  PlainLinesState state;
};

// One step from what the terminal was given to the frame; `lastFrame`: the
// run's last, which ends the open line too. Pure: the typed line and the
// scrolls come with the frame, as the line editor and the screen told them.
PlainLines PlainLinesStep(const PlainLinesState& last, const Frame& frame, const GlyphEncoding& glyphs, bool lastFrame);

// The step's state kept between flushes.
class LineModeRenderer {
 public:
  // glyphs gives each cell byte in the terminal's character set; it must
  // outlive this.
  explicit LineModeRenderer(const GlyphEncoding& glyphs) : glyphs_(glyphs) {}

  // The lines that what changed since the last call completes.
  std::string Render(const Frame& frame) { return Step(frame, false); }
  // The last of it: the line being typed ends too.
  std::string LastFrame(const Frame& frame) { return Step(frame, true); }

 private:
  std::string Step(const Frame& frame, bool lastFrame);

  const GlyphEncoding& glyphs_;
  PlainLinesState state_;
};

}  // namespace ostrivane
