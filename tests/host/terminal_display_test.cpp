// The display chain on a real terminal emulator: what screen_driver draws
// must arrive cell for cell, at every colour depth, and the terminal must
// come back as it was however the program ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "driver_scenes.h"
#include "pty_harness.h"
#include "sgr_bytes.h"
#include "terminal/cp437.h"
#include "terminal/renderer.h"
#include "whole_file.h"

namespace ostrivane::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// PC colour -> ANSI colour number.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
// PC colour -> the nearest entry of the 256-colour cube and greys, worked
// out by hand from the VGA values.
constexpr std::array<int, 16> kNearest256 = {16, 19, 34, 37, 124, 127, 130, 248,
                                             240, 63, 83, 87, 203, 207, 227, 231};

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/terminal_display_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A terminfo entry with 16 colours: not every system ships one.
const fs::path& SixteenColourTerminfo() {
  static TempDir dir;
  static bool built = [] {
    fs::path source = dir.path() / "xterm-16color.src";
    std::ofstream(source) << "xterm-16color|xterm with 16 colours,\n\tcolors#16, pairs#256, use=xterm,\n";
    std::string command = "tic -o '" + dir.path().string() + "' '" + source.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
  }();
  EXPECT_TRUE(built) << "tic could not build the 16-colour entry";
  return dir.path();
}

TerminalSession StartDriver(const std::string& scene, TerminalOptions options = {}) {
  return TerminalSession({SCREEN_DRIVER_PATH, scene}, std::move(options));
}

// What the emulator should hold for one cell at one colour depth; empty
// when it does.
std::string CellFault(const Cell& seen, SceneCell cell, ColourDepth depth) {
  const int fg = cell.attribute & 0x0F;
  const int bg = (cell.attribute >> 4) & 0x07;
  const bool blink = (cell.attribute & 0x80) != 0;
  std::optional<int> fgIndex, bgIndex;
  Rgb fgRgb = PcColour(fg), bgRgb = PcColour(bg);
  bool bold = false;
  switch (depth) {
    case ColourDepth::TrueColour: break;
    case ColourDepth::NoColour:  // the terminal's own colours: the bytes show there are no others
      fgRgb = seen.foreground;
      bgRgb = seen.background;
      break;
    case ColourDepth::Colours256:
      fgIndex = kNearest256[fg];
      bgIndex = kNearest256[bg];
      fgRgb = PaletteColour(*fgIndex);
      bgRgb = PaletteColour(*bgIndex);
      break;
    case ColourDepth::Colours16:
      fgIndex = kAnsiOfPc[fg % 8] + (fg >= 8 ? 8 : 0);
      bgIndex = kAnsiOfPc[bg];
      break;
    case ColourDepth::Colours8:
      fgIndex = kAnsiOfPc[fg % 8];
      bgIndex = kAnsiOfPc[bg];
      fgRgb = PcColour(fg % 8);
      bold = fg >= 8;
      break;
  }
  char32_t glyph = Cp437ToUnicode(cell.glyph);
  std::ostringstream fault;
  if (seen.glyph != glyph) fault << " glyph U+" << std::hex << static_cast<unsigned>(seen.glyph) << std::dec;
  if (seen.background != bgRgb || seen.backgroundIndex != bgIndex) fault << " background";
  if (seen.reverse) fault << " reverse";
  // A blank shows its background alone.
  if (glyph == U' ') return fault.str();
  if (seen.foreground != fgRgb || seen.foregroundIndex != fgIndex) fault << " foreground";
  if (seen.blink != blink) fault << " blink";
  if (seen.bold != bold) fault << " bold";
  return fault.str();
}

// The first cell (of those the terminal can show) that differs from the
// all-glyphs scene, or empty.
std::string AllGlyphsFault(const TerminalSession& t, ColourDepth depth, int rows = 25, int columns = 80) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      SceneCell cell = AllGlyphsCell(row, column);
      std::string fault = CellFault(t.CellAt(row, column), cell, depth);
      if (!fault.empty()) {
        std::ostringstream where;
        where << "cell (" << row << ", " << column << ") byte " << std::hex << int{cell.glyph} << " attribute "
              << int{cell.attribute} << ":" << fault;
        return where.str();
      }
    }
  }
  return {};
}

