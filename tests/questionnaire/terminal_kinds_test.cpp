// The whole program on terminals other than a UTF-8 xterm: an ASCII locale,
// a PC-ANSI client, a CP437 locale on an xterm, GNU screen, NO_COLOR, the
// Linux console, a dumb terminal, a small window, terminals that answer the
// start-up queries (or do not). What reaches the terminal suits it, what it
// gets back at the end is what it had, and the application file stays the
// same.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

#include "key_prompt.h"
#include "process_state.h"
#include "program_fixture.h"
#include "questionnaire/closing_instructions.h"
#include "questionnaire/script.h"
#include "questionnaire/settings.h"
#include "sgr_bytes.h"
#include "terminal/cp437.h"
#include "terminal/start_up_queries.h"

namespace ostrivane::testing {
namespace {

namespace fs = std::filesystem;

std::size_t CountBytesIn(std::string_view bytes, unsigned low, unsigned high) {
  return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
  }));
}


// From the first picture through every question with the same answer to the
// end of the run; the application the file must then hold.
Application AnswerEverything(TerminalSession& session, const std::string& answer) {
  Application application{'Y', {}};
  EXPECT_TRUE(PassTheFirstKeyWait(session));
  EXPECT_TRUE(AnswerYesToReachTheFirstQuestion(session));
  for (int number = 1; number <= kQuestionCount; ++number) {
    EXPECT_TRUE(WaitForRowPrefix(session, 6 + number, QuestionPrompt(number))) << "question " << number;
    session.Type(answer + "\r");
    application.answers[static_cast<std::size_t>(number - 1)] = answer;
  }
  EXPECT_EQ(session.WaitForExit(), 0);
  return application;
}

// What an ASCII terminal shows for a cell byte of the pictures: the frame
// lines from its line-drawing set (double lines as single ones), blocks and
// arrows as ASCII.
char32_t OnAsciiTerminal(unsigned char byte) {
  switch (byte) {
    case 0xB3: case 0xBA: return U'│';
    case 0xC4: case 0xCD: return U'─';
    case 0xC9: case 0xDA: return U'┌';
    case 0xBB: case 0xBF: return U'┐';
    case 0xC8: case 0xC0: return U'└';
    case 0xBC: case 0xD9: return U'┘';
    case 0xC6: return U'├';
    case 0xB5: return U'┤';
    case 0xDB: case 0xDC: case 0xDF: case 0xFE: return U'#';
    case 0x10: return U'>';
    case 0x11: return U'<';
    default: return byte < 0x80 ? byte : U'?';
  }
}

std::string AsciiPictureFault(const TerminalSession& session, const std::string& cells) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const auto byte = static_cast<unsigned char>(cells[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2)]);
      const char32_t seen = session.CellAt(row, column).glyph;
      if (seen != OnAsciiTerminal(byte)) {
        return "cell (" + std::to_string(row) + ", " + std::to_string(column) + ") byte " + std::to_string(byte) +
               " shows U+" + std::to_string(static_cast<unsigned>(seen));
      }
    }
  }
  return {};
}

TEST(TerminalKinds, AsciiLocaleSendsNoByteAbove7FhAndShowsThePicturesFrameLines) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.locale = "C";
  options.term = "xterm";
  auto session = dir.Start(options);
  const std::string picture = ImageCells(PicturePath("introjvq.bsv"));
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return AsciiPictureFault(s, picture).empty(); }))
      << AsciiPictureFault(*session, picture);
  const Application application = AnswerEverything(*session, "Ann");
  EXPECT_EQ(CountBytesIn(session->received(), 0x80, 0xFF), 0U);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(application));
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

TEST(TerminalKinds, SynctermGetsTheCp437BytesAndNoUtf8) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.term = "syncterm";  // in a UTF-8 locale: the terminal decides
  auto session = dir.Start(options);
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.received().find('\xC9') != std::string::npos; }));
  // Typed in CP437 too: 82h is é, 9Bh ¢.
  const Application application = AnswerEverything(*session, "caf\x82 \x9B");
  const std::string& received = session->received();
  for (char byte : {'\xC9', '\xCD', '\xBA', '\xDB', '\x82', '\x9B'}) {
    EXPECT_NE(received.find(byte), std::string::npos) << "byte " << (byte & 0xFF);
  }
  // E2h would lead every UTF-8 box, block and shade; no cell of the run holds Γ.
  EXPECT_EQ(received.find('\xE2'), std::string::npos);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(application));
}

// Builds a CP437 locale in the directory; false when this system cannot.
bool UseCp437Locale(const fs::path& dir, TerminalOptions& options) {
  const std::string command =
      "localedef -f IBM437 -i en_US '" + (dir / "locale" / "en_US.IBM437").string() + "' >/dev/null 2>&1";
  fs::create_directories(dir / "locale");
  if (std::system(command.c_str()) != 0 && !fs::exists(dir / "locale" / "en_US.IBM437")) return false;
  options.locale = "en_US.IBM437";
  options.environment.push_back("LOCPATH=" + (dir / "locale").string());
  // glibc keeps the search list of a LOCPATH locale for good; the
  // sanitizers' leak check would end the program with status 1.
  std::ofstream(dir / "locale" / "lsan.supp") << "leak:__argz_add_sep\n";
  options.environment.push_back("LSAN_OPTIONS=suppressions=" + (dir / "locale" / "lsan.supp").string());
  return true;
}

TEST(TerminalKinds, Cp437LocaleOnXtermSendsNoC1ByteFromAPictureOrAnAnswer) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.term = "xterm";
  if (!UseCp437Locale(dir.path(), options)) GTEST_SKIP() << "no CP437 locale can be built here (localedef failed)";
  auto session = dir.Start(options);
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.received().find('\xC9') != std::string::npos; }));
  // The bytes that an 8-bit terminal would take as OSC and CSI.
  const Application application = AnswerEverything(*session, "\x9D" "0;pwned\x9C\x9B" "2J\x80\x81");
  const std::string& received = session->received();
  EXPECT_EQ(CountBytesIn(received, 0x80, 0x9F), 0U);
  for (char byte : {'\xC9', '\xCD', '\xBA', '\xDB'}) {
    EXPECT_NE(received.find(byte), std::string::npos) << "picture byte " << (byte & 0xFF) << " as it is";
  }
  EXPECT_NE(received.find("0;pwned"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(application)) << "the answer's bytes unchanged";
}

