#pragma once
// The screen on a terminal that cannot place its cursor (TERM dumb, or a
// terminfo entry without cup): plain lines with no escape sequence at all,
// as a teletype or a screen reader takes them. What appears on the PC
// screen appears once, as its text rows: a new page whole, a printed line
// when it is done; a line being typed shows its prompt at once and the
// typed text when the cursor leaves it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/text_screen.h"
#include "terminal/glyph_encoding.h"
#include "terminal/terminal_facts.h"

namespace ostrivane {

bool UsesLineMode(const TerminalFacts& facts);

// A screen row's bytes without its trailing blanks.
std::string RowBytes(const TextScreen& screen, int row);
// The rows from the first to the last that hold text, each a line ending in
// CR LF, in the terminal's character set.
std::string ScreenAsPlainLines(const TextScreen& screen, const GlyphEncoding& glyphs);

class LineModeRenderer {
 public:
  // glyphs gives each cell byte in the terminal's character set; it must
  // outlive this.
  explicit LineModeRenderer(const GlyphEncoding& glyphs);

  // The lines that what changed since the last call completes.
  std::string Render(const TextScreen& screen);
  // The last of it: the line being typed ends too.
  std::string Ending(const TextScreen& screen);

 private:
  std::string Lines(const TextScreen& screen, bool ending);
  int ScrolledRows(const std::vector<std::string>& rows) const;
  std::string CloseTypedLine(std::string& out, const std::string& text) const;
  void AppendRow(std::string& out, const std::vector<std::string>& rows, int& lastWritten, int row,
                 std::string_view bytes) const;
  void AppendText(std::string& out, std::string_view bytes) const;

  const GlyphEncoding& glyphs_;
  std::vector<std::string> shown_;  // each row's bytes as the terminal has them
  std::optional<int> openRow_;      // the row whose prompt went out without its line end
  std::string openPrefix_;
  std::string openText_;  // that row at the last look
};

}  // namespace ostrivane