int CellsDiffering(const TerminalSession& t, ColourDepth depth) {
  int count = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (!CellFault(t.CellAt(row, column), AllGlyphsCell(row, column), depth).empty()) ++count;
    }
  }
  return count;
}

bool ShowsAllGlyphs(const TerminalSession& t, ColourDepth depth = ColourDepth::TrueColour) {
  return AllGlyphsFault(t, depth).empty();
}

constexpr std::string_view kCursorStyleQuery = "\x1bP$q q\x1b\\";

// Only the renderer's own control sequences may reach the terminal: CSI
// sequences, the display's cursor style query and the moves BS, CR, LF, and BEL. No other C0 or C1 control,
// and no DEL, whatever the cells hold.
// The cursor's colour, OSC 12 ; #rrggbb ST, its question, OSC 12 ; ? ST, the
// colour it told set again, OSC 12 ; rgb:rrrr/gggg/bbbb ST, or its reset,
// OSC 112 ST, at the front of the bytes: their length, else 0.
std::size_t CursorColourLength(std::string_view bytes) {
  static const std::regex kCursorColour(
      "^\x1b\\](12;#[0-9a-f]{6}|12;\\?|12;rgb:[0-9a-f]{4}/[0-9a-f]{4}/[0-9a-f]{4}|112)\x1b\\\\");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(bytes.begin(), bytes.end(), match, kCursorColour)) return 0;
  return static_cast<std::size_t>(match.length(0));
}

// The display's other DCS, which ask about 24-bit colour: XTGETTCAP and
// DECRQSS of the pen; their length at the front of the bytes, else 0.
std::size_t TrueColourQuestionLength(std::string_view bytes) {
  for (const std::string_view question : {"\x1bP+q524742\x1b\\", "\x1bP+q5463\x1b\\", "\x1bP$qm\x1b\\"}) {
    if (bytes.starts_with(question)) return question.size();
  }
  return 0;
}

std::string ControlByteFault(std::string_view bytes, bool utf8) {
  auto fault = [&](std::size_t at, const char* what) {
    return std::string(what) + " at byte " + std::to_string(at);
  };
  for (std::size_t i = 0; i < bytes.size();) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B && bytes.substr(i).starts_with(kCursorStyleQuery)) {
      i += kCursorStyleQuery.size();  // the display's DCS: it asks the terminal's cursor style
    } else if (const std::size_t question = TrueColourQuestionLength(bytes.substr(i)); question > 0) {
      i += question;
    } else if (c == 0x1B && i + 1 < bytes.size() && (bytes[i + 1] == '=' || bytes[i + 1] == '>')) {
      i += 2;  // the keypad's application mode on and off, as xterm's smkx and rmkx spell them
    } else if (const std::size_t colour = CursorColourLength(bytes.substr(i)); colour > 0) {
      i += colour;
    } else if (c == 0x1B) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return fault(i, "ESC without [");
      std::size_t j = i + 2;
      while (j < bytes.size() && bytes[j] >= 0x30 && bytes[j] <= 0x3F) ++j;
      while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x2F) ++j;
      if (j >= bytes.size() || bytes[j] < 0x40 || bytes[j] > 0x7E) return fault(i, "unfinished CSI");
      i = j + 1;
    } else if (c < 0x20) {
      if (c != '\a' && c != '\b' && c != '\r' && c != '\n') return fault(i, "control byte");
      ++i;
    } else if (c == 0x7F) {
      return fault(i, "DEL");
    } else if (c >= 0x80 && utf8) {
      int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
      if (length == 0 || i + length > bytes.size()) return fault(i, "broken UTF-8");
      char32_t point = c & (0x7F >> length);
      for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      if (point >= 0x80 && point <= 0x9F) return fault(i, "C1 control");
      i += length;
    } else {
      ++i;
    }
  }
  return {};
}

