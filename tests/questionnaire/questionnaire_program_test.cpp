// The whole program on a pseudo-terminal: what a sysop sees and what the
// application file then holds.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "key_prompt.h"
#include "program_fixture.h"
#include "questionnaire/closing_instructions.h"
#include "questionnaire/script.h"
#include "questionnaire/settings.h"

namespace ostrivane::testing {
namespace {

using namespace std::chrono_literals;

constexpr unsigned char kLightGreen = 0x0A;
const std::string kReportTail = " in module VELMOTH  at address 1F3A:";


bool TextInColour(const TerminalSession& session, int row, const std::string& text, unsigned char attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!CellIs(session, row, static_cast<int>(i) + 1, static_cast<unsigned char>(text[i]), attribute)) return false;
  }
  return true;
}

std::optional<int> FindRowWithPrefix(const TerminalSession& session, const std::string& prefix) {
  for (int row = 1; row <= 25; ++row) {
    if (session.RowText(row).rfind(prefix, 0) == 0) return row;
  }
  return std::nullopt;
}

std::optional<int> WaitForReport(TerminalSession& session, const std::string& message) {
  std::optional<int> row;
  session.WaitUntil([&](const TerminalSession& s) {
    row = FindRowWithPrefix(s, message + kReportTail);
    return row.has_value();
  });
  return row;
}

TEST(QuestionnaireOnTerminal, NormalRunWithEditingWritesTheApplicationAndLeavesTheClosingScreen) {
  ProgramDirectory dir;
  auto session = dir.Start();
  ASSERT_TRUE(ReachYesNoQuestion(*session));
  const std::string page2 = ImageCells(PicturePath("page2.bsv"));
  // The frame may come off the pseudo-terminal in more than one read; the
  // program waits for the key meanwhile, so the rest must follow.
  EXPECT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return RowsMatchImage(s, page2, 1, 5); }));
  EXPECT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return RowsMatchImage(s, page2, 7, 25); }))
      << "the question must sit over the second picture";
  EXPECT_TRUE(TextInColour(*session, 6, std::string(kYesNoQuestion), kLightGreen));

  session->Type("y");
  struct Typed {
    std::string keys;
    std::string shown;   // the line as the editing leaves it on the screen
    std::string answer;  // what the file gets
  };
  const std::array<Typed, 13> typed{{
      {"Glimt's Funhousx\x7f" "e", "Glimt's Funhouse", "Glimt's Funhouse"},
      {"555-1234\x1b[H9", "955-1234", "955-1234"},                   // Home, then overwrite
      {"55-0000\x1b[H\x1b[2~" "5", "555-0000", "555-0000"},           // Home, Ins, then insert
      {"12 Harbour Road", "12 Harbour Road", "12 Harbour Road"},
      {"  Springfield  ", "  Springfield", "Springfield"},
      {"OR", "OR", "OR"},
      {"33600", "33600", "33600"},
      {"Teller 2.1", "Teller 2.1", "Teller 2.1"},
      {"\"CM,XA,V34\"", "\"CM,XA,V34\"", "CM,XA,V34"},
      {"486-33", "486-33", "486-33"},
      {"NC", "NC", "NC"},
      {"secret", "******", "secret"},
      {"ZIP", "ZIP", "ZIP"},
  }};
  Application application{'Y', {}};
  for (int row = 1; row <= 13; ++row) {
    const int screenRow = 6 + row;
    const Typed& answer = typed[static_cast<std::size_t>(row - 1)];
    ASSERT_TRUE(WaitForRowPrefix(*session, screenRow, QuestionPrompt(row))) << "row " << row << ": " << session->RowText(screenRow);
    session->Type(answer.keys);
    ASSERT_TRUE(WaitForRowPrefix(*session, screenRow, QuestionPrompt(row) + answer.shown)) << session->RowText(screenRow);
    EXPECT_TRUE(TextInColour(*session, screenRow, QuestionPrompt(row) + answer.shown, kLightGreen)) << "row " << row;
    session->Type("\r");
    application.answers[static_cast<std::size_t>(row - 1)] = answer.answer;
  }

  const auto closing = ClosingInstructions(CoordinatorAddress, TemporaryAkaAddress);
  ASSERT_TRUE(WaitForRowPrefix(*session, 8, closing[7])) << session->RowText(8);
  const auto status = session->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  for (int line = 1; line <= 8; ++line) {
    EXPECT_TRUE(TextInColour(*session, line, closing[static_cast<std::size_t>(line - 1)], kLightGreen)) << "line " << line;
  }
  EXPECT_NE(session->RowText(3).find(CoordinatorAddress), std::string::npos);
  EXPECT_NE(session->RowText(6).find(TemporaryAkaAddress), std::string::npos);
  EXPECT_EQ(session->cursorRow(), 9);
  EXPECT_EQ(session->cursorColumn(), 1);
  EXPECT_TRUE(session->cursorVisible());
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(application));
}

