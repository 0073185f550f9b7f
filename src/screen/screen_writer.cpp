#include "screen/screen_writer.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/control_bytes.h"

namespace ostrivane {

namespace {

constexpr int kTabWidth = 8;

int NextTabStop(int column) { return ((column - 1) / kTabWidth + 1) * kTabWidth + 1; }

enum class Action : std::uint8_t {
  Glyph,
  Bell,
  EraseLeft,
  Tab,
  LineEnd,
  Home,
  ClearWindow,
  Legend,
  CursorRight,
  CursorLeft,
  CursorUp,
  CursorDown,
};

// What a byte below 20h does. Erase-left and the legend are reachable only
// through the echo prefix; in ordinary text those bytes show their glyphs.
struct ControlByte {
  Action action;
  bool actsInText;
};

constexpr std::array<ControlByte, 32> BuildControlBytes() {
  std::array<ControlByte, 32> table{};
  for (auto& entry : table) entry = {Action::Glyph, false};
  table[0x07] = {Action::Bell, true};
  table[0x08] = {Action::EraseLeft, false};
  table[0x09] = {Action::Tab, true};
  table[0x0A] = {Action::LineEnd, true};
  table[0x0B] = {Action::Home, true};
  table[0x0C] = {Action::ClearWindow, true};
  table[0x0D] = {Action::LineEnd, true};
  table[0x15] = {Action::Legend, false};
  table[0x1C] = {Action::CursorRight, true};
  table[0x1D] = {Action::CursorLeft, true};
  table[0x1E] = {Action::CursorUp, true};
  table[0x1F] = {Action::CursorDown, true};
  return table;
}

constexpr std::array<ControlByte, 32> kControlBytes = BuildControlBytes();

}  // namespace

ScreenWriter::ScreenWriter(TextScreen& screen, ConsoleOutput& output, const ConsoleFacts& facts)
    : screen_(screen), output_(output), facts_(facts) {}

ScreenWriter::Destination ScreenWriter::PrintDestination() const {
  if (!facts_.stdoutRedirected) return Destination::Cells;
  if (!echoMode_) return Destination::StandardOutput;
  // Line-input echo stays on the screen while someone types at the terminal.
  return facts_.stdinRedirected ? Destination::Nowhere : Destination::Cells;
}

void ScreenWriter::WriteChar(std::uint8_t byte) {
  const char character = static_cast<char>(byte);
  WriteText(std::string_view(&character, 1));
}

void ScreenWriter::WriteText(std::string_view bytes) {
  if (bytes.empty()) return;
  switch (PrintDestination()) {
    case Destination::Nowhere:
      return;
    case Destination::StandardOutput:
      WriteRedirected(bytes);
      return;
    case Destination::Cells:
      WriteCells(bytes);
      return;
  }
}

void ScreenWriter::NewLine() {
  switch (PrintDestination()) {
    case Destination::Nowhere:
      return;
    case Destination::StandardOutput:
      output_.WriteStandardOutput(kLineEnd);
      outputColumn_ = 1;
      return;
    case Destination::Cells:
      screen_.PrepareScreen();
      screen_.LineEnd();
      return;
  }
}

void ScreenWriter::FitItem(std::size_t length) {
  if (length == 0) return;
  const bool redirected = PrintDestination() == Destination::StandardOutput;
  const long long column = redirected ? outputColumn_ : screen_.cursorColumn();
  const long long room = screen_.screenColumns() - (column - 1);
  const bool fits = room >= 0 && length <= static_cast<unsigned long long>(room);
  if (!fits && column != 1) NewLine();
}

// --- onto the cells ----------------------------------------------------------

void ScreenWriter::WriteCells(std::string_view bytes) {
  screen_.PrepareScreen();
  for (char byte : bytes) {
    if (echoMode_) {
      WriteEchoByte(static_cast<std::uint8_t>(byte));
    } else {
      WriteCellByte(static_cast<std::uint8_t>(byte));
    }
  }
}

void ScreenWriter::WriteCellByte(std::uint8_t byte) {
  if (byte < kFirstGlyphByte && kControlBytes[byte].actsInText) {
    PerformControl(byte);
  } else {
    screen_.PutGlyph(byte);
  }
}

void ScreenWriter::WriteEchoByte(std::uint8_t byte) {
  if (echoPrefixPending_) {
    echoPrefixPending_ = false;
    if (byte == kEchoPrefix) {
      screen_.PutGlyph(byte);
    } else if (byte < kFirstGlyphByte && kControlBytes[byte].action != Action::Glyph) {
      PerformControl(byte);
    }
    return;
  }
  if (byte == kCarriageReturn) {
    screen_.LineEnd();
  } else if (byte == kEchoPrefix) {
    echoPrefixPending_ = true;
  } else {
    screen_.PutGlyph(byte);
  }
}

void ScreenWriter::PerformControl(std::uint8_t byte) {
  switch (kControlBytes[byte].action) {
    case Action::Glyph: break;
    case Action::Bell: output_.RingBell(); break;
    case Action::EraseLeft: screen_.EraseLeft(); break;
    case Action::Tab: Tab(); break;
    case Action::LineEnd: screen_.LineEnd(); break;
    case Action::Home: screen_.HomeCursor(); break;
    case Action::ClearWindow: screen_.ClearScreen(); break;
    case Action::Legend: screen_.ToggleKeyLegend(); break;
    case Action::CursorRight: screen_.StepCursor(CursorDirection::Right); break;
    case Action::CursorLeft: screen_.StepCursor(CursorDirection::Left); break;
    case Action::CursorUp: screen_.StepCursor(CursorDirection::Up); break;
    case Action::CursorDown: screen_.StepCursor(CursorDirection::Down); break;
  }
}

void ScreenWriter::Tab() {
  screen_.PutGlyph(kBlank);
  while ((screen_.cursorColumn() - 1) % kTabWidth != 0) screen_.PutGlyph(kBlank);
}

// --- to redirected standard output ------------------------------------------

// A long redirected answer stream sends every prompt, typed line and "Redo
// from start" through here; text without control bytes, nearly all of it,
// goes out as it stands instead of byte by byte (bench/run: the stream
// figures). One write for the whole text either way.
void ScreenWriter::WriteRedirected(std::string_view bytes) {
  if (FirstControlByte(bytes) == bytes.size()) {
    const int room = std::numeric_limits<int>::max() - kTabWidth - outputColumn_;
    outputColumn_ += static_cast<int>(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(room)));
    output_.WriteStandardOutput(bytes);
    return;
  }
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) AppendRedirected(out, static_cast<std::uint8_t>(byte));
  output_.WriteStandardOutput(out);
}

