#include "terminal/line_mode.h"

#include <algorithm>
#include <string>

#include "base/control_bytes.h"
#include "terminal/terminfo_padding.h"

namespace ostrivane {
namespace {

bool IsBlank(std::uint8_t byte) { return byte == ' ' || byte == 0x00; }

std::vector<std::string> AllRows(const Frame& frame) {
  std::vector<std::string> rows;
  for (int row = 1; row <= frame.rows; ++row) rows.push_back(RowBytes(frame, row));
  return rows;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool IsAllBlank(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return IsBlank(static_cast<std::uint8_t>(byte)); });
}

std::string RowBytesUpTo(const Frame& frame, int row, int lastColumn) {
  std::string bytes;
  for (int column = 1; column <= std::min(lastColumn, frame.columns); ++column) {
    bytes += static_cast<char>(frame.at(row, column).glyph);
  }
  return bytes;
}

// The glyphs of a text; a glyph of the line-drawing set between its enter
// and exit, which a terminal in line mode never gets.
void AppendGlyphs(std::string& out, std::string_view bytes, const GlyphEncoding& glyphs) {
  bool inLineDrawing = false;
  for (const char byte : bytes) {
    const GlyphBytes& glyph = glyphs[static_cast<std::uint8_t>(byte)];
    if (glyph.lineDrawing != inLineDrawing) {
      out += glyph.lineDrawing ? glyphs.lineDrawing().enter : glyphs.lineDrawing().exit;
      inLineDrawing = glyph.lineDrawing;
    }
    out += glyph.text();
  }
  if (inLineDrawing) out += glyphs.lineDrawing().exit;
}

// Digits with leading zeros standing for number; at is moved past them.
bool TakeNumber(std::string_view text, std::size_t& at, int number) {
  const std::size_t start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == start) return false;
  std::string_view digits = text.substr(start, at - start);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits == std::to_string(number);
}

}  // namespace

bool IsAnsiCursorAddress(std::string_view filledIn) {
  const std::string address = WithoutPadding(filledIn);
  std::size_t at = 0;
  if (address.starts_with("\x1b[")) {
    at = 2;
  } else if (address.starts_with('\x9b')) {
    at = 1;
  } else {
    return false;
  }
  if (!TakeNumber(address, at, kSampleAddressRow + 1)) return false;
  if (at == address.size() || address[at++] != ';') return false;
  if (!TakeNumber(address, at, kSampleAddressColumn + 1)) return false;
  return at + 1 == address.size() && address[at] == 'H';
}

bool UsesLineMode(const TerminalFacts& facts) {
  return facts.term == "dumb" || (facts.terminfoFound && !facts.cursorAddressing);
}

std::string RowBytes(const Frame& frame, int row) {
  std::string bytes = RowBytesUpTo(frame, row, frame.columns);
  while (!bytes.empty() && IsBlank(static_cast<std::uint8_t>(bytes.back()))) bytes.pop_back();
  return bytes;
}

std::string ScreenAsPlainLines(const Frame& frame, const GlyphEncoding& glyphs) {
  const std::vector<std::string> rows = AllRows(frame);
  const auto holdsText = [](const std::string& row) { return !row.empty(); };
  const auto first = std::find_if(rows.begin(), rows.end(), holdsText);
  const auto last = std::find_if(rows.rbegin(), rows.rend(), holdsText).base();
  std::string out;
  for (auto row = first; row < last; ++row) {
    AppendGlyphs(out, *row, glyphs);
    out += kLineEnd;
  }
  return out;
}

LineModeRenderer::LineModeRenderer(const GlyphEncoding& glyphs) : glyphs_(glyphs) {}

std::string LineModeRenderer::Render(const Frame& frame) { return Lines(frame, false); }

std::string LineModeRenderer::Ending(const Frame& frame) { return Lines(frame, true); }

void LineModeRenderer::AppendText(std::string& out, std::string_view bytes) const {
  AppendGlyphs(out, bytes, glyphs_);
}

// How far the rows moved up since the terminal got them: the shift under
// which most rows that hold text are the ones already shown.
int LineModeRenderer::ScrolledRows(const std::vector<std::string>& rows) const {
  int best = 0;
  int bestMatches = -1;
  const int count = static_cast<int>(rows.size());
  for (int shift = 0; shift < count; ++shift) {
    int matches = 0;
    for (int row = 0; row + shift < count; ++row) {
      if (!rows[row].empty() && rows[row] == shown_[row + shift]) ++matches;
    }
    if (matches > bestMatches) {
      best = shift;
      bestMatches = matches;
    }
  }
  return bestMatches > 0 ? best : 0;
}