TEST(TerminalKinds, InsideGnuScreenColortermIsNotBelievedAnd256ColoursGoOut) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.term = "screen-256color";
  options.colorterm = "truecolor";
  options.environment.push_back("STY=4242.pts-1.host");
  auto session = dir.Start(options);
  const Application application = AnswerEverything(*session, "Ann");
  EXPECT_TRUE(SgrUses(session->received(), 5)) << "256-colour SGR";
  EXPECT_FALSE(SgrUses(session->received(), 2)) << "24-bit SGR";
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(application));
}

TEST(TerminalKinds, NoColorSendsNoColourSgrAndTheFileIsTheSame) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.environment.push_back("NO_COLOR=1");
  auto session = dir.Start(options);
  const std::string picture = ImageCells(PicturePath("introjvq.bsv"));
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) {
    for (std::size_t cell = 0; cell < 2000; ++cell) {
      const auto byte = static_cast<unsigned char>(picture[cell * 2]);
      const int row = static_cast<int>(cell / 80) + 1;
      const int column = static_cast<int>(cell % 80) + 1;
      if (byte == 0xC9 && s.CellAt(row, column).glyph != U'╔') return false;
    }
    return s.RowText(1).find_first_not_of(' ') != std::string::npos;
  }));
  const Application application = AnswerEverything(*session, "Ann");
  EXPECT_EQ(SgrColourFault(session->received()), "");
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(application));
}

using namespace std::chrono_literals;

constexpr std::string_view kKittyQuery = "\x1b[?u";
constexpr std::string_view kPushDisambiguate = "\x1b[>1u";
constexpr std::string_view kPopKeyboardMode = "\x1b[<u";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
constexpr std::string_view kBeginSync = "\x1b[?2026h";
constexpr std::string_view kEndSync = "\x1b[?2026l";

// DECSCUSR: CSI, digits, SP, q.
bool HasDecscusr(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (bytes.substr(end, 2) == " q") return true;
  }
  return false;
}

// The picture's glyphs in the top left rows x columns of the terminal,
// whatever colours the terminal's kind gets.
bool ShowsPictureGlyphs(const TerminalSession& session, const std::string& cells, int rows = 25, int columns = 80) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const auto byte = static_cast<std::uint8_t>(cells[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2)]);
      const char32_t glyph = byte == 0 ? U' ' : Cp437ToUnicode(byte);
      if (session.CellAt(row, column).glyph != glyph) return false;
    }
  }
  return true;
}

// The closing screen's lines as plain lines show them: trailing blanks cut.
std::vector<std::string> ClosingLines() {
  std::vector<std::string> lines;
  for (const ByteString& line : ClosingInstructions(CoordinatorAddress, TemporaryAkaAddress)) {
    std::string text(line);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    lines.push_back(text);
  }
  return lines;
}

// The same answers in every run here: short enough for any window.
Application PlainApplication() {
  Application application{'N', {}};
  for (std::size_t i = 0; i < application.answers.size(); ++i) application.answers[i] = "a" + std::to_string(i + 1);
  return application;
}

// ---------------------------------------------------------------------------
// The Linux console: its own cursor sizes, never DECSCUSR, no queries.

// TERM alone, without COLORTERM.
TerminalOptions OnTerm(const std::string& term) {
  TerminalOptions options;
  options.term = term;
  options.colorterm.clear();
  return options;
}

// Where the terminal's colours are not the PC's: the first picture's
// glyphs, then a key and the Y/N question.
::testing::AssertionResult ReachYesNoQuestionByGlyphs(TerminalSession& session) {
  static const std::string title = ImageCells(PicturePath("introjvq.bsv"));
  if (!session.WaitUntil([](const TerminalSession& s) { return ShowsPictureGlyphs(s, title); })) {
    return ::testing::AssertionFailure() << "the first picture's glyphs never showed";
  }
  return PassTheFirstKeyWait(session);
}

TEST(LinuxConsole, GetsItsOwnCursorSizesAndNoDecscusrOrQuery) {
  ProgramDirectory dir;
  auto session = dir.Start(OnTerm("linux"));
  ASSERT_TRUE(ReachYesNoQuestionByGlyphs(*session));
  ASSERT_TRUE(AnswerYesToReachTheFirstQuestion(*session));
  ASSERT_TRUE(ReceivedHolds(*session, "\x1b[?2c")) << "overwrite mode: the console's underline";
  session->Type("\x1b[2~");
  ASSERT_TRUE(ReceivedHolds(*session, "\x1b[?4c")) << "insert mode: the lower half";
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string& received = session->received();
  EXPECT_FALSE(HasDecscusr(received));
  EXPECT_EQ(received.find(kDeviceAttributesQuery), std::string::npos);
  EXPECT_EQ(received.find("\x1bP"), std::string::npos);
  EXPECT_NE(received.substr(received.rfind("\x1b[?4c")).find("\x1b[?0c"), std::string::npos) << "the console's default size at the end";
}

// ---------------------------------------------------------------------------
// The cursor style the terminal had, asked with DECRQSS, comes back at the end.

struct StyleCase {
  const char* name;
  std::string before;  // DECSCUSR the terminal holds before the run
  CursorLook look;
};

class CursorStyleBefore : public ::testing::TestWithParam<StyleCase> {};

TEST_P(CursorStyleBefore, ComesBackAtEveryEnding) {
  ProgramDirectory dir;
  auto session = dir.Start();
  session->InjectIntoEmulator(GetParam().before);  // before the program's first bytes are read
  ASSERT_TRUE(ReachYesNoQuestion(*session));
  session->Type("y");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.cursorVisible() && s.cursorShape() == CursorLook::Underline; }));
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(session->cursorShape(), GetParam().look);
  const std::string& received = session->received();
  const std::size_t lastUnderline = received.rfind("\x1b[4 q");
  ASSERT_NE(lastUnderline, std::string::npos);
  const std::string ending = received.substr(lastUnderline + 1);
  EXPECT_NE(ending.find(GetParam().before), std::string::npos) << "the style the terminal reported";
  EXPECT_EQ(ending.find("\x1b[0 q"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminal, CursorStyleBefore,
                         ::testing::Values(StyleCase{"SteadyBlock", "\x1b[2 q", CursorLook::Block},
                                           StyleCase{"BlinkingUnderline", "\x1b[3 q", CursorLook::Underline},
                                           StyleCase{"SteadyBar", "\x1b[6 q", CursorLook::BarLeft}),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that does not tell its style (qterminal, konsole, st): the
// ending asks for its own default rather than Se's steady block, so a bar
// the user set comes back.
TEST(CursorStyleUntold, TheEndingGivesTheTerminalItsOwnDefaultShape) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.emulatorAnswers = false;
  options.extraAnswers = {{"\x1b[c", "\x1b[?62;22c"}};
  auto session = dir.Start(options);
  session->InjectIntoEmulator("\x1b[6 q");  // the user's bar
  ASSERT_TRUE(ReachFirstQuestion(*session));
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.cursorShape() == CursorLook::Underline; }));
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string& received = session->received();
  const std::string ending = received.substr(received.rfind("\x1b[4 q") + 1);
  EXPECT_NE(ending.find("\x1b[0 q"), std::string::npos) << "DECSCUSR 0 at the end";
  EXPECT_EQ(ending.find("\x1b[2 q"), std::string::npos) << "not terminfo's steady block";
}