TEST(QuestionnaireOnTerminal, TheYesNoWaitTakesOnlyYOrNAndShowsNothingElse) {
  ProgramDirectory dir;
  auto session = dir.Start();
  ASSERT_TRUE(session->WaitUntil(ShowsFirstPicture));
  // Typed ahead at once: the first key ends the first wait, the rest reach the Y/N wait.
  session->Type("xq1\r\x1b[A\x1bOPa");
  ASSERT_TRUE(WaitForRowPrefix(*session, 6, std::string(kYesNoQuestion)));
  std::this_thread::sleep_for(100ms);
  session->Type("\x1b");  // a lone Esc
  std::this_thread::sleep_for(100ms);
  session->Type("7");
  const std::string page2 = ImageCells(PicturePath("page2.bsv"));
  ASSERT_FALSE(WaitForRowPrefix(*session, 7, QuestionPrompt(1), 300ms)) << "no key but y or n may end the wait";
  EXPECT_TRUE(RowsMatchImage(*session, page2, 7, 25));
  EXPECT_TRUE(TextInColour(*session, 6, std::string(kYesNoQuestion), kLightGreen));
  EXPECT_FALSE(session->cursorVisible());

  session->Type("n");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, QuestionPrompt(1)));
  EXPECT_EQ(session->RowText(6).substr(0, kYesNoQuestion.size() + 1), std::string(kYesNoQuestion) + " ")
      << "the accepted key is not echoed";
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string file = ReadWholeFile(dir / "BBSAPP.TXT");
  EXPECT_EQ(file, std::string(kHeaderLine) + "\r\n" + std::string(kYesNoLabel) + "N\r\n");
}

// Keys typed before the program has even drawn its first picture: the first
// ends the first wait, the Y/N wait takes only y, Y, n or N of the rest, and
// the file holds the answer in upper case.
TEST(QuestionnaireOnTerminal, KeysTypedBeforeTheFirstPictureAreKept) {
  const struct {
    const char* typedAhead;
    char outsideUs;
  } cases[] = {{"xy", 'Y'}, {"xqN", 'N'}, {"x\r7\x1b[An", 'N'}, {"yY", 'Y'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.typedAhead)));
    ProgramDirectory dir;
    auto session = dir.Start();
    session->Type(c.typedAhead);
    ASSERT_TRUE(WaitForRowPrefix(*session, 7, QuestionPrompt(1))) << session->RowText(6) << "|" << session->RowText(7);
    EXPECT_TRUE(TextInColour(*session, 6, std::string(kYesNoQuestion), kLightGreen)) << session->RowText(6);
    const std::string page2 = ImageCells(PicturePath("page2.bsv"));
    EXPECT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return RowsMatchImage(s, page2, 8, 25); }));
    for (int row = 1; row <= kQuestionCount; ++row) {
      ASSERT_TRUE(WaitForRowPrefix(*session, 6 + row, QuestionPrompt(row))) << "question " << row;
      session->Type("\r");
    }
    ASSERT_EQ(session->WaitForExit(), 0);
    EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile({c.outsideUs, {}}));
  }
}