// What the bytes print, without the control sequences and moves.
std::string PrintedText(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
    } else if (c >= 0x20) {
      text += bytes[i];
    }
  }
  return text;
}

void ExpectTerminalGivenBack(const TerminalSession& t, int cursorRow, int cursorColumn) {
  EXPECT_EQ(t.SettingsNow(), t.SettingsBefore());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_EQ(t.cursorRow(), cursorRow);
  EXPECT_EQ(t.cursorColumn(), cursorColumn);
  EXPECT_FALSE(t.alternateScreen());
}

// xterm-256color's keypad transmit mode, on for the run: off again after
// its last switch on.
constexpr std::string_view kXtermKeypadOn = "\x1b[?1h\x1b=";
constexpr std::string_view kXtermKeypadOff = "\x1b[?1l\x1b>";

void ExpectKeypadModeLeft(const TerminalSession& t) {
  const std::string& received = t.received();
  const std::size_t on = received.find(kXtermKeypadOn);
  ASSERT_NE(on, std::string::npos);
  EXPECT_LT(on, received.find("\x1b[2J")) << "on before the first picture";
  const std::size_t off = received.rfind(kXtermKeypadOff);
  ASSERT_NE(off, std::string::npos) << "never switched off";
  EXPECT_GT(off, received.rfind(kXtermKeypadOn));
}

struct DepthCase {
  const char* name;
  std::string term;
  std::string colorterm;
  ColourDepth depth;
  bool sixteenColourTerminfo = false;
};

class AllGlyphsAtDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(AllGlyphsAtDepth, ArriveCellForCellAndStayAfterTheEnd) {
  const DepthCase& c = GetParam();
  TerminalOptions options;
  options.term = c.term;
  options.colorterm = c.colorterm;
  options.emulatorTellsTrueColour = false;  // the depth TERM and COLORTERM give
  if (c.sixteenColourTerminfo) options.environment.push_back("TERMINFO=" + SixteenColourTerminfo().string());
  TerminalSession t = StartDriver("all-glyphs", options);
  ASSERT_TRUE(t.WaitUntil([&](const TerminalSession& s) { return ShowsAllGlyphs(s, c.depth); }))
      << AllGlyphsFault(t, c.depth);
  EXPECT_FALSE(t.cursorVisible());
  EXPECT_NE(t.SettingsNow(), t.SettingsBefore());

  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(AllGlyphsFault(t, c.depth), "");
  ExpectTerminalGivenBack(t, kAllGlyphsCursorRow, kAllGlyphsCursorColumn);
  EXPECT_EQ(ControlByteFault(t.received(), true), "");
}

INSTANTIATE_TEST_SUITE_P(
    Depths, AllGlyphsAtDepth,
    ::testing::Values(DepthCase{"TrueColour", "xterm-256color", "truecolor", ColourDepth::TrueColour},
                      DepthCase{"TrueColourBy24bit", "xterm", "24bit", ColourDepth::TrueColour},
                      DepthCase{"Colours256", "xterm-256color", "", ColourDepth::Colours256},
                      DepthCase{"Colours16", "xterm-16color", "", ColourDepth::Colours16, true},
                      DepthCase{"Colours8", "xterm", "", ColourDepth::Colours8},
                      DepthCase{"Vt100WithoutColourCount", "vt100", "", ColourDepth::Colours8},
                      DepthCase{"UnknownTerminal", "no-such-terminal", "", ColourDepth::Colours8}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

TEST(TerminalDisplay, ShowsTheControlBytesAsThePcDrawsThem) {
  TerminalSession t = StartDriver("all-glyphs");
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return ShowsAllGlyphs(s); }));
  // Byte n sits at cell n of the first run.
  struct Sample {
    int byte;
    char32_t glyph;
  };
  for (Sample sample : {Sample{0x00, U' '}, Sample{0x01, U'☺'}, Sample{0x07, U'•'}, Sample{0x0A, U'◙'},
                        Sample{0x0D, U'♪'}, Sample{0x1B, U'←'}, Sample{0x20, U' '}, Sample{0x7F, U'⌂'},
                        Sample{0x9B, U'¢'}, Sample{0xB0, U'░'}, Sample{0xE0, U'α'}, Sample{0xFF, U' '}}) {
    EXPECT_EQ(t.CellAt(1 + sample.byte / 80, 1 + sample.byte % 80).glyph, sample.glyph) << "byte " << sample.byte;
  }
}