// qterminal tells no style, and takes DECSCUSR 0 as a blinking block; its
// secondary attributes name it. No shape goes out all run, so the bar its
// user set stays, through overwrite and insert mode and after the end.
TEST(CursorStyleUntold, ATerminalWithNoWayBackToItsShapeKeepsItAllRun) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.emulatorAnswers = false;
  options.extraAnswers = {{"\x1b[>c", "\x1b[>0;115;0c"}, {"\x1b[c", "\x1b[?1;2c"}};
  auto session = dir.Start(options);
  session->InjectIntoEmulator("\x1b[6 q");  // the user's bar
  ASSERT_TRUE(ReachFirstQuestion(*session));
  session->Type("ab\x1b[2~c");  // Insert, as xterm's entry spells it
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, QuestionPrompt(1) + "abc"));
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_FALSE(HasDecscusr(session->received()));
  EXPECT_EQ(session->cursorShape(), CursorLook::BarLeft);
}

// vt220's entry has no Ss, but a terminal that answers the style question
// speaks DECSCUSR: overwrite and insert show their shapes, and the style
// it told comes back.
TEST(CursorStyleTold, GivesDecscusrShapesWhereTheEntryHasNone) {
  ProgramDirectory dir;
  auto session = dir.Start(OnTerm("vt220"));
  session->InjectIntoEmulator("\x1b[6 q");
  ASSERT_TRUE(ReachYesNoQuestionByGlyphs(*session));
  session->Type("y");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.cursorVisible() && s.cursorShape() == CursorLook::Underline; }))
      << "overwrite mode's underline";
  session->Type("\x1b[2~");  // Insert, as the entry spells it
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.cursorShape() == CursorLook::Block; }))
      << "insert mode's block";
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(session->cursorShape(), CursorLook::BarLeft) << "the bar it had";
}

// ---------------------------------------------------------------------------
// A dumb terminal: plain lines, not one escape sequence.

