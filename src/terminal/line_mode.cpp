#include "terminal/line_mode.h"

#include <algorithm>
#include <string>

#include "base/control_bytes.h"
#include "terminal/terminfo_padding.h"

namespace ostrivane {
namespace {

std::vector<std::string> AllRows(const Frame& frame) {
  std::vector<std::string> rows;
  for (int row = 1; row <= frame.rows; ++row) rows.push_back(RowBytes(frame, row));
  return rows;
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
  while (!bytes.empty() && HoldsNoText(static_cast<std::uint8_t>(bytes.back()))) bytes.pop_back();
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

namespace {

// The line the frame shows being typed or waited at.
struct LineNow {
  std::uint32_t serial = 0;  // 0: a key wait's prompt
  int firstRow = 0;          // the rows its prompt and text cover
  int lastRow = 0;
  std::string prompt;
  std::string shown;  // what the editor shows typed
  bool goesOn = true;
  bool Covers(int row) const { return row >= firstRow && row <= lastRow; }
};

std::optional<LineNow> TypedLineOf(const Frame& frame, const PlainLinesState& last, bool lastFrame) {
  if (!frame.typedLine || frame.typedLine->serial == last.closedSerial) return std::nullopt;
  const TypedLine& typed = *frame.typedLine;
  const int cells = std::max(typed.column - 1 + static_cast<int>(typed.shown.size()) - 1, 0);
  LineNow line{typed.serial, typed.row, typed.row + cells / std::max(frame.columns, 1), {}, typed.shown,
               !typed.done && !lastFrame};
  if (typed.row >= 1 && typed.row <= frame.rows) line.prompt = RowBytesUpTo(frame, typed.row, typed.column - 1);
  return line;
}

// A key wait: the prompt is the row up to the cursor, with the blank it ends
// in; between two keys the cursor hides but the wait goes on until the
// cursor leaves its row.
std::optional<LineNow> KeyWaitOf(const Frame& frame, const PlainLinesState& last, bool lastFrame) {
  const bool stillOpen = last.open && last.open->serial == 0 && last.open->row == frame.cursorRow;
  if (lastFrame || !(frame.cursorShown || stillOpen) || frame.cursorRow > frame.rows) return std::nullopt;
  return LineNow{0, frame.cursorRow, frame.cursorRow, RowBytesUpTo(frame, frame.cursorRow, frame.cursorColumn - 1), {},
                 true};
}

class Step {
 public:
  Step(const PlainLinesState& last, const Frame& frame, const GlyphEncoding& glyphs, bool lastFrame)
      : frame_(frame), glyphs_(glyphs), rows_(AllRows(frame)), state_(last) {
    line_ = TypedLineOf(frame, last, lastFrame);
    if (!line_) line_ = KeyWaitOf(frame, last, lastFrame);
    FollowScroll();
  }

  PlainLines Take() {
    CloseEndedLine();
    WriteChangedRows();
    WriteLineNow();
    state_.rows = rows_;
    state_.awaitsLineEnd = awaitsLineEnd_;
    state_.scrolledRows = frame_.scrolledRows;
    state_.lineEnds = frame_.lineEnds;
    return {std::move(out_), std::move(state_)};
  }

 private:
  int count() const { return static_cast<int>(rows_.size()); }

  // The rows the terminal has, moved up as far as the window scrolled since.
  void FollowScroll() {
    const bool known = state_.rows.size() == rows_.size();
    const std::uint64_t scrolled = known ? frame_.scrolledRows - state_.scrolledRows : 0;
    const int shift = static_cast<int>(std::min<std::uint64_t>(scrolled, rows_.size()));
    before_.assign(rows_.size(), {});
    awaitsLineEnd_.assign(rows_.size(), false);
    for (int row = 0; known && row + shift < count(); ++row) {
      before_[row] = state_.rows[row + shift];
      awaitsLineEnd_[row] = state_.awaitsLineEnd[static_cast<std::size_t>(row + shift)];
    }
    if (state_.open) state_.open->row -= shift;
  }

  bool StaysOpen() const {
    const auto& open = state_.open;
    return open && line_ && line_->goesOn && line_->serial == open->serial &&
           (open->serial != 0 || open->row == line_->firstRow);
  }

  // The line that went out open is over: what its row holds after the
  // prompt completes it, where the editor's last word is gone with it.
  void CloseEndedLine() {
    if (!state_.open || StaysOpen()) return;
    PlainLinesState::OpenLine open = std::move(*state_.open);
    state_.open.reset();
    if (open.serial != 0) state_.closedSerial = open.serial;
    const std::string row = open.row >= 1 && open.row <= count() ? rows_[open.row - 1] : std::string();
    if (open.serial != 0 && line_ && line_->serial == open.serial) {
      Echo(open.echoed, line_->shown);
      lineDone_ = true;
    } else if (row.rfind(open.prompt, 0) == 0) {
      Echo(open.echoed, row.substr(open.prompt.size()));
    } else if (!row.empty()) {
      out_ += kLineEnd;  // not the prompt's row any more: the row as it stands
      AppendText(row);
    }
    out_ += kLineEnd;
    lastWritten_ = open.row;
    closedRow_ = open.row;
    if (open.row >= 1 && open.row <= count()) NoteWritten(open.row);
  }

  bool Excluded(int row) const { return line_ && line_->Covers(row); }

  // A new picture or a cleared and rewritten screen goes out as a page:
  // every row, even one that happens to equal the row it replaced.
  bool IsPage() const {
    int changed = 0;
    int holdingText = 0;
    for (int row = 1; row <= count(); ++row) {
      if (rows_[row - 1].empty() || Excluded(row)) continue;
      ++holdingText;
      if (rows_[row - 1] != before_[row - 1]) ++changed;
    }
    return changed * 2 > holdingText;
  }

  bool LeftByLineEnd(int row) const {
    const auto index = static_cast<std::size_t>(row - 1);
    return index < frame_.leftByLineEnd.size() && frame_.leftByLineEnd[index] > state_.lineEnds;
  }

  // A line end left the row since the last step and ends no text that went
  // out: an empty line, as the program printed it.
  bool EmptyLineEnded(int row) {
    if (!LeftByLineEnd(row) || row == closedRow_) return false;
    const bool endsText = awaitsLineEnd_[static_cast<std::size_t>(row - 1)];
    awaitsLineEnd_[static_cast<std::size_t>(row - 1)] = false;
    return !endsText;
  }

  // The row's text went out: the line end that ends it on the screen is
  // its own, now or to come.
  void NoteWritten(int row) { awaitsLineEnd_[static_cast<std::size_t>(row - 1)] = !LeftByLineEnd(row); }

  // The row's text as far as it differs from what the terminal has there:
  // what was written over the rest of an older row, without that rest.
  std::string ChangedPart(int row) const {
    const std::string now = RowBytesUpTo(frame_, row, frame_.columns);
    const std::string& before = before_[row - 1];
    std::size_t end = now.size();
    while (end > 0) {
      const char had = end - 1 < before.size() ? before[end - 1] : ' ';
      if (now[end - 1] != had && !(HoldsNoText(static_cast<std::uint8_t>(now[end - 1])) && had == ' ')) break;
      --end;
    }
    std::string part = now.substr(0, end);
    while (!part.empty() && HoldsNoText(static_cast<std::uint8_t>(part.back()))) part.pop_back();
    return part;
  }

  // What a row that is not the open line's gives, if anything.
  std::optional<std::string> RowToWrite(int row, bool page) {
    const std::string& text = rows_[row - 1];
    if (Excluded(row)) return std::nullopt;
    if (!text.empty() && page) {
      // The page's line ends are the display's own: a line end of the
      // program's that leaves the row later is a line of its own.
      awaitsLineEnd_[static_cast<std::size_t>(row - 1)] = false;
      return text;
    }
    if (!text.empty() && text != before_[row - 1]) {
      NoteWritten(row);
      return ChangedPart(row);
    }
    if (!page && EmptyLineEnded(row)) return std::string();
    return std::nullopt;
  }

  // What else shows goes on lines of its own: the open line breaks for it
  // and comes again after it, its prompt and what was typed so far.
  void WriteChangedRows() {
    const bool page = IsPage();
    std::vector<std::pair<int, std::string>> changed;
    for (int row = 1; row <= count(); ++row) {
      if (std::optional<std::string> text = RowToWrite(row, page)) changed.emplace_back(row, std::move(*text));
    }
    if (changed.empty()) return;
    if (state_.open) out_ += kLineEnd;
    for (const auto& [row, text] : changed) {
      AppendRow(row, text);
      out_ += kLineEnd;
    }
    if (!state_.open) return;
    AppendText(state_.open->prompt);
    AppendText(state_.open->echoed);
    lastWritten_ = state_.open->row;
  }

  void WriteLineNow() {
    if (!line_ || lineDone_) return;
    if (!state_.open) {
      AppendRow(line_->firstRow, line_->prompt);
      state_.open = PlainLinesState::OpenLine{line_->serial, line_->firstRow, line_->prompt, {}};
    }
    if (line_->serial != 0) Echo(state_.open->echoed, line_->shown);
    if (line_->goesOn) return;
    out_ += kLineEnd;
    state_.closedSerial = line_->serial;
    lastWritten_ = state_.open->row;
    if (lastWritten_ >= 1 && lastWritten_ <= count()) NoteWritten(lastWritten_);
    state_.open.reset();
  }

  // The echo brought from what the terminal shows to the typed text.
  void Echo(std::string& echoed, const std::string& typed) {
    std::size_t kept = 0;
    while (kept < echoed.size() && kept < typed.size() && echoed[kept] == typed[kept]) ++kept;
    for (std::size_t taken = kept; taken < echoed.size(); ++taken) out_ += "\b \b";
    AppendText(std::string_view(typed).substr(kept));
    echoed = typed;
  }

  // Blank rows between two rows written keep the page's shape.
  void AppendRow(int row, std::string_view bytes) {
    if (lastWritten_ > 0) {
      for (int blank = lastWritten_ + 1; blank < row && blank <= count(); ++blank) {
        if (rows_[blank - 1].empty()) out_ += kLineEnd;
      }
    }
    AppendText(bytes);
    lastWritten_ = row;
  }

  void AppendText(std::string_view bytes) { AppendGlyphs(out_, bytes, glyphs_); }

  const Frame& frame_;
  const GlyphEncoding& glyphs_;
  std::vector<std::string> rows_;
  std::vector<std::string> before_;
  std::vector<bool> awaitsLineEnd_;
  PlainLinesState state_;
  std::optional<LineNow> line_;
  bool lineDone_ = false;  // its line end went out in this step
  std::string out_;
  int lastWritten_ = 0;
  int closedRow_ = 0;  // the open line's, whose line end went out in this step
};

}  // namespace

PlainLines PlainLinesStep(const PlainLinesState& last, const Frame& frame, const GlyphEncoding& glyphs,
                          bool lastFrame) {
  return Step(last, frame, glyphs, lastFrame).Take();
}

std::string LineModeRenderer::Step(const Frame& frame, bool lastFrame) {
  PlainLines step = PlainLinesStep(state_, frame, glyphs_, lastFrame);
  state_ = std::move(step.state);
  return std::move(step.bytes);
}

}  // namespace ostrivane
