// The program answered from a file: `ostrivane < answers.txt > transcript.txt`,
// with no terminal at all, as a scripted install would run it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program_fixture.h"
#include "questionnaire/closing_instructions.h"
#include "questionnaire/question_table.h"
#include "questionnaire/settings.h"

namespace ostrivane::testing {
namespace {

struct Finished {
  int status = -1;
  std::string transcript;
};

// Runs the program in dir with standard input and output on files and no
// controlling terminal, so nothing can be drawn anywhere.
Finished RunScripted(const ProgramDirectory& dir, const std::string& answers) {
  WriteFile(dir / "answers.txt", answers);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int in = open("answers.txt", O_RDONLY);
    const int out = open("transcript.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    const std::string program = ProgramPath();
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir / "transcript.txt")};
}

const Application kApplication{'Y',
                               {"Glimt's Funhouse", "555-1234", "555-0000", "12 Harbour Road", "Springfield",
                                "OR", "33600", "Teller 2.1", "CM XA V34", "486-33", "NC", "secret", "ZIP"}};

std::string AnswersFile(const Application& application, const std::string& lineEnd, int lines = 13) {
  std::string answers = std::string("x") + application.outsideUs;
  for (int row = 0; row < lines; ++row) answers += application.answers[static_cast<std::size_t>(row)] + lineEnd;
  return answers;
}

std::string ExpectedTranscript(const Application& application) {
  std::string transcript = std::string(kYesNoQuestion) + "\r\n";
  for (int row = 1; row <= kQuestionCount; ++row) {
    const std::string& answer = application.answers[static_cast<std::size_t>(row - 1)];
    transcript += std::string(QuestionTable[static_cast<std::size_t>(row - 1)].prompt) +
                  (row == kPasswordRow ? std::string(answer.size(), '*') : answer) + "\r\n";
  }
  for (const ByteString& line : ClosingInstructions(CoordinatorAddress, TemporaryAkaAddress)) transcript += line + "\r\n";
  return transcript;
}

class ScriptedRun : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptedRun, WritesTheSameApplicationWhateverTheLineEnds) {
  ProgramDirectory dir;
  const Finished run = RunScripted(dir, AnswersFile(kApplication, GetParam()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(kApplication));
  EXPECT_EQ(run.transcript, ExpectedTranscript(kApplication));
  EXPECT_EQ(run.transcript.find("secret"), std::string::npos) << "the password reaches the transcript masked";
  EXPECT_EQ(run.transcript.find("Hit any key"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ScriptedRun, ::testing::Values("\r\n", "\n", "\r"),
                         [](const auto& info) { return std::string(info.index == 0 ? "CrLf" : info.index == 1 ? "Lf" : "Cr"); });

TEST(ScriptedRunEndingEarly, MidQuestionsReportsInputPastEndOfFileAndKeepsTheLinesSoFar) {
  ProgramDirectory dir;
  const Finished run = RunScripted(dir, AnswersFile(kApplication, "\n", 5) + "half a line");
  EXPECT_EQ(run.status, 0);
  const std::string sixthPrompt(QuestionTable[5].prompt);
  const std::string tail = sixthPrompt + "\r\nInput past end of file in module VELMOTH  at address 1F3A:01A8\r\n";
  ASSERT_GE(run.transcript.size(), tail.size());
  EXPECT_EQ(run.transcript.substr(run.transcript.size() - tail.size()), tail) << run.transcript;
  std::string expected = std::string(kHeaderLine) + "\r\n" + std::string(kYesNoLabel) + "Y\r\n";
  for (int row = 0; row < 5; ++row) {
    expected += std::string(QuestionTable[static_cast<std::size_t>(row)].label) + kApplication.answers[static_cast<std::size_t>(row)] + "\r\n";
  }
  EXPECT_EQ(ReadFile(dir / "BBSAPP.TXT"), expected);
}

TEST(ScriptedRunEndingEarly, BeforeTheYesNoKeyEndsInOrderWithNoMessage) {
  ProgramDirectory dir;
  const Finished run = RunScripted(dir, "x");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.transcript, std::string(kYesNoQuestion) + "\r\n");
  EXPECT_EQ(ReadFile(dir / "BBSAPP.TXT"), std::string(kHeaderLine) + "\r\n");
}

TEST(ScriptedRunTwice, LeavesOnlyTheSecondApplication) {
  ProgramDirectory dir;
  Application first = kApplication;
  for (auto& answer : first.answers) answer += " with a much longer first answer than the second";
  ASSERT_EQ(RunScripted(dir, AnswersFile(first, "\r\n")).status, 0);
  ASSERT_EQ(ReadFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(first));
  Application second = kApplication;
  second.outsideUs = 'N';
  ASSERT_EQ(RunScripted(dir, AnswersFile(second, "\r\n")).status, 0);
  EXPECT_EQ(ReadFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(second));
}

TEST(ScriptedRunTwice, FindsAnApplicationFileWrittenInLowerCase) {
  ProgramDirectory dir;
  WriteFile(dir / "bbsapp.txt", "an older application that is longer than nothing\r\n");
  ASSERT_EQ(RunScripted(dir, AnswersFile(kApplication, "\n")).status, 0);
  EXPECT_EQ(ReadFile(dir / "bbsapp.txt"), ExpectedApplicationFile(kApplication));
  EXPECT_FALSE(std::filesystem::exists(dir / "BBSAPP.TXT"));
}

}  // namespace
}  // namespace ostrivane::testing
