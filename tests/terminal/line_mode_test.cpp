// The line mode display as a function of the screen at each flush: pages,
// printed lines, typed lines and scrolling, as plain text.

#include "terminal/line_mode.h"

#include <gtest/gtest.h>

#include "renderer_test_support.h"

namespace ostrivane::testing {
namespace {

class LineModeTest : public ::testing::Test {
 protected:
  LineModeTest() { s.screen.ScreenStartUp(); }

  void Print(int row, std::string_view text) {
    s.screen.MoveCursor(row, 1);
    s.writer.WriteText(text);
  }
  // A prompt on its row and the cursor after it, as line input shows it,
  // and the line the editor tells the screen of.
  void Prompt(int row, std::string_view text) {
    Print(row, text);
    s.screen.ShowCursor(CursorShape::Underline);
    s.screen.BeginTypedLine();
    typed_.clear();
  }
  // A key of line input: the echo, then the cursor hidden until the next wait.
  void Echo(std::string_view typed) {
    s.screen.HideCursor();
    s.writer.WriteText(typed);
    typed_ += typed;
    s.screen.ShowTypedText(typed_);
  }
  void Enter() {
    s.screen.HideCursor();
    s.screen.EndTypedLine();
    s.writer.NewLine();
  }
  // Backspace as the line echo shows it: the cell before the cursor blank.
  void TakeBack() {
    s.screen.HideCursor();
    s.screen.EraseLeft();
    typed_.pop_back();
    s.screen.ShowTypedText(typed_);
  }

  ScreenUnderTest s;
  GlyphEncoding glyphs = GlyphEncoding::Utf8();
  LineModeRenderer lines{glyphs};
  std::string typed_;
};

TEST_F(LineModeTest, APageGoesOutOnceAsItsRowsWithTheBlankRowsBetween) {
  Print(2, "first row   ");
  Print(4, "third row");
  EXPECT_EQ(lines.Render(s.screen.frame()), "first row\r\n\r\nthird row\r\n");
  EXPECT_EQ(lines.Render(s.screen.frame()), "") << "nothing changed";
}

TEST_F(LineModeTest, ANewPictureIsAWholePageEvenWhereARowStayedTheSame) {
  Print(1, "frame");
  Print(2, "page one, a");
  Print(3, "page one, b");
  lines.Render(s.screen.frame());
  Print(2, "page two, a");
  Print(3, "page two, b");
  EXPECT_EQ(lines.Render(s.screen.frame()), "frame\r\npage two, a\r\npage two, b\r\n");
}

TEST_F(LineModeTest, APrintedLineAloneGoesOutAlone) {
  for (int row = 1; row <= 6; ++row) Print(row, "row " + std::to_string(row));
  lines.Render(s.screen.frame());
  Print(7, "Redo from start");
  EXPECT_EQ(lines.Render(s.screen.frame()), "Redo from start\r\n");
}

TEST_F(LineModeTest, ATypedLineShowsItsPromptAtOnceAndEachCharacterAsItIsTyped) {
  Print(1, "title");
  Prompt(3, "Name? ");
  EXPECT_EQ(lines.Render(s.screen.frame()), "title\r\n\r\nName? ");
  Echo("B");
  EXPECT_EQ(lines.Render(s.screen.frame()), "B") << "the key as it is typed";
  Echo("ox");
  s.screen.ShowCursor(CursorShape::Underline);
  EXPECT_EQ(lines.Render(s.screen.frame()), "ox");
  TakeBack();
  EXPECT_EQ(lines.Render(s.screen.frame()), "\b \b") << "a taken-back character is wiped";
  Echo("b");
  EXPECT_EQ(lines.Render(s.screen.frame()), "b");
  Enter();
  Prompt(4, "City? ");
  EXPECT_EQ(lines.Render(s.screen.frame()), "\r\nCity? ");
  Enter();
  EXPECT_EQ(lines.LastFrame(s.screen.frame()), "\r\n") << "an empty answer ends the prompt's line";
}

TEST_F(LineModeTest, ALineClearedBeforeAnyLookAfterItsEnterKeepsWhatWasTyped) {
  Prompt(19, "Last: ");
  lines.Render(s.screen.frame());
  Echo("zip");
  EXPECT_EQ(lines.Render(s.screen.frame()), "zip");  // the look before the Enter key is taken
  Enter();
  s.screen.ClearScreen();
  Print(1, "Thanks");
  EXPECT_EQ(lines.LastFrame(s.screen.frame()), "\r\nThanks\r\n");
}

TEST_F(LineModeTest, AMaskedAnswerGoesOutMasked) {
  Prompt(2, "Password: ");
  lines.Render(s.screen.frame());
  Echo("******");
  Enter();
  EXPECT_EQ(lines.LastFrame(s.screen.frame()), "******\r\n");
}

TEST_F(LineModeTest, ScrollingRepeatsNothing) {
  for (int row = 1; row <= 24; ++row) Print(row, "line " + std::to_string(row));
  lines.Render(s.screen.frame());
  s.screen.MoveCursor(24, 1);
  s.screen.ScrollWindow();
  Print(24, "line 25");
  EXPECT_EQ(lines.Render(s.screen.frame()), "line 25\r\n");
}

TEST_F(LineModeTest, ATypedLineAtTheBottomScrollsUpWithoutComingAgain) {
  for (int row = 1; row <= 23; ++row) Print(row, "line " + std::to_string(row));
  Prompt(24, "Last? ");
  lines.Render(s.screen.frame());
  Echo("yes");
  EXPECT_EQ(lines.Render(s.screen.frame()), "yes");
  Enter();  // at the window's bottom: the rows move up
  ASSERT_EQ(s.screen.cursorRow(), 24);
  Prompt(24, "Next? ");
  EXPECT_EQ(lines.Render(s.screen.frame()), "\r\nNext? ");
}

TEST_F(LineModeTest, NoByteIsAControlButTheLineEnds) {
  const auto memory = s.screen.textMemory();
  for (std::size_t cell = 0; cell < 2000; ++cell) memory[cell * 2] = static_cast<std::uint8_t>(cell % 256);
  const std::string out = lines.Render(s.screen.frame());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte == '\r') {
      EXPECT_EQ(out[i + 1], '\n') << "at " << i;
    } else if (byte != '\n') {
      EXPECT_GE(byte, 0x20) << "at " << i;
      EXPECT_NE(byte, 0x7F) << "at " << i;
    }
  }
}