// TERM dumb, and entries whose cursor addressing is not ANSI's: a VT52, an
// HP terminal, an IBM 3151 would print every CSI as garbage.
class PlainLinesTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(PlainLinesTerminal, AWholeRunIsPlainLinesAndWritesTheSameFile) {
  if (std::system(("infocmp " + std::string(GetParam()) + " >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "no terminfo entry for " << GetParam() << " (Debian's ncurses-term has it)";
  }
  ProgramDirectory dir;
  auto session = StartOnPlainLines(dir, {}, GetParam());
  ASSERT_TRUE(ReachFirstQuestionInPlainLines(*session, 'n'));
  const Application application = PlainApplication();
  for (int question = 1; question <= 13; ++question) {
    ASSERT_TRUE(ReceivedHolds(*session, "\r\n" + QuestionPrompt(question))) << "question " << question;
    session->Type(application.answers[static_cast<std::size_t>(question - 1)] + "\r");
  }
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(application));

  const std::string& received = session->received();
  EXPECT_EQ(received.find('\x1b'), std::string::npos) << "an escape at byte " << received.find('\x1b');
  EXPECT_EQ(Count(received, PictureAsLines(ImageCells(PicturePath("introjvq.bsv")))), 1U) << "the first picture once";
  for (int question = 1; question <= 13; ++question) {
    const std::string& answer = application.answers[static_cast<std::size_t>(question - 1)];
    const std::string shown = question == kPasswordRow ? std::string(answer.size(), '*') : answer;
    EXPECT_EQ(Count(received, QuestionPrompt(question) + shown + "\r\n"), 1U) << "question " << question;
  }
  for (const std::string& line : ClosingLines()) {
    if (!line.empty()) {
      EXPECT_NE(received.find(line + "\r\n"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

INSTANTIATE_TEST_SUITE_P(Entries, PlainLinesTerminal, ::testing::Values("dumb", "vt52", "hpterm", "ibm3151"),
                         [](const auto& info) { return std::string(info.param); });

// Each key shows as it is typed, before its line is done: a character, a
// Backspace as backspace, blank, backspace, the masked answer's asterisks.
TEST(DumbTerminal, TypedCharactersEchoAsTheyAreTypedAndBackspaceWipesOne) {
  ProgramDirectory dir;
  auto session = StartOnPlainLines(dir);
  ASSERT_TRUE(ReachFirstQuestionInPlainLines(*session, 'n'));
  std::string echoed = QuestionPrompt(1);
  for (const char key : std::string("Bob")) {
    session->Type(std::string(1, key));
    echoed += key;
    ASSERT_TRUE(ReceivedHolds(*session, echoed)) << "the key " << key << " before the line is done";
  }
  session->Type("\x7f");
  echoed += "\b \b";
  ASSERT_TRUE(ReceivedHolds(*session, echoed)) << "Backspace wipes the character";
  session->Type("b\r");
  ASSERT_TRUE(ReceivedHolds(*session, echoed + "b\r\n" + QuestionPrompt(2)));
  for (int question = 2; question < kPasswordRow; ++question) {
    session->Type("ok\r");
    ASSERT_TRUE(ReceivedHolds(*session, "\r\n" + QuestionPrompt(question + 1))) << "question " << question + 1;
  }
  std::string masked = QuestionPrompt(kPasswordRow);
  for (const char key : std::string("pin")) {
    session->Type(std::string(1, key));
    masked += '*';
    ASSERT_TRUE(ReceivedHolds(*session, masked)) << "an asterisk for each key as it is typed";
  }
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string& received = session->received();
  EXPECT_EQ(received.find('\x1b'), std::string::npos) << "an escape at byte " << received.find('\x1b');
  EXPECT_EQ(received.find("pin"), std::string::npos) << "the masked answer in the clear";
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

// The rows a plain-lines terminal shows, as an emulator draws what came:
// trailing blanks cut, empty rows dropped at the end.
std::vector<std::string> ShownLines(const TerminalSession& session) {
  std::vector<std::string> lines;
  for (int row = 1; row <= 25; ++row) {
    std::string text = session.RowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    lines.push_back(text);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// For a failure message: the last lines shown, one a line.
std::string LastLines(const TerminalSession& session, std::size_t count) {
  const std::vector<std::string> shown = ShownLines(session);
  std::string text;
  for (std::size_t line = shown.size() > count ? shown.size() - count : 0; line < shown.size(); ++line) {
    text += "\n|" + shown[line] + "|";
  }
  return text;
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Keys typed one at a time at the first question, then the lines the
// emulator shows last, in order.
struct TypedOnPlainLines {
  const char* name;
  std::vector<std::string> keys;
  std::vector<std::string> lastLines;  // "$prompt" stands for the first question's prompt, "$next" for the second's
  std::vector<int> typedAfter;         // how long the answer shows after each key (the cursor after it); -1: not asked
};

void PrintTo(const TypedOnPlainLines& typed, std::ostream* out) { *out << typed.name; }

class TypedAnswerOnPlainLines : public ::testing::TestWithParam<TypedOnPlainLines> {};

TEST_P(TypedAnswerOnPlainLines, ShowsWhatTheLineEditorDid) {
  ProgramDirectory dir;
  auto session = StartOnPlainLines(dir);
  ASSERT_TRUE(ReachFirstQuestionInPlainLines(*session, 'y'));
  const auto promptColumns = static_cast<int>(QuestionPrompt(1).size());
  for (std::size_t key = 0; key < GetParam().keys.size(); ++key) {
    const std::size_t before = session->received().size();
    session->Type(GetParam().keys[key]);
    const int typed = key < GetParam().typedAfter.size() ? GetParam().typedAfter[key] : -1;
    if (typed < 0) {
      session->WaitUntil([before](const TerminalSession& s) { return s.received().size() > before; }, 300ms);
      continue;
    }
    // The key's echo shows before the next key: the cursor stands after the answer as it is now.
    EXPECT_TRUE(session->WaitUntil(
        [&](const TerminalSession& s) {
          return s.cursorColumn() == promptColumns + typed + 1 && s.received().size() > before;
        },
        2s))
        << "after key " << key + 1 << " the cursor is at column " << session->cursorColumn() << LastLines(*session, 1);
  }
  std::vector<std::string> expected;
  for (const std::string& line : GetParam().lastLines) {
    expected.push_back(line == "$prompt" ? WithoutTrailingBlanks(QuestionPrompt(1))
                       : line == "$next" ? WithoutTrailingBlanks(QuestionPrompt(2))
                                         : line);
    if (line.rfind("$prompt", 0) == 0 && line.size() > 7) expected.back() = QuestionPrompt(1) + line.substr(7);
  }
  ASSERT_TRUE(session->WaitUntil([&expected](const TerminalSession& s) {
    const std::vector<std::string> shown = ShownLines(s);
    return shown.size() >= expected.size() &&
           std::equal(expected.begin(), expected.end(), shown.end() - static_cast<std::ptrdiff_t>(expected.size()));
  }, 5s)) << LastLines(*session, expected.size() + 2);
  session->SendSignal(SIGTERM);
  EXPECT_TRUE(session->WaitForExit().has_value());
}

const std::string kBackspace = "\x7f";
const std::string kRight = "\x1b[C";
const std::string kKeyRow = "1       2       3       4       5       6       7       8       9       10";

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedAnswerOnPlainLines,
    ::testing::Values(
        TypedOnPlainLines{"ABlankAndATabTakenBackByEightBackspaces",
                          {"a", "b", " ", "\t", kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace,
                           kBackspace, kBackspace, "X", "\r"},
                          {"$promptX", "$next"},
                          {1, 2, 3, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1}},
        TypedOnPlainLines{"RightAtTheEndTypesABlank", {"a", kRight, kRight, "b", "\r"}, {"$prompta  b", "$next"},
                          {1, 2, 3, 4}},
        TypedOnPlainLines{"TheKeyRowOnALineOfItsOwnAndTheLineAgainAfterIt",
                          {"a", "b", "\x14", "c", kBackspace, kBackspace, "Z"},
                          {"$promptab", kKeyRow, "$promptaZ"},
                          {1, 2, 2, 3, 2, 1, 2}}),
    [](const ::testing::TestParamInfo<TypedOnPlainLines>& info) { return info.param.name; });

// A second picture that is missing: the report on its own line, and the
// key prompt on its own after an empty one.
TEST(DumbTerminal, AReportAndTheKeyPromptStandOnLinesOfTheirOwn) {
  ProgramDirectory dir;
  fs::remove(dir / "page2.bsv");
  auto session = StartOnPlainLines(dir);
  ASSERT_TRUE(ReceivedHolds(*session, PictureAsLines(ImageCells(PicturePath("introjvq.bsv")))));
  session->Type("x");
  const std::string hitAnyKey = "Hit any key to return to system";
  ASSERT_TRUE(ReceivedHolds(*session, hitAnyKey)) << session->received().substr(session->received().size() / 2);
  const std::vector<std::string> shown = ShownLines(*session);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[shown.size() - 1], hitAnyKey);
  EXPECT_EQ(shown[shown.size() - 2], "");
  EXPECT_EQ(shown[shown.size() - 3], "File not found in module VELMOTH  at address 1F3A:0064");
  std::this_thread::sleep_for(500ms);  // the pause before the key wait drops what comes in it
  session->Type("x");
  EXPECT_TRUE(session->WaitForExit().has_value());
}

// So many answers with a comma that the Redo lines and the prompts alone
// fill the screen: each Redo line comes, and the prompt after it.
TEST(DumbTerminal, RedoAfterRedoEachComesWithThePromptAgain) {
  ProgramDirectory dir;
  auto session = StartOnPlainLines(dir);
  ASSERT_TRUE(ReachFirstQuestionInPlainLines(*session, 'y'));
  const std::string redo = "Redo from start\r\n" + QuestionPrompt(1);
  for (std::size_t answer = 1; answer <= 12; ++answer) {
    session->Type("a,b\r");
    ASSERT_TRUE(ReceivedHolds(*session, redo, answer)) << "answer " << answer;
  }
  EXPECT_EQ(Count(session->received(), QuestionPrompt(1) + "a,b\r\n"), 12u);
  const std::vector<std::string> shown = ShownLines(*session);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.back(), WithoutTrailingBlanks(QuestionPrompt(1)));
  EXPECT_EQ(shown[shown.size() - 2], "Redo from start");
  session->SendSignal(SIGTERM);
  EXPECT_TRUE(session->WaitForExit().has_value());
}

TEST(DumbTerminal, RedoFromStartAndTheRetypedAnswerArePlainLines) {
  ProgramDirectory dir;
  auto session = StartOnPlainLines(dir);
  ASSERT_TRUE(ReachFirstQuestionInPlainLines(*session, 'y'));
  session->Type("one, two\r");
  ASSERT_TRUE(ReceivedHolds(*session, QuestionPrompt(1), 2));
  const std::string& received = session->received();
  EXPECT_NE(received.find(QuestionPrompt(1) + "one, two\r\n\r\nRedo from start\r\n" + QuestionPrompt(1)), std::string::npos)
      << "the answer on the prompt's line, the empty row, the message, the prompt again";
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(session->received().find('\x1b'), std::string::npos);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

TEST(DumbTerminal, AnErrorReportAndItsKeyPromptArePlainLinesToo) {
  ProgramDirectory dir;
  std::filesystem::remove(dir / "introjvq.bsv");
  auto session = StartOnPlainLines(dir);
  ASSERT_TRUE(ReceivedHolds(*session, "Hit any key to return to system"));
  EXPECT_EQ(AnswerKeyPrompt(*session, "q"), 1);
  const std::string& received = session->received();
  EXPECT_NE(received.find("File not found in module VELMOTH  at address 1F3A:0046"), std::string::npos) << received;
  EXPECT_EQ(received.find('\x1b'), std::string::npos);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

// A 1 MiB answer line from redirected standard input, with the terminal
// drawn on: the line editor refuses the batch that would pass the limit
// with one bell and the rest of the line without a sound, so the answer is
// the line's beginning and the terminal gets one bell.
TEST(RedirectedInput, AnOverLongLineRingsOnceAndKeepsItsBeginning) {
  ProgramDirectory dir;
  const std::filesystem::path answers = dir / "answers.in";
  {
    std::ofstream file(answers, std::ios::binary);
    file << "xY\r" << std::string(1 << 20, 'a') << "\r";
    for (int number = 2; number <= kQuestionCount; ++number) file << "ok\r";
  }
  TerminalOptions options;
  options.stdinFile = answers.string();
  options.stdoutFile = (dir / "transcript.out").string();
  auto session = dir.Start(options);
  ASSERT_EQ(session->WaitForExit(60s), 0);
  const std::string& received = session->received();
  EXPECT_EQ(std::count(received.begin(), received.end(), '\a'), 1);
  const std::string application = ReadWholeFile(dir / "BBSAPP.TXT");
  EXPECT_NE(application.find(": " + std::string(240, 'a') + "\r\n"), std::string::npos) << application.substr(0, 400);
}

// ---------------------------------------------------------------------------
// A window smaller than the PC screen.

// One row short of the PC screen: the function-key legend (Ctrl-T) lives on
// row 25, and while it shows the window reaches down to it, the line being
// typed still in sight.
TEST(SmallTerminal, OneRowShortShowsTheKeyLegendRowWhileItIsOn) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.rows = 24;
  auto session = dir.Start(options);
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) {
    return ShowsPictureGlyphs(s, ImageCells(PicturePath("introjvq.bsv")), 24, 80);
  })) << "the top of the first picture";
  session->Type("x");
  ASSERT_TRUE(WaitForRowPrefix(*session, 6, std::string(kYesNoQuestion)));
  session->Type("y");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, QuestionPrompt(1)));
  session->Type("abc\x14");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.RowText(24).rfind("1       2       3", 0) == 0; }))
      << "the legend on the terminal's last row: " << session->RowText(24);
  EXPECT_EQ(session->RowText(6).rfind(QuestionPrompt(1) + "abc", 0), 0U) << "screen row 7, one up: " << session->RowText(6);
  EXPECT_EQ(session->cursorRow(), 6);
  session->Type("\x14");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.RowText(24).find_first_not_of(' ') == std::string::npos; }))
      << session->RowText(24);
  session->Type("d\r");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.RowText(7).rfind(QuestionPrompt(2), 0) == 0; }))
      << "the second question on screen row 8: " << session->RowText(7);
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

