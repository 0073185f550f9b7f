// The run-time frame seen from outside: reports, prompts, breaks, signals
// and the start-up echo of the real program on a pseudo-terminal.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "key_prompt.h"
#include "plain_pictures_run.h"

namespace ostrivane::testing {
namespace {

using namespace std::chrono_literals;

const std::string kHitAnyKey = "Hit any key to return to system";
const std::string kFirstPictureMissing = "File not found in module VELMOTH  at address 1F3A:0046";

std::string Trimmed(std::string text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

// A program that is still running after a moment has not ended on its own.
bool StillRunning(TerminalSession& session) { return !session.WaitForExit(300ms).has_value(); }

TEST(ErrorReportOnTerminal, MissingFirstPictureReportsThenWaitsForAKey) {
  ProgramDirectory dir{Pictures::Plain};
  dir.Remove("introjvq.bsv");
  auto session = dir.Start();

  ASSERT_TRUE(session->WaitForText(4, kHitAnyKey)) << ScreenText(*session);
  EXPECT_EQ(Trimmed(session->RowText(1)), "");
  EXPECT_EQ(Trimmed(session->RowText(2)), kFirstPictureMissing);
  EXPECT_EQ(Trimmed(session->RowText(3)), "");
  EXPECT_EQ(Trimmed(session->RowText(4)), kHitAnyKey);
  EXPECT_TRUE(StillRunning(*session));

  EXPECT_EQ(AnswerKeyPrompt(*session, "q"), 1);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
  EXPECT_EQ(dir.ApplicationFile(), std::nullopt);
  // The key was not echoed: the prompt's row is unchanged and the next row
  // begins with the note on standard error that names the missing picture.
  EXPECT_EQ(Trimmed(session->RowText(4)), kHitAnyKey);
  EXPECT_EQ(session->RowText(5).rfind("ostrivane: could not read the picture introjvq.bsv", 0), 0u)
      << session->RowText(5);
}

TEST(ErrorReportOnTerminal, ABreakSignalAnswersTheKeyPrompt) {
  ProgramDirectory dir{Pictures::Plain};
  dir.Remove("introjvq.bsv");
  auto session = dir.Start();
  ASSERT_TRUE(session->WaitForText(4, kHitAnyKey)) << ScreenText(*session);
  session->SendSignal(SIGINT);
  EXPECT_EQ(session->WaitForExit(), 1);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

TEST(ErrorReportRedirected, StandardOutputToAFileGetsTheReportAndTheRunEndsAtOnce) {
  ProgramDirectory dir{Pictures::Plain};
  dir.Remove("introjvq.bsv");
  TerminalOptions options;
  options.stdoutFile = (dir / "out.txt").string();
  auto session = dir.Start(options);

  EXPECT_EQ(session->WaitForExit(), 1);
  EXPECT_EQ(ReadWholeFile(dir / "out.txt"), "\r\n" + kFirstPictureMissing + "\r\n");
  EXPECT_EQ(RowWith(*session, kHitAnyKey), 0);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

TEST(ErrorReportRedirected, SecondPictureMissingIsReportedAt0064) {
  ProgramDirectory dir{Pictures::Plain};
  dir.Remove("page2.bsv");
  TerminalOptions options;
  options.stdoutFile = (dir / "out.txt").string();
  auto session = dir.Start(options);
  PassTheFirstPicture(*session);

  EXPECT_EQ(session->WaitForExit(), 1);
  EXPECT_EQ(ReadWholeFile(dir / "out.txt"),
            "\r\nFile not found in module VELMOTH  at address 1F3A:0064\r\n");
}

TEST(ErrorReportRedirected, OnlyStandardInputRedirectedShowsTheReportWithoutAPrompt) {
  ProgramDirectory dir{Pictures::Plain};
  dir.Remove("introjvq.bsv");
  TerminalOptions options;
  options.stdinFile = "/dev/null";
  auto session = dir.Start(options);

  EXPECT_EQ(session->WaitForExit(), 1);
  EXPECT_EQ(Trimmed(session->RowText(2)), kFirstPictureMissing);
  EXPECT_EQ(RowWith(*session, kHitAnyKey), 0);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

TEST(BreakEnding, CtrlCWhileAnAnswerIsTypedShowsBreakAndKeepsTheLinesBefore) {
  ProgramDirectory dir{Pictures::Plain};
  auto session = dir.Start();
  PassTheFirstPicture(*session);
  AnswerYesNo(*session, 'y');
  AnswerQuestion(*session, 1, "Harbour Light");
  ASSERT_TRUE(WaitForRowWith(*session, "Your BBS's Phone Number")) << ScreenText(*session);
  session->Type("555-0100");
  ASSERT_TRUE(WaitForRowWith(*session, "555-0100")) << ScreenText(*session);
  session->Type("\x02\x03");  // the cursor a word back, then Ctrl-C

  ASSERT_TRUE(WaitForRowWith(*session, "555-0100*Break*")) << ScreenText(*session);
  const int row = RowWith(*session, "555-0100*Break*");
  EXPECT_TRUE(Trimmed(session->RowText(row)).ends_with("555-0100*Break*"));
  ASSERT_TRUE(session->WaitForText(row + 1, kHitAnyKey)) << ScreenText(*session);
  EXPECT_EQ(Trimmed(session->RowText(row + 1)), kHitAnyKey);
  EXPECT_TRUE(StillRunning(*session));

  EXPECT_EQ(AnswerKeyPrompt(*session, "\r"), 0);
  EXPECT_EQ(dir.ApplicationFile(), ApplicationLines('Y', {"Harbour Light"}));
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

TEST(ErrorWhileEnding, FileSizeLimitAtTheFinalWriteOutIsReportedAt0519) {
  constexpr std::size_t kLimit = 64;
  ProgramDirectory dir{Pictures::Plain};
  auto session = dir.Start({}, {"prlimit", "--fsize=" + std::to_string(kLimit)});
  PassTheFirstPicture(*session);
  AnswerYesNo(*session, 'n');
  std::vector<std::string> answers;
  for (int row = 1; row <= 13; ++row) {
    answers.push_back("answer " + std::to_string(row));
    AnswerQuestion(*session, row, answers.back());
  }

  ASSERT_TRUE(WaitForRowWith(*session, "Disk full in module VELMOTH  at address 1F3A:0519")) << ScreenText(*session);
  const int row = RowWith(*session, "Disk full in module VELMOTH  at address 1F3A:0519");
  ASSERT_TRUE(session->WaitForText(row + 2, kHitAnyKey)) << ScreenText(*session);
  EXPECT_EQ(AnswerKeyPrompt(*session, "x"), 1);
  EXPECT_EQ(dir.ApplicationFile(), ApplicationLines('N', answers).substr(0, kLimit));
}

class TerminationSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignal, WhileAQuestionWaitsEndsInOrderWithEveryAnsweredLine) {
  ProgramDirectory dir{Pictures::Plain};
  auto session = dir.Start();
  PassTheFirstPicture(*session);
  AnswerYesNo(*session, 'n');
  AnswerQuestion(*session, 1, "Harbour Light");
  AnswerQuestion(*session, 2, "555-0100");
  ASSERT_TRUE(WaitForRowWith(*session, "Your Voice Number")) << ScreenText(*session);
  session->Type("half");
  ASSERT_TRUE(WaitForRowWith(*session, "half")) << ScreenText(*session);

  session->SendSignal(GetParam());
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(dir.ApplicationFile(), ApplicationLines('N', {"Harbour Light", "555-0100"}));
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
  EXPECT_EQ(RowWith(*session, kHitAnyKey), 0);
  EXPECT_TRUE(session->cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Standard input from a pipe that stays open and empty: the key wait blocks
// in a read until the signal comes.
TEST(TerminationSignalRedirected, DuringABlockingReadOfStandardInputEndsInOrder) {
  ProgramDirectory dir{Pictures::Plain};
  const std::string fifo = (dir / "keys").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  TerminalOptions options;
  options.stdinFile = fifo;
  auto session = dir.Start(options);

  const std::string typed = " Y\r" "Harbour Light\r";
  ASSERT_EQ(write(writer, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ASSERT_TRUE(WaitForRowWith(*session, "Your BBS's Phone Number")) << ScreenText(*session);
  EXPECT_TRUE(StillRunning(*session));

  session->SendSignal(SIGTERM);
  EXPECT_EQ(session->WaitForExit(), 0);
  close(writer);
  EXPECT_EQ(dir.ApplicationFile(), ApplicationLines('Y', {"Harbour Light"}));
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
}

struct No87Case {
  const char* name;
  std::string entry;
  std::string echoed;
};

void PrintTo(const No87Case& c, std::ostream* os) { *os << '"' << c.entry << '"'; }

class No87Echo : public ::testing::TestWithParam<No87Case> {};

TEST_P(No87Echo, IsWrittenToStandardOutputBeforeTheFirstPicture) {
  ProgramDirectory dir{Pictures::Plain};
  TerminalOptions options;
  options.stdoutFile = (dir / "out.txt").string();
  options.environment = {GetParam().entry};
  auto session = dir.Start(options);

  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return ShowsPicture(s, kFirstPictureGlyph); }));
  EXPECT_EQ(ReadWholeFile(dir / "out.txt"), GetParam().echoed);
  session->SendSignal(SIGTERM);
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadWholeFile(dir / "out.txt"), GetParam().echoed);
}

INSTANTIATE_TEST_SUITE_P(Environments, No87Echo,
                         ::testing::Values(No87Case{"BlanksSkipped", "NO87=  text", "text\r\n"},
                                           No87Case{"OnlyBlanks", "NO87=   ", ""},
                                           No87Case{"LowerCaseName", "no87=x", ""},
                                           No87Case{"LongerName", "XNO87=x", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrivane::testing