// What a teletype shows of the bytes: CR to the line's start, LF to a new
// line, BS one column back, anything else over the column it stands on.
std::vector<std::string> Teletype(const std::string& bytes) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (const char byte : bytes) {
    std::string& line = lines.back();
    if (byte == '\r') {
      column = 0;
    } else if (byte == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (byte == '\b') {
      column = column > 0 ? column - 1 : 0;
    } else {
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = byte;
    }
  }
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// One thing the program or the line editor does between two flushes.
struct Act {
  enum class Kind { Print, Here, Prompt, Type, Back, Enter, NewLine, KeyRow, Repeat } kind;
  std::string text = {};
  int row = 0;  // Print and Prompt: the row (0: where the cursor is); Repeat: how often the acts before it, back to the last Repeat, run
};

struct StepCase {
  const char* name;
  std::vector<Act> acts;  // a flush after each
  std::vector<std::string> lastLines;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class PlainLinesSteps : public LineModeTest, public ::testing::WithParamInterface<StepCase> {
 protected:
  void Do(const Act& act) {
    switch (act.kind) {
      case Act::Kind::Print: Print(act.row, act.text); break;
      case Act::Kind::Here: s.writer.WriteText(act.text); break;
      case Act::Kind::Prompt:
        if (act.row > 0) s.screen.MoveCursor(act.row, 1);
        s.writer.WriteText(act.text);
        s.screen.ShowCursor(CursorShape::Underline);
        s.screen.BeginTypedLine();
        typed_.clear();
        break;
      case Act::Kind::Type: Echo(act.text); break;
      case Act::Kind::Back: TakeBack(); break;
      case Act::Kind::Enter: Enter(); break;
      case Act::Kind::NewLine: s.writer.NewLine(); break;
      case Act::Kind::KeyRow: s.screen.ToggleKeyLegend(); break;
      case Act::Kind::Repeat: break;
    }
    received_ += lines.Render(s.screen.frame());
  }
  std::string received_;
};

TEST_P(PlainLinesSteps, ShowWhatTheEditorAndTheProgramDid) {
  std::size_t from = 0;
  const std::vector<Act>& acts = GetParam().acts;
  for (std::size_t at = 0; at < acts.size(); ++at) {
    if (acts[at].kind != Act::Kind::Repeat) {
      Do(acts[at]);
      continue;
    }
    for (int again = 1; again < acts[at].row; ++again) {
      for (std::size_t act = from; act < at; ++act) Do(acts[act]);
    }
    from = at + 1;
  }
  const std::vector<std::string> shown = Teletype(received_);
  const std::vector<std::string>& expected = GetParam().lastLines;
  ASSERT_GE(shown.size(), expected.size()) << ::testing::PrintToString(shown);
  EXPECT_EQ(std::vector<std::string>(shown.end() - static_cast<std::ptrdiff_t>(expected.size()), shown.end()), expected)
      << ::testing::PrintToString(received_);
}

using K = Act::Kind;
const std::string kLegend = "1       2       3       4       5       6       7       8       9       10";

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainLinesSteps,
    ::testing::Values(
        StepCase{"BlanksAndATabEchoAsTyped",
                 {{K::Prompt, "Name? ", 3}, {K::Type, "ab"}, {K::Type, " "}, {K::Type, "     "}, {K::Back}, {K::Back},
                  {K::Back}, {K::Back}, {K::Back}, {K::Back}, {K::Back}, {K::Back}, {K::Type, "X"}, {K::Enter}},
                 {"Name? X"}},
        StepCase{"ABlankEchoesBeforeTheNextKey", {{K::Prompt, "Name? ", 3}, {K::Type, "ab"}, {K::Type, " "}}, {"Name? ab"}},
        StepCase{"TheKeyRowOnALineOfItsOwnThenThePromptAndTheTextAgain",
                 {{K::Prompt, "Your BBS's Name: ", 7},
                  {K::Type, "a"},
                  {K::Type, "b"},
                  {K::KeyRow},
                  {K::Type, "c"},
                  {K::Back},
                  {K::Back},
                  {K::Type, "Z"}},
                 {"Your BBS's Name: ab", kLegend, "Your BBS's Name: aZ"}},
        StepCase{"AReportOverAPictureRowAndTheKeyPromptAfterAnEmptyLine",
                 {{K::Print, "+------------------------------------------------------------------------------+", 20},
                  {K::Print, "|                                                                              |", 21},
                  {K::Print, "|  the picture's last text row                                                 |", 22},
                  {K::NewLine},
                  {K::Here, "File not found in module VELMOTH  at address 1F3A:0064"},
                  {K::NewLine},
                  {K::NewLine},
                  {K::Here, "Hit any key to return to system"}},
                 {"File not found in module VELMOTH  at address 1F3A:0064", "", "Hit any key to return to system"}},
        StepCase{"RedoAfterRedoMoreThanFillTheScreen",
                 {{K::Print, "title", 1},
                  {K::NewLine},
                  {K::Repeat, "", 1},
                  {K::Prompt, "Q? ", 0},
                  {K::Type, "a,b"},
                  {K::Enter},
                  {K::NewLine},
                  {K::Here, "Redo from start"},
                  {K::NewLine},
                  {K::Repeat, "", 30},
                  {K::Prompt, "Q? ", 0}},
                 {"Q? a,b", "", "Redo from start", "Q? a,b", "", "Redo from start", "Q?"}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

struct LineModeCase {
  const char* name;
  std::string term;
  bool terminfoFound;
  bool cursorAddressing;
  bool lineMode;
};

class UsesLineModeFor : public ::testing::TestWithParam<LineModeCase> {};

TEST_P(UsesLineModeFor, TheTerminalsFacts) {
  TerminalFacts facts;
  facts.term = GetParam().term;
  facts.terminfoFound = GetParam().terminfoFound;
  facts.cursorAddressing = GetParam().cursorAddressing;
  EXPECT_EQ(UsesLineMode(facts), GetParam().lineMode);
}

INSTANTIATE_TEST_SUITE_P(Terminals, UsesLineModeFor,
                         ::testing::Values(LineModeCase{"Dumb", "dumb", true, false, true},
                                           LineModeCase{"DumbWithoutTerminfo", "dumb", false, false, true},
                                           LineModeCase{"EntryWithoutCup", "lpr", true, false, true},
                                           LineModeCase{"Xterm", "xterm", true, true, false},
                                           LineModeCase{"UnknownEntry", "mystery", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// cup filled in for row 5, column 7 as terminfo gives it.
TEST(IsAnsiCursorAddress, OnlyCsiRowSemicolonColumnH) {
  struct Case {
    std::string filledIn;
    bool ansi;
  };
  const Case cases[] = {
      {"\x1b[5;7H", true},
      {"\x1b[05;07H", true},         // %02d
      {"\x1b[5;7H$<5>", true},       // a delay for real serial lines
      {"\x9b" "5;7H", true},          // the 8-bit CSI
      {"\x1bY$&", false},            // vt52, ibm3151: ESC Y and two bytes
      {"\x1b&a4y6C", false},         // hpterm
      {"\x1b[6;8H", false},          // 1-based twice: not the cell asked for
      {"\x1b[7;5H", false},          // column first
      {"\x1b[5;7f", false},
      {"\x1b[5;7H\x1b[?25h", false},  // something more with it
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAnsiCursorAddress(c.filledIn), c.ansi) << ::testing::PrintToString(c.filledIn);
}

}  // namespace
}  // namespace ostrivane::testing