std::string LineModeRenderer::Lines(const Frame& frame, bool ending) {
  const std::vector<std::string> rows = AllRows(frame);
  const int count = static_cast<int>(rows.size());
  if (shown_.size() != rows.size()) shown_.assign(rows.size(), {});
  const int shift = ScrolledRows(rows);
  std::vector<std::string> before(rows.size());
  for (int row = 0; row + shift < count; ++row) before[row] = shown_[row + shift];
  if (openRow_) {
    *openRow_ -= shift;
    if (*openRow_ < 1) openRow_.reset();
  }
  // A line is typed where the cursor shows; between two keys the cursor
  // hides but the line goes on until the cursor leaves its row.
  std::optional<int> typingRow;
  if (!ending && (frame.cursorShown || openRow_ == frame.cursorRow)) typingRow = frame.cursorRow;

  std::string out;
  int lastWritten = 0;  // blank rows between two rows written keep the page's shape
  if (openRow_ && openRow_ != typingRow) {
    const int row = *openRow_;
    const std::string typed = CloseTypedLine(out, rows[row - 1]);
    shown_[row - 1] = typed;
    before[row - 1] = typed;
    lastWritten = row;
  }
  if (openRow_ && openRow_ != typingRow) openRow_.reset();

  // A new picture or a cleared and rewritten screen goes out as a page:
  // every row, even one that happens to equal the row it replaced.
  int changed = 0;
  int holdingText = 0;
  for (int row = 1; row <= count; ++row) {
    if (rows[row - 1].empty() || row == typingRow) continue;
    ++holdingText;
    if (rows[row - 1] != before[row - 1]) ++changed;
  }
  const bool page = changed * 2 > holdingText;

  for (int row = 1; row <= count; ++row) {
    const std::string& text = rows[row - 1];
    if (row == typingRow) {
      if (openRow_ != row) {
        // The prompt is the row up to the cursor, with the blank it ends in.
        openPrefix_ = RowBytesUpTo(frame, row, frame.cursorColumn - 1);
        AppendRow(out, rows, lastWritten, row, openPrefix_);
        openRow_ = row;
        echoed_.clear();
      }
      if (const std::optional<std::string> typed = TypedOn(text)) EchoTyped(out, *typed);
      shown_[row - 1] = openPrefix_;
      openText_ = text;
      continue;
    }
    if (!text.empty() && (page || text != before[row - 1])) {
      AppendRow(out, rows, lastWritten, row, text);
      out += kLineEnd;
    }
    shown_[row - 1] = text;
  }
  return out;
}

std::optional<std::string> LineModeRenderer::TypedOn(const std::string& row) const {
  if (StartsWith(row, openPrefix_)) return row.substr(openPrefix_.size());
  // The row cut of its trailing blanks may end inside the prompt's own.
  if (StartsWith(openPrefix_, row) && IsAllBlank(std::string_view(openPrefix_).substr(row.size()))) return "";
  return std::nullopt;
}

void LineModeRenderer::EchoTyped(std::string& out, const std::string& typed) {
  std::size_t kept = 0;
  while (kept < echoed_.size() && kept < typed.size() && echoed_[kept] == typed[kept]) ++kept;
  for (std::size_t taken = kept; taken < echoed_.size(); ++taken) out += "\b \b";
  AppendText(out, std::string_view(typed).substr(kept));
  echoed_ = typed;
}

// The typed line is done: the rest of its text after the prompt, then the
// line end. A row cleared or rewritten since the last look had the typed
// text as that look saw it. Gives the row as the terminal now has it.
std::string LineModeRenderer::CloseTypedLine(std::string& out, const std::string& text) {
  std::string row = text;
  std::optional<std::string> typed = TypedOn(row);
  if (!typed) {
    row = openText_;
    typed = TypedOn(row);
  }
  if (typed) {
    EchoTyped(out, *typed);
  } else {
    row = text;
    out += kLineEnd;  // not the prompt's row any more: the row as it stands
    AppendText(out, row);
  }
  out += kLineEnd;
  echoed_.clear();
  return row;
}

void LineModeRenderer::AppendRow(std::string& out, const std::vector<std::string>& rows, int& lastWritten, int row,
                                 std::string_view bytes) const {
  if (lastWritten > 0) {
    for (int blank = lastWritten + 1; blank < row; ++blank) {
      if (rows[blank - 1].empty()) out += kLineEnd;
    }
  }
  AppendText(out, bytes);
  lastWritten = row;
}

}  // namespace ostrivane