TEST(SmallTerminal, TheEndOfALongAnswerStaysInSightAndTheClosingLinesComeWholeAfterTheRun) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.columns = 60;
  options.rows = 20;
  auto session = dir.Start(options);
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) {
    return ShowsPictureGlyphs(s, ImageCells(PicturePath("introjvq.bsv")), 20, 60);
  })) << "the top left of the first picture";
  ASSERT_TRUE(PassTheFirstKeyWait(*session));
  session->Type("n");
  Application application = PlainApplication();
  constexpr int kLongQuestion = 5;  // "City: " leaves room for 65 columns on the row
  std::string longAnswer;
  for (int i = 0; i < 65; ++i) longAnswer += static_cast<char>('A' + i % 26);
  application.answers[kLongQuestion - 1] = longAnswer;
  for (int question = 1; question <= 13; ++question) {
    const int row = 6 + question;
    ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) {
      return s.cursorVisible() && s.cursorRow() == row && s.RowText(row).rfind(QuestionPrompt(question).substr(0, 60), 0) == 0;
    })) << "question " << question << ": " << session->RowText(row);
    const std::string& answer = application.answers[static_cast<std::size_t>(question - 1)];
    session->Type(answer);
    if (question == kLongQuestion) {
      const std::string tail = answer.substr(answer.size() - 10);
      ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) {
        const std::string shown = s.RowText(s.cursorRow());
        const auto at = shown.rfind(tail);
        return at != std::string::npos && static_cast<int>(at + tail.size()) + 1 == s.cursorColumn();
      })) << "the typed end, then the cursor: " << session->RowText(session->cursorRow());
    }
    session->Type("\r");
  }
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(application));
  const std::string& received = session->received();
  const std::size_t lastRestore = received.rfind("\x1b[?25h");
  ASSERT_NE(lastRestore, std::string::npos);
  const std::string afterTheRun = received.substr(lastRestore);
  for (const std::string& line : ClosingLines()) {
    EXPECT_NE(afterTheRun.find(line + "\r\n"), std::string::npos) << line;
  }
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

// ---------------------------------------------------------------------------
// The start-up queries and what their answers change.

TerminalOptions KittyTerminal() {
  TerminalOptions options;
  options.extraAnswers.push_back({std::string(kKittyQuery), "\x1b[?0u"});
  return options;
}