void ScreenWriter::AppendRedirected(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case kCarriageReturn:
    case kLineFeed:
      out += kLineEnd;
      outputColumn_ = 1;
      return;
    case 0x0B:
    case 0x0C:
      outputColumn_ = 1;
      break;
    case 0x09:
      outputColumn_ = NextTabStop(outputColumn_);
      break;
    default:
      outputColumn_ += 1;
      break;
  }
  out += static_cast<char>(byte);
  // No wrapping: the column only counts, and must not overflow on an endless line.
  outputColumn_ = std::min(outputColumn_, std::numeric_limits<int>::max() - kTabWidth);
}

// --- the platform console ---------------------------------------------------

void ScreenWriter::WriteConsoleText(std::string_view bytes) {
  if (!facts_.stdoutRedirected) {
    WriteTeletype(bytes);
    return;
  }
  output_.WriteStandardOutput(bytes);
  for (std::size_t at = bytes.find(kLineEnd); at != std::string_view::npos;
       at = bytes.find(kLineEnd, at + kLineEnd.size())) {
    screen_.FollowLineEndElsewhere();
  }
}

void ScreenWriter::WriteTeletype(std::string_view bytes) {
  for (char character : bytes) {
    const auto byte = static_cast<std::uint8_t>(character);
    if (byte == kCarriageReturn) {
      screen_.CarriageReturn();
    } else if (byte == kLineFeed) {
      screen_.LineFeed();
    } else if (byte == kBell) {
      output_.RingBell();
    } else {
      screen_.PutGlyphKeepingAttribute(byte);
    }
  }
}

// --- line input --------------------------------------------------------------

void ScreenWriter::SetEchoMode(bool on) {
  echoMode_ = on;
  echoPrefixPending_ = false;
}

void ScreenWriter::RingBell() { output_.RingBell(); }

}  // namespace ostrivane
