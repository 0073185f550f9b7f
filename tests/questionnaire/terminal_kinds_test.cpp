// The whole program on terminals other than a UTF-8 xterm: an ASCII locale,
// a PC-ANSI client, a CP437 locale on an xterm, GNU screen, NO_COLOR. What
// reaches the terminal suits it, and the application file stays the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "program_fixture.h"
#include "questionnaire/question_table.h"
#include "sgr_bytes.h"

namespace ostrivane::testing {
namespace {

namespace fs = std::filesystem;

std::size_t CountBytesIn(std::string_view bytes, unsigned low, unsigned high) {
  return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
  }));
}

std::string QuestionPrompt(int number) { return std::string(QuestionTable[static_cast<std::size_t>(number - 1)].prompt); }

// From the first picture through every question with the same answer to the
// end of the run; the application the file must then hold.
Application AnswerEverything(TerminalSession& session, const std::string& answer) {
  Application application{'Y', {}};
  session.Type("x");
  EXPECT_TRUE(WaitForRowPrefix(session, 6, std::string(kYesNoQuestion))) << session.RowText(6);
  session.Type("y");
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

}  // namespace
}  // namespace ostrivane::testing