std::unique_ptr<TerminalSession> AtFirstQuestion(const ProgramDirectory& dir, TerminalOptions options) {
  auto session = dir.Start(std::move(options));
  EXPECT_TRUE(ReachFirstQuestion(*session));
  return session;
}

TEST(KittyKeyboard, DisambiguatedKeysArePushedEscActsAtOnceAndThePopComesAtTheEnd) {
  ProgramDirectory dir;
  auto session = AtFirstQuestion(dir, KittyTerminal());
  EXPECT_EQ(Count(session->received(), kPushDisambiguate), 1U);
  session->Type("abc");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, QuestionPrompt(1) + "abc"));
  // Esc as the protocol spells it, and a key right behind it: a lone Esc
  // byte would join that key into Alt-d.
  session->Type("\x1b[27ud");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) {
    return s.RowText(7).rfind(QuestionPrompt(1) + "d ", 0) == 0;
  })) << session->RowText(7);
  session->Type("\r");
  ASSERT_TRUE(WaitForRowPrefix(*session, 8, QuestionPrompt(2)));
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string& received = session->received();
  const std::size_t pop = received.rfind(kPopKeyboardMode);
  ASSERT_NE(pop, std::string::npos);
  EXPECT_GT(pop, received.rfind(kPushDisambiguate));
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