// Two sittings in the same board directory: the second, shorter application
// replaces the first whole, and each ends on the closing screen.
TEST(QuestionnaireOnTerminal, RunningTwiceLeavesOnlyTheSecondApplication) {
  ProgramDirectory dir;
  const std::array<std::pair<char, std::string>, 2> sittings{{{'y', "the first and longer answer"}, {'n', "2nd"}}};
  Application application;
  for (const auto& [yesNo, answer] : sittings) {
    SCOPED_TRACE(answer);
    auto session = dir.Start();
    ASSERT_TRUE(ReachYesNoQuestion(*session));
    session->Type(std::string(1, yesNo));
    application = {yesNo == 'y' ? 'Y' : 'N', {}};
    for (int row = 1; row <= kQuestionCount; ++row) {
      ASSERT_TRUE(WaitForRowPrefix(*session, 6 + row, QuestionPrompt(row))) << "question " << row;
      session->Type(answer + "\r");
      application.answers[static_cast<std::size_t>(row - 1)] = answer;
    }
    ASSERT_TRUE(WaitForRowPrefix(*session, 8, "Thanks for using Ostrivane!")) << session->RowText(8);
    ASSERT_EQ(session->WaitForExit(), 0);
    EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(application));
  }
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT").find("first"), std::string::npos);
}

TEST(QuestionnaireOnTerminal, PasswordIsMaskedAndAnUnquotedCommaAsksAgain) {
  ProgramDirectory dir;
  auto session = dir.Start();
  ASSERT_TRUE(ReachYesNoQuestion(*session));
  session->Type("n");
  Application application{'N', {}};
  for (int row = 1; row <= 3; ++row) {
    ASSERT_TRUE(WaitForRowPrefix(*session, 6 + row, QuestionPrompt(row)));
    session->Type("\r");
  }
  ASSERT_TRUE(WaitForRowPrefix(*session, 10, QuestionPrompt(4)));
  session->Type("12 Main St, Apt 3\r");
  ASSERT_TRUE(WaitForRowPrefix(*session, 12, "Redo from start")) << session->RowText(12);
  EXPECT_EQ(session->RowText(11).find_first_not_of(' '), std::string::npos) << "an empty row comes first";
  ASSERT_TRUE(WaitForRowPrefix(*session, 13, QuestionPrompt(4)));
  EXPECT_EQ(session->RowText(13).substr(QuestionPrompt(4).size()).find_first_not_of(' '), std::string::npos);
  session->Type("\"12 Main St, Apt 3\"\r");
  application.answers[3] = "12 Main St, Apt 3";
  int screenRow = 14;
  for (int row = 5; row <= 13; ++row, ++screenRow) {
    ASSERT_TRUE(WaitForRowPrefix(*session, screenRow, QuestionPrompt(row))) << session->RowText(screenRow);
    if (row == kPasswordRow) {
      session->Type("pa55wd");
      ASSERT_TRUE(WaitForRowPrefix(*session, screenRow, QuestionPrompt(row) + "******"));
      session->Type("\x7f");
      ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) {
        return s.RowText(screenRow).rfind(QuestionPrompt(row) + "***** ", 0) == 0;
      })) << session->RowText(screenRow);
      EXPECT_EQ(session->RowText(screenRow).find("pa55"), std::string::npos);
      application.answers[static_cast<std::size_t>(row - 1)] = "pa55w";
    }
    session->Type("\r");
  }
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(application));
}