TEST(TerminalDisplay, ShowsTheWindowThatHoldsTheCursorOnASmallerTerminal) {
  TerminalOptions options;
  options.columns = 60;
  options.rows = 20;
  TerminalSession t = StartDriver("all-glyphs", options);
  // The cursor at (12, 40) is inside the window at the top left.
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) {
    return AllGlyphsFault(s, ColourDepth::TrueColour, 20, 60).empty();
  })) << AllGlyphsFault(t, ColourDepth::TrueColour, 20, 60);
  EXPECT_EQ(t.cursorRow(), kAllGlyphsCursorRow);
  EXPECT_EQ(t.cursorColumn(), kAllGlyphsCursorColumn);
  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(t.SettingsNow(), t.SettingsBefore());
  EXPECT_TRUE(t.cursorVisible());
}

// The rows of the all-glyphs scene as plain lines: UTF-8 glyphs, trailing
// blanks cut, CR LF after each.
std::string AllGlyphsAsLines() {
  std::string lines;
  for (int row = 1; row <= 25; ++row) {
    std::string bytes;
    for (int column = 1; column <= 80; ++column) bytes += static_cast<char>(AllGlyphsCell(row, column).glyph);
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
    for (const char byte : bytes) AppendUtf8(lines, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    lines += "\r\n";
  }
  return lines;
}

TEST(TerminalDisplay, WritesTheWholeLastScreenAsLinesWhenTheTerminalShowedOnlyAPart) {
  TerminalOptions options;
  options.columns = 60;
  options.rows = 20;
  TerminalSession t = StartDriver("all-glyphs", options);
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) {
    return AllGlyphsFault(s, ColourDepth::TrueColour, 20, 60).empty();
  }));
  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  const std::string& received = t.received();
  const std::string lines = AllGlyphsAsLines();
  ASSERT_GE(received.size(), lines.size());
  EXPECT_EQ(received.substr(received.size() - lines.size()), lines) << "the lines come last, after the restore";
}

TEST(TerminalDisplay, WritesNoLinesAfterTheEndWhenTheTerminalShowedEverything) {
  TerminalSession t = StartDriver("all-glyphs");
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return ShowsAllGlyphs(s); }));
  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(t.received().find(AllGlyphsAsLines().substr(0, 40)), std::string::npos);
}

TEST(TerminalDisplay, LeavesTheRestOfALargerTerminalBlank) {
  TerminalOptions options;
  options.columns = 100;
  options.rows = 30;
  TerminalSession t = StartDriver("all-glyphs", options);
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return ShowsAllGlyphs(s); }));
  for (int row = 1; row <= 30; ++row) {
    for (int column = row <= 25 ? 81 : 1; column <= 100; ++column) {
      ASSERT_EQ(t.CellAt(row, column).glyph, U' ') << row << ", " << column;
    }
  }
}

TEST(TerminalDisplay, ShowsTheLineInputCursorAndGivesTheDefaultShapeBackAtTheEnd) {
  TerminalSession t = StartDriver("prompt");
  const int column = 1 + static_cast<int>(std::strlen(kPromptText));
  // The emulator starts with a visible block cursor at (1, 1).
  ASSERT_TRUE(t.WaitUntil([&](const TerminalSession& s) {
    return s.RowText(6).find(kPromptText) == 0 && s.cursorShape() == CursorLook::Underline;
  }));
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_EQ(t.cursorRow(), 6);
  EXPECT_EQ(t.cursorColumn(), column);
  EXPECT_EQ(t.CellAt(6, 1).foreground, PcColour(kPromptAttribute & 0x0F));
  EXPECT_EQ(t.CellAt(25, 80).background, PcColour(0));
  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(t.cursorShape(), CursorLook::Block);
  ExpectTerminalGivenBack(t, 6, column);
}