// A stop gives the terminal back with the mode popped; the run goes on (no
// shell watches this one, so the stop itself never comes) and pushes it
// again, so that Esc still acts at once.
// A stop needs a shell that watches the job (the kernel drops a stop signal
// to a process group without one); the shell continues the job once a line
// is typed to it.
TEST(KittyKeyboard, AStopPopsTheModeAndTheContinuePushesItAgain) {
  ProgramDirectory dir;
  auto session = dir.Start(KittyTerminal(), {"/bin/bash", "-c", "set -m; \"$0\"; read line; fg"});
  ASSERT_TRUE(ReachFirstQuestion(*session));
  ASSERT_EQ(Count(session->received(), kPushDisambiguate), 1U);
  const std::optional<pid_t> program = ChildOf(session->pid());
  ASSERT_TRUE(program);
  session->ClearReceived();
  kill(*program, SIGTSTP);
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return Count(s.received(), kPopKeyboardMode) > 0; }))
      << "popped by the stop";
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession&) { return StateOf(*program) == 'T'; })) << "never stopped";
  session->Type("\r");  // the shell's `read`, then `fg`
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) {
    const std::size_t pop = s.received().find(kPopKeyboardMode);
    return pop != std::string::npos && s.received().find(kPushDisambiguate, pop) != std::string::npos;
  })) << "pushed again after the continue";
  EXPECT_EQ(Count(session->received(), kPushDisambiguate), 1U) << "pushed once more, not twice";
  session->Type("abc\x1b[27ud");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) {
    return s.RowText(7).rfind(QuestionPrompt(1) + "d ", 0) == 0;
  })) << session->RowText(7);
  kill(*program, SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string& received = session->received();
  EXPECT_EQ(Count(received, kPopKeyboardMode), Count(received, kPushDisambiguate) + 1)
      << "every push since the stop popped again";
  EXPECT_GT(received.rfind(kPopKeyboardMode), received.rfind(kPushDisambiguate));
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

// st sends Delete as its entry says (CSI 3 ~) only in keypad transmit mode:
// the entry's smkx goes out at the start, its rmkx at the end and with a
// stop's rescue, and the continue switches the mode on again.
TEST(KeypadMode, OnForTheRunOffAtAStopOnAgainAfterItAndOffAtTheEnd) {
  const std::string on = "\x1b[?1h\x1b=";
  const std::string off = "\x1b[?1l\x1b>";
  ProgramDirectory dir;
  TerminalOptions options;
  options.term = "st-256color";
  auto session = dir.Start(options, {"/bin/bash", "-c", "set -m; \"$0\"; read line; fg"});
  ASSERT_TRUE(ReachFirstQuestion(*session));
  ASSERT_EQ(Count(session->received(), on), 1U);
  EXPECT_EQ(session->received().find(off), std::string::npos);
  const std::optional<pid_t> program = ChildOf(session->pid());
  ASSERT_TRUE(program);
  session->ClearReceived();
  kill(*program, SIGTSTP);
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return Count(s.received(), off) > 0; }))
      << "switched off by the stop";
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession&) { return StateOf(*program) == 'T'; })) << "never stopped";
  session->Type("\r");  // the shell's `read`, then `fg`
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) {
    const std::size_t stopped = s.received().find(off);
    return stopped != std::string::npos && s.received().find(on, stopped) != std::string::npos;
  })) << "on again after the continue";
  session->Type("abcdef\x1b[H\x1b[C\x1b[3~");  // Home, Right, Delete as st's entry spells them
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) {
    return s.RowText(7).rfind(QuestionPrompt(1) + "acdef ", 0) == 0;
  })) << session->RowText(7);
  kill(*program, SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string& received = session->received();
  EXPECT_EQ(Count(received, off), Count(received, on) + 1) << "every switch on since the stop switched off again";
  EXPECT_GT(received.rfind(off), received.rfind(on));
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

TEST(KittyKeyboard, ATerminalThatAnswersOnlyTheDeviceAttributesGetsNothingPushed) {
  ProgramDirectory dir;
  auto session = AtFirstQuestion(dir, {});
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string& received = session->received();
  EXPECT_EQ(received.rfind(StartUpQueries({}), 0), 0U) << "the queries first, without waiting";
  EXPECT_EQ(received.find(kPushDisambiguate), std::string::npos);
  EXPECT_EQ(received.find(kPopKeyboardMode), std::string::npos);
  EXPECT_EQ(received.find(kBeginSync), std::string::npos);
}

TEST(StartUpQueries, ATerminalThatAnswersNothingStillGetsTheFirstPictureAndAnOrderlyEnd) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.emulatorAnswers = false;
  auto session = AtFirstQuestion(dir, options);
  session->Type("ok\r");
  ASSERT_TRUE(WaitForRowPrefix(*session, 8, QuestionPrompt(2)));
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(session->received().find(kPushDisambiguate), std::string::npos);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

// The ending draws the closing screen first and only then waits (100 ms)
// for the answers that never come: the screen shows well before that wait
// could have ended, and the program ends after it.
TEST(StartUpQueries, ATerminalThatAnswersNothingSeesTheClosingScreenBeforeTheWaitForLateAnswers) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.emulatorAnswers = false;
  auto session = AtFirstQuestion(dir, options);
  for (int number = 1; number < kQuestionCount; ++number) {
    ASSERT_TRUE(WaitForRowPrefix(*session, 6 + number, QuestionPrompt(number))) << "question " << number;
    session->Type("ok\r");
  }
  ASSERT_TRUE(WaitForRowPrefix(*session, 6 + kQuestionCount, QuestionPrompt(kQuestionCount)));
  const std::string lastClosingLine = ClosingLines()[7];
  const auto enter = std::chrono::steady_clock::now();
  session->Type("ok\r");
  ASSERT_TRUE(WaitForRowPrefix(*session, 8, lastClosingLine)) << session->RowText(8);
  const auto shown = std::chrono::steady_clock::now() - enter;
  EXPECT_LT(shown, 100ms) << "the closing screen came after the wait for late answers";
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

TEST(StartUpQueries, AnAnswerIsNeverTheKeyThatEndsTheFirstWait) {
  ProgramDirectory dir;
  auto session = dir.Start(KittyTerminal());
  ASSERT_TRUE(session->WaitUntil(ShowsFirstPicture));
  ASSERT_TRUE(ReceivedHolds(*session, kPushDisambiguate)) << "the answers were read";
  // A reply typed as if from the terminal, after the round: still no key.
  session->Type("\x1b[?1;2c\x1b[?2026;1$y");
  EXPECT_FALSE(session->WaitUntil([](const TerminalSession& s) { return s.RowText(6).rfind(std::string(kYesNoQuestion), 0) == 0; }, 300ms));
  EXPECT_EQ(session->received().find(kBeginSync), std::string::npos) << "an answer after the round changes nothing";
  EXPECT_TRUE(PassTheFirstKeyWait(*session));
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
}

// rxvt-unicode's default black on white drew the cursor black on the
// question rows. Its entry has no Cs, but it answers the start-up questions:
// the cursor takes its cell's foreground, as on the PC, and the end gives
// the terminal's own cursor colour back. A terminal that answers nothing and
// whose entry has no Cs gets no colour at all. st and rxvt-unicode ignore
// OSC 112: where the entry has no Cr and the terminal told its cursor colour,
// the end sets that colour again.
TEST(CursorColour, TakesTheForegroundOfTheCellItStandsOnWhereTheTerminalCanShowIt) {
  constexpr std::string_view kQuestion = "\x1b]12;?\x1b\\";
  constexpr std::string_view kReset = "\x1b]112\x1b\\";
  constexpr std::string_view kToldColourAgain = "\x1b]12;rgb:cccc/cccc/cccc\x1b\\";
  struct Case {
    const char* name;
    const char* term;
    bool emulatorAnswers;
    bool tellsColour;      // OSC 12 ? is answered, as st answers it
    bool asked;            // OSC 12 ? goes out
    std::string_view end;  // what gives the colour back; empty: no colour set
  };
  for (const Case& c : {Case{"answers the questions", "rxvt-unicode-256color", true, false, true, kReset},
                        Case{"answers nothing", "rxvt-unicode-256color", false, false, true, ""},
                        Case{"tells its cursor colour", "st-256color", true, true, true, kToldColourAgain},
                        Case{"the entry has Cr", "xterm-256color", true, true, false, kReset}}) {
    SCOPED_TRACE(c.name);
    ProgramDirectory dir;
    TerminalOptions options;
    options.term = c.term;
    options.emulatorAnswers = c.emulatorAnswers;
    if (c.tellsColour) options.extraAnswers.push_back({std::string(kQuestion), "\x1b]12;rgb:cccc/cccc/cccc\x07"});
    auto session = dir.Start(options);
    ASSERT_TRUE(ReachFirstQuestion(*session));
    // On a typed glyph, whose foreground the terminal must show as it is.
    session->Type("abc\x1b[D\x1b[D\x1b[D");
    const int glyphColumn = static_cast<int>(QuestionPrompt(1).size()) + 1;
    ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) {
      return s.CellAt(s.cursorRow(), glyphColumn + 2).glyph == U'c' && s.cursorColumn() == glyphColumn;
    }));
    const std::string& received = session->received();
    EXPECT_EQ(received.find(kQuestion) != std::string::npos, c.asked);
    const std::size_t set = received.rfind("\x1b]12;#");
    if (!c.end.empty()) {
      ASSERT_NE(set, std::string::npos);
      const Cell under = session->CellAt(session->cursorRow(), session->cursorColumn());
      ASSERT_EQ(under.glyph, U'a');
      const Rgb cell = under.foreground;
      char expected[24];
      std::snprintf(expected, sizeof expected, "\x1b]12;#%02x%02x%02x\x1b\\", cell.r, cell.g, cell.b);
      EXPECT_EQ(received.substr(set, std::strlen(expected)), expected) << "the cursor cell's foreground";
    } else {
      EXPECT_EQ(set, std::string::npos);
    }
    session->SendSignal(SIGTERM);
    ASSERT_EQ(session->WaitForExit(), 0);
    const std::string& all = session->received();
    if (c.end.empty()) {
      EXPECT_EQ(all.find(kReset), std::string::npos);
      EXPECT_EQ(all.find(kToldColourAgain), std::string::npos);
      continue;
    }
    const std::size_t back = all.rfind(c.end);
    ASSERT_NE(back, std::string::npos);
    EXPECT_GT(back, all.rfind("\x1b]12;#")) << "given back after the last colour set";
    const std::string_view other = c.end == kReset ? kToldColourAgain : kReset;
    EXPECT_EQ(all.find(other), std::string::npos) << "one way of giving it back";
    EXPECT_EQ(all.find(c.end), back) << "given back once";
  }
}

