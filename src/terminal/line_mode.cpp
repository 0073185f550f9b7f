#include "terminal/line_mode.h"

#include <algorithm>

namespace ostrivane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsBlank(std::uint8_t byte) { return byte == ' ' || byte == 0x00; }

std::vector<std::string> AllRows(const TextScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen.screenRows(); ++row) rows.push_back(RowBytes(screen, row));
  return rows;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool UsesLineMode(const TerminalFacts& facts) {
  return facts.term == "dumb" || (facts.terminfoFound && !facts.cursorAddressing);
}

std::string RowBytes(const TextScreen& screen, int row) {
  std::string bytes;
  for (int column = 1; column <= screen.screenColumns(); ++column) bytes += static_cast<char>(screen.charAt(row, column));
  while (!bytes.empty() && IsBlank(static_cast<std::uint8_t>(bytes.back()))) bytes.pop_back();
  return bytes;
}

std::string ScreenAsPlainLines(const TextScreen& screen, const TerminalRenderer& glyphs) {
  const std::vector<std::string> rows = AllRows(screen);
  const auto holdsText = [](const std::string& row) { return !row.empty(); };
  const auto first = std::find_if(rows.begin(), rows.end(), holdsText);
  const auto last = std::find_if(rows.rbegin(), rows.rend(), holdsText).base();
  std::string out;
  for (auto row = first; row < last; ++row) {
    for (const char byte : *row) glyphs.AppendGlyph(out, static_cast<std::uint8_t>(byte));
    out += kLineEnd;
  }
  return out;
}

LineModeRenderer::LineModeRenderer(const TerminalRenderer& glyphs) : glyphs_(glyphs) {}

std::string LineModeRenderer::Render(const TextScreen& screen) {
  std::optional<int> typingRow;
  if (screen.cursorVisible()) typingRow = screen.cursorRow();
  return Lines(screen, typingRow);
}

std::string LineModeRenderer::Ending(const TextScreen& screen) { return Lines(screen, std::nullopt); }

void LineModeRenderer::AppendText(std::string& out, std::string_view bytes) const {
  for (const char byte : bytes) glyphs_.AppendGlyph(out, static_cast<std::uint8_t>(byte));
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

std::string LineModeRenderer::Lines(const TextScreen& screen, std::optional<int> typingRow) {
  const std::vector<std::string> rows = AllRows(screen);
  const int count = static_cast<int>(rows.size());
  if (shown_.size() != rows.size()) shown_.assign(rows.size(), {});
  const int shift = ScrolledRows(rows);
  std::vector<std::string> before(rows.size());
  for (int row = 0; row + shift < count; ++row) before[row] = shown_[row + shift];
  if (openRow_) {
    *openRow_ -= shift;
    if (*openRow_ < 1) openRow_.reset();
  }

  int changed = 0;
  int holdingText = 0;
  for (int row = 0; row < count; ++row) {
    if (rows[row].empty()) continue;
    ++holdingText;
    if (rows[row] != before[row]) ++changed;
  }
  // A new picture or a cleared and rewritten screen goes out as a page:
  // every row, even one that happens to equal the row it replaced.
  const bool page = changed * 2 > holdingText;

  std::string out;
  int lastWritten = 0;  // 1-based; blank rows between two written rows keep the page's shape
  const auto write = [&](int row, std::string_view bytes) {
    if (lastWritten > 0) {
      for (int blank = lastWritten + 1; blank < row; ++blank) {
        if (rows[blank - 1].empty()) out += kLineEnd;
      }
    }
    AppendText(out, bytes);
    lastWritten = row;
  };
  for (int row = 1; row <= count; ++row) {
    const std::string& text = rows[row - 1];
    const bool typing = typingRow == row;
    if (openRow_ == row && !typing) {
      // The typed line is done: its text after the prompt, then the line end.
      if (StartsWith(text, openPrefix_)) {
        AppendText(out, std::string_view(text).substr(openPrefix_.size()));
      } else {
        out += kLineEnd;
        AppendText(out, text);
      }
      out += kLineEnd;
      lastWritten = row;
      openRow_.reset();
      shown_[row - 1] = text;
      continue;
    }
    if (typing) {
      if (openRow_ != row) {
        if (openRow_) {
          out += kLineEnd;  // a line left open on a row that scrolled away
          openRow_.reset();
        }
        const int promptEnd = std::min(screen.cursorColumn() - 1, static_cast<int>(text.size()));
        openPrefix_ = text.substr(0, static_cast<std::size_t>(std::max(promptEnd, 0)));
        write(row, openPrefix_);
        openRow_ = row;
      }
      shown_[row - 1] = openPrefix_;
      continue;
    }
    if (!text.empty() && (page || text != before[row - 1])) {
      write(row, text);
      out += kLineEnd;
    }
    shown_[row - 1] = text;
  }
  return out;
}

}  // namespace ostrivane
