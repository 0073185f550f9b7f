#pragma once
// The screen on a terminal that cannot place its cursor (TERM dumb, or a
// terminfo entry without cup): plain lines with no escape sequence at all,
// as a teletype or a screen reader takes them. What appears on the PC
// screen appears once, as its text rows: a new page whole, a printed line
// when it is done; a line being typed shows its prompt at once and each
// typed character as it is typed (a character taken back as backspace,
// blank, backspace).

#include <optional>
#include <string>
#include <string_view>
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

class LineModeRenderer {
 public:
  // glyphs gives each cell byte in the terminal's character set; it must
  // outlive this.
  explicit LineModeRenderer(const GlyphEncoding& glyphs);

  // The lines that what changed since the last call completes.
  std::string Render(const Frame& frame);
  // The last of it: the line being typed ends too.
  std::string Ending(const Frame& frame);

 private:
  std::string Lines(const Frame& frame, bool ending);
  // What is typed after the prompt on the row as it reads now; nothing
  // when the row no longer holds the prompt.
  std::optional<std::string> TypedOn(const std::string& row) const;
  // The echo brought from what the terminal shows to the typed text.
  void EchoTyped(std::string& out, const std::string& typed);
  int ScrolledRows(const std::vector<std::string>& rows) const;
  std::string CloseTypedLine(std::string& out, const std::string& text);
  void AppendRow(std::string& out, const std::vector<std::string>& rows, int& lastWritten, int row,
                 std::string_view bytes) const;
  void AppendText(std::string& out, std::string_view bytes) const;

  const GlyphEncoding& glyphs_;
  std::vector<std::string> shown_;  // each row's bytes as the terminal has them
  std::optional<int> openRow_;      // the row whose prompt went out without its line end
  std::string openPrefix_;
  std::string openText_;  // that row at the last look
  std::string echoed_;    // the typed text the terminal shows after the prompt
};

}  // namespace ostrivane