// Neither TERM nor COLORTERM says 24-bit colour (pterm, st, rxvt-unicode),
// but the terminal answers that it shows it: the pictures after the answer
// go out in the exact VGA palette, as 24-bit SGR. A terminal that answers
// neither question keeps TERM's 256 colours. PuTTY answers neither, but its
// secondary device attributes name it.
TEST(TrueColourAnswer, GivesTheExactVgaPaletteWhereTheTerminalSaysItShowsIt) {
  struct Case {
    const char* name;
    bool tellsByQuestions;
    std::string secondaryAttributes;  // the answer to CSI > c ahead of the emulator's own
    bool tells;
  };
  for (const Case& c : {Case{"tells", true, "", true}, Case{"tells nothing", false, "", false},
                        Case{"PuTTY's attributes", false, "\x1b[>0;136;0c", true},
                        Case{"another terminal's attributes", false, "\x1b[>1;4000;29c", false}}) {
    SCOPED_TRACE(c.name);
    ProgramDirectory dir;
    TerminalOptions options;
    options.colorterm.clear();
    options.emulatorTellsTrueColour = c.tellsByQuestions;
    if (!c.secondaryAttributes.empty()) options.extraAnswers.push_back({"\x1b[>c", c.secondaryAttributes});
    auto session = dir.Start(options);
    ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return ShowsPictureGlyphs(s, ImageCells(PicturePath("introjvq.bsv"))); }));
    // The first picture never waits for the answers; the second comes after them.
    session->ClearReceived();
    ASSERT_TRUE(PassTheFirstKeyWait(*session));
    EXPECT_TRUE(RowsMatchImage(*session, ImageCells(PicturePath("page2.bsv")), 7, 25));
    const std::string& received = session->received();
    EXPECT_EQ(std::regex_search(received, std::regex("[34]8;2;")), c.tells) << "24-bit colour";
    EXPECT_EQ(std::regex_search(received, std::regex("[34]8;5;")), !c.tells) << "256 colours only where nothing was told";
    session->SendSignal(SIGTERM);
    ASSERT_EQ(session->WaitForExit(), 0);
  }
}

// REP (CSI n b) anywhere in the bytes.
bool HoldsRepeat(const std::string& bytes) {
  static const std::regex kRepeat("\x1b\\[[0-9]*b");
  return std::regex_search(bytes, kRepeat);
}

// The start-up probe repeats a blank once and asks where the cursor went:
// REP is used only where the terminal carried it out, and the pictures are
// right either way.
TEST(RepeatProbe, RepIsSentOnlyToATerminalSeenToCarryItOut) {
  struct Case {
    const char* name;
    std::vector<ExtraAnswer> answers;  // beside the emulator's own, or instead of them
    bool emulatorAnswers;
    bool reportsCursor;
    bool repeats;
  };
  const Case cases[] = {
      {"carries it out and reports", {}, true, true, true},
      {"answers the attributes, never the cursor report", {{"\x1b[c", "\x1b[?62;22c"}}, false, true, false},
      {"answers everything but the cursor report", {}, true, false, false},
      {"reports the cursor where REP left it unmoved", {{"\x1b[6n", "\x1b[2;2R"}, {"\x1b[c", "\x1b[?62;22c"}}, false, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramDirectory dir;
    TerminalOptions options;
    options.extraAnswers = c.answers;
    options.emulatorAnswers = c.emulatorAnswers;
    options.emulatorReportsCursor = c.reportsCursor;
    auto session = dir.Start(options);
    ASSERT_TRUE(session->WaitUntil(ShowsFirstPicture));
    ASSERT_TRUE(PassTheFirstKeyWait(*session));
    EXPECT_TRUE(RowsMatchImage(*session, ImageCells(PicturePath("page2.bsv")), 7, 25));
    const std::size_t probe = session->received().find(kRepeatProbe);
    ASSERT_NE(probe, std::string::npos) << "the round asks";
    EXPECT_EQ(HoldsRepeat(session->received().substr(probe + kRepeatProbe.size())), c.repeats);
    session->SendSignal(SIGTERM);
    ASSERT_EQ(session->WaitForExit(), 0);
  }
}

// A terminal at hand answers the probe at once: the first picture waits
// the moment it takes and goes out with REP already, so the title is not
// the one screen drawn the long way.
TEST(RepeatProbe, TheFirstPictureIsDrawnWithTheProbesAnswer) {
  ProgramDirectory dir;
  auto session = dir.Start(TerminalOptions{});
  ASSERT_TRUE(session->WaitUntil(ShowsFirstPicture));
  const std::string received = session->received();
  const std::size_t probe = received.find(kRepeatProbe);
  ASSERT_NE(probe, std::string::npos) << "the round asks";
  EXPECT_TRUE(HoldsRepeat(received.substr(probe + kRepeatProbe.size())));
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
}

TEST(SynchronizedOutput, ATerminalThatReportsMode2026GetsEachPictureInsideIt) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.extraAnswers.push_back({"\x1b[?2026$p", "\x1b[?2026;2$y"});
  auto session = dir.Start(options);
  ASSERT_TRUE(session->WaitUntil(ShowsFirstPicture));
  session->ClearReceived();
  ASSERT_TRUE(PassTheFirstKeyWait(*session));
  const std::string page2 = ImageCells(PicturePath("page2.bsv"));
  EXPECT_TRUE(RowsMatchImage(*session, page2, 7, 25));
  const std::string received = session->received();
  ASSERT_EQ(received.rfind(kBeginSync, 0), 0U) << "the second picture's flush begins the update";
  const std::size_t end = received.find(kEndSync);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(end + kEndSync.size(), received.size()) << "and ends it, with nothing outside";
  // Its closing blank may go as the erase after it.
  const std::string_view question = kYesNoQuestion;
  EXPECT_NE(received.find(question.substr(0, question.size() - 1)), std::string::npos) << received;
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string ending = session->received().substr(received.size());
  EXPECT_EQ(ending.find(kBeginSync), std::string::npos) << "an ending that paints no cell goes out bare: " << ending;
  EXPECT_NE(ending.find("\x1b[?25h"), std::string::npos) << ending;
}

// Where one run of one row changes, the terminal cannot show the flush half
// done: a typed character is its one byte, also on a terminal with mode 2026.
TEST(SynchronizedOutput, ATypedCharacterAndABackspaceGoOutBareAndTheNextQuestionInsideIt) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.extraAnswers.push_back({"\x1b[?2026$p", "\x1b[?2026;2$y"});
  auto session = dir.Start(options);
  ASSERT_TRUE(ReachFirstQuestion(*session));
  const std::string prompt = QuestionPrompt(1);
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) {
    return s.cursorVisible() && s.cursorRow() == 7 && s.cursorColumn() == static_cast<int>(prompt.size()) + 1;
  })) << "the cursor at the first question's answer";
  session->ClearReceived();
  session->Type("a");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt + "a"));
  EXPECT_EQ(session->received(), "a");

  session->ClearReceived();
  session->Type("\x7f");
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return s.RowText(7).rfind(prompt + "a", 0) != 0; }))
      << "Backspace wipes the character";
  EXPECT_EQ(session->received().find(kBeginSync), std::string::npos) << session->received();

  session->ClearReceived();
  session->Type("b\r");
  ASSERT_TRUE(ReceivedHolds(*session, QuestionPrompt(2))) << session->received();
  EXPECT_EQ(session->received().rfind(kBeginSync, 0), 0U) << "the next question paints more: one update";
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
}

}  // namespace
}  // namespace ostrivane::testing