// Standard output goes to a file, so the display is /dev/tty and the
// driver can say when each command's flush is over.
class FlushProtocol : public ::testing::Test {
 protected:
  FlushProtocol() {
    options_.stdoutFile = (dir_.path() / "acks.txt").string();
  }
  bool WaitForAck(TerminalSession& t, const std::string& line) {
    return t.WaitUntil([&](const TerminalSession&) {
      return ReadWholeFile(dir_.path() / "acks.txt").find(line + "\n") != std::string::npos;
    });
  }
  std::string Acks() const { return ReadWholeFile(dir_.path() / "acks.txt"); }

  TempDir dir_;
  TerminalOptions options_;
};

struct ChangeCase {
  const char* name;
  std::string colorterm;
  ColourDepth depth;
  std::size_t mostBytes;  // two cursor moves, a colour change and the glyph
};

class OneChange : public FlushProtocol, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(OneChange, WritesNothingForAnUnchangedScreenAndOnlyTheChangedGlyph) {
  const ChangeCase& c = GetParam();
  options_.colorterm = c.colorterm;
  if (c.depth == ColourDepth::Colours16) {
    options_.term = "xterm-16color";
    options_.environment.push_back("TERMINFO=" + SixteenColourTerminfo().string());
  }
  TerminalSession t = StartDriver("all-glyphs", options_);
  ASSERT_TRUE(WaitForAck(t, "ready"));
  ASSERT_TRUE(t.WaitUntil([&](const TerminalSession& s) { return ShowsAllGlyphs(s, c.depth); }))
      << AllGlyphsFault(t, c.depth);

  t.ClearReceived();
  t.Type("f");
  ASSERT_TRUE(WaitForAck(t, "ack 1"));
  t.WaitUntil([](const TerminalSession&) { return true; });  // reads what came before the ack
  EXPECT_EQ(t.received(), "");

  SceneCell changed = AllGlyphsCell(kChangedRow, kChangedColumn);
  char32_t next = Cp437ToUnicode(static_cast<std::uint8_t>(changed.glyph + 1));
  t.Type("c");
  ASSERT_TRUE(WaitForAck(t, "ack 2"));
  ASSERT_TRUE(t.WaitUntil([&](const TerminalSession& s) { return s.CellAt(kChangedRow, kChangedColumn).glyph == next; }));
  std::string glyph;
  AppendUtf8(glyph, next);
  EXPECT_EQ(PrintedText(t.received()), glyph);
  EXPECT_LE(t.received().size(), c.mostBytes) << t.received();
  EXPECT_EQ(CellsDiffering(t, c.depth), 1) << "only the changed cell differs";
  EXPECT_NE(CellFault(t.CellAt(kChangedRow, kChangedColumn), changed, c.depth), "");
  EXPECT_EQ(t.cursorRow(), kAllGlyphsCursorRow);
  EXPECT_EQ(t.cursorColumn(), kAllGlyphsCursorColumn);

  t.ClearReceived();
  t.Type("b");
  ASSERT_TRUE(WaitForAck(t, "ack 3"));
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return s.bellCount() == 1; }));
  EXPECT_EQ(t.received(), "\a");

  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(Acks(), "ready\nack 1\nack 2\nack 3\n");  // nothing of the screen went to standard output
  ExpectTerminalGivenBack(t, kAllGlyphsCursorRow, kAllGlyphsCursorColumn);
}

// 24-bit colour needs more room for the one colour change: 38;2;r;g;b and
// 48;2;r;g;b alone take up to 35 bytes.
INSTANTIATE_TEST_SUITE_P(Depths, OneChange,
                         ::testing::Values(ChangeCase{"Colours16", "", ColourDepth::Colours16, 32},
                                           ChangeCase{"TrueColour", "truecolor", ColourDepth::TrueColour, 56}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST(TerminalDisplay, RedrawsEverythingAfterASizeChange) {
  TerminalSession t = StartDriver("all-glyphs");
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return ShowsAllGlyphs(s); }));
  t.InjectIntoEmulator("\x1b[0m\x1b[H\x1b[2J");  // the terminal forgot what it showed
  ASSERT_FALSE(ShowsAllGlyphs(t));
  t.Resize(100, 30);
  EXPECT_TRUE(t.WaitUntil([](const TerminalSession& s) { return ShowsAllGlyphs(s); })) << AllGlyphsFault(t, {});
  t.Type("q");
  EXPECT_EQ(t.WaitForExit(), 0);
}