TEST(QuestionnaireOnTerminal, AnswersPastOneBufferGiveTheSameLayout) {
  ProgramDirectory dir;
  auto session = dir.Start();
  ASSERT_TRUE(ReachYesNoQuestion(*session));
  session->Type("Y");
  Application application{'Y', {}};
  for (int row = 1; row <= 13; ++row) {
    // Long answers wrap and scroll; the prompt of each question follows the last one.
    ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return FindRowWithPrefix(s, QuestionPrompt(row)).has_value(); }))
        << "question " << row;
    std::string answer(row == kPasswordRow ? 10 : 100, static_cast<char>('a' + row));
    session->Type(answer + "\r");
    application.answers[static_cast<std::size_t>(row - 1)] = answer;
  }
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string file = ReadWholeFile(dir / "BBSAPP.TXT");
  EXPECT_GT(file.size(), 512u * 2);
  EXPECT_EQ(file, ExpectedApplicationFile(application));
}

// Without an application file none is made; an older one stays as it was.
TEST(QuestionnaireOnTerminal, MissingSecondPictureReportsAt0064AndLeavesTheFileAlone) {
  for (const bool olderFile : {false, true}) {
    SCOPED_TRACE(olderFile ? "an older BBSAPP.TXT" : "no BBSAPP.TXT");
    ProgramDirectory dir;
    std::filesystem::remove(dir / "page2.bsv");
    if (olderFile) WriteWholeFile(dir / "BBSAPP.TXT", "an older application\r\n");
    auto session = dir.Start();
    ASSERT_TRUE(session->WaitUntil(ShowsFirstPicture));
    session->Type("x");
    const auto row = WaitForReport(*session, "File not found");
    ASSERT_TRUE(row.has_value());
    EXPECT_NE(session->RowText(*row).find("1F3A:0064"), std::string::npos) << session->RowText(*row);
    ASSERT_TRUE(WaitForRowPrefix(*session, *row + 2, "Hit any key to return to system"));
    EXPECT_FALSE(session->WaitForExit(300ms).has_value()) << "the prompt waits for a key";
    EXPECT_EQ(AnswerKeyPrompt(*session, " "), 1);
    if (olderFile) {
      EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), "an older application\r\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir / "BBSAPP.TXT"));
    }
  }
}

TEST(QuestionnaireOnTerminal, MissingFirstPictureReportsAt0046) {
  ProgramDirectory dir;
  std::filesystem::remove(dir / "introjvq.bsv");
  WriteWholeFile(dir / "BBSAPP.TXT", "an older application\r\n");
  auto session = dir.Start();
  const auto row = WaitForReport(*session, "File not found");
  ASSERT_TRUE(row.has_value());
  EXPECT_NE(session->RowText(*row).find("1F3A:0046"), std::string::npos);
  ASSERT_TRUE(WaitForRowPrefix(*session, *row + 2, "Hit any key to return to system"));
  EXPECT_EQ(AnswerKeyPrompt(*session, "q"), 1);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), "an older application\r\n");
}

TEST(QuestionnaireOnTerminal, ReadOnlyApplicationFileReportsAt0079WithoutAskingAnything) {
  ProgramDirectory dir;
  WriteWholeFile(dir / "BBSAPP.TXT", "kept\r\n");
  chmod((dir / "BBSAPP.TXT").c_str(), 0444);
  // As whoever runs the tests, root too: read-only is read-only for everyone.
  auto session = dir.Start();
  ASSERT_TRUE(session->WaitUntil(ShowsFirstPicture));
  session->Type("x");
  const auto row = WaitForReport(*session, "Path/File access error");
  ASSERT_TRUE(row.has_value());
  EXPECT_NE(session->RowText(*row).find("1F3A:0079"), std::string::npos);
  EXPECT_FALSE(FindRowWithPrefix(*session, std::string(kYesNoQuestion)).has_value());
  ASSERT_TRUE(WaitForRowPrefix(*session, *row + 2, "Hit any key to return to system"));
  EXPECT_EQ(AnswerKeyPrompt(*session, "\r"), 1);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), "kept\r\n");
  struct stat status {};
  ASSERT_EQ(stat((dir / "BBSAPP.TXT").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
}

}  // namespace
}  // namespace ostrivane::testing