TEST(TerminalDisplay, RedrawsAndTakesRawModeAgainAfterAStopAndContinue) {
  TerminalSession t = StartDriver("all-glyphs");
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return ShowsAllGlyphs(s); }));
  const std::string raw = t.SettingsNow();
  t.SendSignal(SIGSTOP);
  t.RestoreSettingsBefore();  // as the shell does while the job is stopped
  t.InjectIntoEmulator("\x1b[0m\x1b[H\x1b[2J");
  t.SendSignal(SIGCONT);
  EXPECT_TRUE(t.WaitUntil([&](const TerminalSession& s) { return ShowsAllGlyphs(s) && s.SettingsNow() == raw; }))
      << AllGlyphsFault(t, {});
  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  ExpectTerminalGivenBack(t, kAllGlyphsCursorRow, kAllGlyphsCursorColumn);
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, WhileWaitingEndsInOrderAndGivesTheTerminalBack) {
  TerminalSession t = StartDriver("all-glyphs");
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return ShowsAllGlyphs(s); }));
  t.SendSignal(GetParam());
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(AllGlyphsFault(t, ColourDepth::TrueColour), "");
  ExpectTerminalGivenBack(t, kAllGlyphsCursorRow, kAllGlyphsCursorColumn);
  ExpectKeypadModeLeft(t);
}

INSTANTIATE_TEST_SUITE_P(Termination, EndingSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

class CrashSignal : public ::testing::TestWithParam<int> {};

TEST_P(CrashSignal, PutsTheTerminalBackThenTakesTheDefaultAction) {
  TerminalSession t = StartDriver("all-glyphs");
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return ShowsAllGlyphs(s); }));
  ASSERT_FALSE(t.cursorVisible());
  t.SendSignal(GetParam());
  ASSERT_EQ(t.WaitForExit(), 128 + GetParam());
  EXPECT_EQ(t.SettingsNow(), t.SettingsBefore());
  EXPECT_TRUE(t.cursorVisible());
  ExpectKeypadModeLeft(t);
}

TEST_P(CrashSignal, TakesThePushedKeyboardModeOffToo) {
  TerminalOptions options;
  options.extraAnswers.push_back({"\x1b[?u", "\x1b[?0u"});
  TerminalSession t = StartDriver("all-glyphs", options);
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return s.received().find("\x1b[>1u") != std::string::npos; }));
  t.SendSignal(GetParam());
  ASSERT_EQ(t.WaitForExit(), 128 + GetParam());
  const std::string& received = t.received();
  const std::size_t pop = received.rfind("\x1b[<u");
  ASSERT_NE(pop, std::string::npos) << "the rescue pops what was pushed";
  EXPECT_GT(pop, received.rfind("\x1b[>1u"));
  EXPECT_EQ(received.find("\x1b[0 q"), std::string::npos) << "no DECSCUSR 0 on its own";
  EXPECT_NE(received.find("\x1b[1 q", received.rfind("\x1b[>1u")), std::string::npos)
      << "the style the emulator reported: blinking block";
  EXPECT_EQ(t.SettingsNow(), t.SettingsBefore());
  EXPECT_TRUE(t.cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashSignal, ::testing::Values(SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST(TerminalDisplay, DrawsOnTheTerminalWhenStandardInputIsAFile) {
  TempDir dir;
  std::ofstream(dir.path() / "keys.txt") << "f";  // one command, then the end of input
  TerminalOptions options;
  options.stdinFile = (dir.path() / "keys.txt").string();
  TerminalSession t = StartDriver("all-glyphs", options);
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(AllGlyphsFault(t, ColourDepth::TrueColour), "");
  ExpectTerminalGivenBack(t, kAllGlyphsCursorRow, kAllGlyphsCursorColumn);
}

// Builds a locale of this charset in the test's directory and points the
// run at it; false when this system cannot build one.
bool UseBuiltLocale(const fs::path& dir, const std::string& charmap, TerminalOptions& options) {
  const std::string name = "en_US." + charmap;
  std::string command = "localedef -f " + charmap + " -i en_US '" + (dir / name).string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 && !fs::exists(dir / name)) return false;
  options.locale = name;
  options.environment.push_back("LOCPATH=" + dir.string());
  // glibc keeps the search list of a LOCPATH locale for good; the
  // sanitizers' leak check would end the program with status 1.
  std::ofstream(dir / "lsan.supp") << "leak:__argz_add_sep\n";
  options.environment.push_back("LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp").string());
  return true;
}

bool UseCp437Locale(const fs::path& dir, TerminalOptions& options) { return UseBuiltLocale(dir, "IBM437", options); }

std::size_t CountBytesIn(std::string_view bytes, unsigned low, unsigned high) {
  return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
  }));
}

TEST_F(FlushProtocol, SendsNoC1ByteUnderACp437LocaleOnXterm) {
  if (!UseCp437Locale(dir_.path(), options_)) GTEST_SKIP() << "no CP437 locale can be built here (localedef failed)";
  options_.term = "xterm";
  TerminalSession t = StartDriver("all-glyphs", options_);
  ASSERT_TRUE(WaitForAck(t, "ready"));
  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  for (char byte : {'\xA0', '\xB0', '\xC9', '\xDB', '\xE0', '\xFE'}) {
    EXPECT_NE(t.received().find(byte), std::string::npos) << "byte " << (byte & 0xFF);
  }
  EXPECT_EQ(CountBytesIn(t.received(), 0x80, 0x9F), 0U) << "C1 controls to an xterm";
  EXPECT_EQ(t.received().find("\xE2\x96\x91"), std::string::npos);  // no UTF-8 shade
  EXPECT_EQ(ControlByteFault(t.received(), false), "");
  EXPECT_EQ(t.SettingsNow(), t.SettingsBefore());
}

TEST_F(FlushProtocol, SendsTheCellBytesAsTheyAreToSyncterm) {
  options_.term = "syncterm";  // a UTF-8 locale: the terminal still wants CP437
  TerminalSession t = StartDriver("all-glyphs", options_);
  ASSERT_TRUE(WaitForAck(t, "ready"));
  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  for (char byte : {'\x80', '\x9B', '\x9D', '\xB0', '\xC9', '\xDB', '\xE0', '\xFE'}) {
    EXPECT_NE(t.received().find(byte), std::string::npos) << "byte " << (byte & 0xFF);
  }
  // Every glyph one byte: 2000 cells, and no UTF-8 lead byte among them
  // that a UTF-8 box or shade would need.
  EXPECT_EQ(PrintedText(t.received()).size(), 2000U);
  EXPECT_EQ(t.received().find("\xE2\x95"), std::string::npos);
  EXPECT_EQ(t.received().find("\xE2\x96"), std::string::npos);
  EXPECT_EQ(t.SettingsNow(), t.SettingsBefore());
}

// The all-glyphs scene's box-drawing cells on an ASCII terminal: each shows a
// line of the same shape, drawn from the terminal's line-drawing set.
std::string FrameLineFault(const TerminalSession& t) {
  struct Shape {
    std::uint8_t byte;
    char32_t glyph;
  };
  constexpr Shape kShapes[] = {{0xC9, U'┌'}, {0xDA, U'┌'}, {0xBB, U'┐'}, {0xC8, U'└'}, {0xBC, U'┘'},
                               {0xCD, U'─'}, {0xC4, U'─'}, {0xBA, U'│'}, {0xB3, U'│'}, {0xCE, U'┼'},
                               {0xCC, U'├'}, {0xB9, U'┤'}, {0xCB, U'┬'}, {0xCA, U'┴'}, {0xB1, U'▒'}};
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::uint8_t byte = AllGlyphsCell(row, column).glyph;
      for (const Shape& shape : kShapes) {
        if (shape.byte == byte && t.CellAt(row, column).glyph != shape.glyph) {
          std::ostringstream fault;
          fault << "cell (" << row << ", " << column << ") byte " << std::hex << int{byte} << " shows U+"
                << static_cast<unsigned>(t.CellAt(row, column).glyph);
          return fault.str();
        }
      }
    }
  }
  return {};
}

struct AsciiCase {
  const char* name;
  std::string term;
};

void PrintTo(const AsciiCase& c, std::ostream* out) { *out << c.name; }

class AsciiLocale : public FlushProtocol, public ::testing::WithParamInterface<AsciiCase> {};

TEST_P(AsciiLocale, SendsNoByteAbove7FhAndDrawsTheFramesFromTheLineDrawingSet) {
  options_.locale = "C";
  options_.term = GetParam().term;
  TerminalSession t = StartDriver("all-glyphs", options_);
  ASSERT_TRUE(WaitForAck(t, "ready"));
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return FrameLineFault(s).empty(); })) << FrameLineFault(t);
  EXPECT_EQ(t.CellAt(1 + 0x82 / 80, 1 + 0x82 % 80).glyph, U'e') << "é has no ASCII form: its letter";
  EXPECT_EQ(t.CellAt(1, 1 + 0x41).glyph, U'A');
  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(CountBytesIn(t.received(), 0x80, 0xFF), 0U);
  EXPECT_EQ(FrameLineFault(t), "") << "after the end";
  // The line-drawing set is off again: text written after the run is text.
  t.InjectIntoEmulator("\r\nqqq");
  EXPECT_EQ(t.RowText(t.cursorRow()).substr(0, 3), "qqq");
  ExpectTerminalGivenBack(t, t.cursorRow(), 4);
}

INSTANTIATE_TEST_SUITE_P(Terminals, AsciiLocale,
                         ::testing::Values(AsciiCase{"Xterm", "xterm"}, AsciiCase{"Vt100ByShiftOut", "vt100"}),
                         [](const ::testing::TestParamInfo<AsciiCase>& info) { return info.param.name; });

TEST_F(FlushProtocol, Latin1LocaleSendsItsOwnGlyphsAndLinesForTheRest) {
  if (!UseBuiltLocale(dir_.path(), "ISO-8859-1", options_)) {
    GTEST_SKIP() << "no ISO 8859-1 locale can be built here (localedef failed)";
  }
  options_.term = "xterm";
  TerminalSession t = StartDriver("all-glyphs", options_);
  ASSERT_TRUE(WaitForAck(t, "ready"));
  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  // The emulator reads UTF-8 only, so the bytes tell: the frames go out in
  // the line-drawing set, the rest in the charset.
  EXPECT_NE(t.received().find("\x1b(0"), std::string::npos);
  EXPECT_NE(t.received().find("\x1b(B"), std::string::npos);
  // é ü ñ ¿ « ± § in ISO 8859-1, as the cell bytes' glyphs.
  for (char byte : {'\xE9', '\xFC', '\xF1', '\xBF', '\xAB', '\xB1', '\xA7'}) {
    EXPECT_NE(t.received().find(byte), std::string::npos) << "byte " << (byte & 0xFF);
  }
  EXPECT_EQ(CountBytesIn(t.received(), 0x80, 0x9F), 0U);
}

TEST_F(FlushProtocol, NoColorSendsNoColourButKeepsBlink) {
  options_.environment.push_back("NO_COLOR=1");
  TerminalSession t = StartDriver("all-glyphs", options_);
  ASSERT_TRUE(WaitForAck(t, "ready"));
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return ShowsAllGlyphs(s, ColourDepth::NoColour); }))
      << AllGlyphsFault(t, ColourDepth::NoColour);
  t.Type("q");
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(SgrColourFault(t.received()), "");
  EXPECT_NE(t.received().find("5m"), std::string::npos) << "blink stays";
}

}  // namespace
}  // namespace ostrivane::testing
