// The program answered from a file: `ostrivane < answers.txt > transcript.txt`,
// with no terminal at all, as a scripted install would run it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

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
  WriteWholeFile(dir / "answers.txt", answers);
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
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(dir / "transcript.txt")};
}

const Application kApplication{'Y',
                               {"Glimt's Funhouse", "555-1234", "555-0000", "12 Harbour Road", "Springfield",
                                "OR", "33600", "Teller 2.1", "CM XA V34", "486-33", "NC", "secret", "ZIP"}};

// The old form puts the first answer right after the Y/N letter; the form
// one item a line ends the title key's line and the letter's line as well.
struct AnswersForm {
  const char* name;
  std::string afterTitleKey;
  std::string afterLetter;
  std::string lineEnd;
};

std::string AnswersFile(const Application& application, const AnswersForm& form, int lines = 13) {
  std::string answers = "x" + form.afterTitleKey + application.outsideUs + form.afterLetter;
  for (int row = 0; row < lines; ++row) answers += application.answers[static_cast<std::size_t>(row)] + form.lineEnd;
  return answers;
}

std::string AnswersFile(const Application& application, const std::string& lineEnd, int lines = 13) {
  return AnswersFile(application, AnswersForm{"", "", "", lineEnd}, lines);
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

class ScriptedRun : public ::testing::TestWithParam<AnswersForm> {};

TEST_P(ScriptedRun, WritesTheSameApplicationWhateverTheLineEnds) {
  ProgramDirectory dir;
  const Finished run = RunScripted(dir, AnswersFile(kApplication, GetParam()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(kApplication));
  EXPECT_EQ(run.transcript, ExpectedTranscript(kApplication));
  EXPECT_EQ(run.transcript.find("secret"), std::string::npos) << "the password reaches the transcript masked";
  EXPECT_EQ(run.transcript.find("Hit any key"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ScriptedRun,
                         ::testing::Values(AnswersForm{"OldFormCrLf", "", "", "\r\n"},
                                           AnswersForm{"OldFormLf", "", "", "\n"},
                                           AnswersForm{"OldFormCr", "", "", "\r"},
                                           AnswersForm{"OneALineLf", "\n", "\n", "\n"},
                                           AnswersForm{"OneALineCrLf", "\r\n", "\r\n", "\r\n"},
                                           AnswersForm{"OneALineCr", "\r", "\r", "\r"},
                                           AnswersForm{"LetterAloneLfThenCrLf", "", "\n", "\r\n"},
                                           AnswersForm{"LetterAloneCrThenLf", "", "\r", "\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the one line end right after the letter is the letter's: a second
// is an empty first answer, and the rest follow it one question on.
TEST(ScriptedRunOneALine, ABlankLineAfterTheLetterIsAnEmptyFirstAnswer) {
  for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(lineEnd == "\n" ? "LF" : lineEnd == "\r" ? "CR" : "CR LF");
    ProgramDirectory dir;
    Application shifted = kApplication;
    std::rotate(shifted.answers.rbegin(), shifted.answers.rbegin() + 1, shifted.answers.rend());
    shifted.answers[0] = "";
    const Finished run =
        RunScripted(dir, "x" + lineEnd + "Y" + lineEnd + lineEnd + AnswersFile(kApplication, lineEnd, 12).substr(2));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(shifted));
  }
}

// The texts written out in full, as coordinators receive them and sysops
// read them, rather than taken from the program's own tables: a label,
// prompt or closing line that drifts shows here.
TEST(ScriptedRunTexts, FileAndTranscriptHoldTheApplicationsOwnWords) {
  ProgramDirectory dir;
  const Finished run = RunScripted(dir, AnswersFile(kApplication, "\n"));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"),
            "Ostrivane Number Application. Created using Ostrivane!\r\n"
            "Are you outside the US? Y\r\n"
            "Your BBS's Name: Glimt's Funhouse\r\n"
            "Your BBS's Phone Number: 555-1234\r\n"
            "Your Voice Number: 555-0000\r\n"
            "Street Address: 12 Harbour Road\r\n"
            "City: Springfield\r\n"
            "State: OR\r\n"
            "Your BBS's Maximus Baud Rate: 33600\r\n"
            "Your Frontend Mailer: Teller 2.1\r\n"
            "Your Systems Flags: CM XA V34\r\n"
            "Computer Hardware: 486-33\r\n"
            "Position Applying For: NC\r\n"
            "Preferred Password for the AREAFIX: secret\r\n"
            "Preferred Compression type: ZIP\r\n");
  const std::string expectedTranscript =
      "Are you outside the United States? (Y/N) \r\n"
      "Your BBS's Name: Glimt's Funhouse\r\n"
      "Your BBS's Phone Number (Include Areacode): 555-1234\r\n"
      "Your Voice Number (Include Areacode): 555-0000\r\n"
      "Street Address: 12 Harbour Road\r\n"
      "City: Springfield\r\n"
      "State: OR\r\n"
      "Your BBS's Maximum Baud Rate: 33600\r\n"
      "Your Frontend Mailer: Teller 2.1\r\n"
      "Your Systems Flags: CM XA V34\r\n"
      "Computer Hardware (386-40, 486-33, ETC.): 486-33\r\n"
      "Position Applying For: RC, NC, HUB, End Node: NC\r\n"
      "Preferred Password for the AREAFIX: ******\r\n"
      "Preferred Compression type (Only ZIP or ARJ): ZIP\r\n"
      "Remember to rename BBSAPP.TXT to your first 5 letters of your BBS\r\n"
      "For example if your BBS is named Glimt's Funhouse, then rename BBSAPP.TXT\r\n"
      "to GLIMT.TXT, then send it to " + std::string(CoordinatorAddress) + "\r\n"
      "as soon as possible! The sooner you get the file to us, the sooner\r\n"
      "we will get the echos to you! If you want MAIL NOW, please add the \r\n"
      "AKA '" + std::string(TemporaryAkaAddress) + "' to your addresses!\r\n"
      "\r\n"
      "Thanks for using Ostrivane!\r\n";
  EXPECT_EQ(run.transcript, expectedTranscript);
}

TEST(ScriptedRunEndingEarly, MidQuestionsReportsInputPastEndOfFileAndKeepsTheLinesSoFar) {
  ProgramDirectory dir;
  const Finished run = RunScripted(dir, AnswersFile(kApplication, "\n", 5) + "half a line");
  EXPECT_EQ(run.status, 0);
  const std::string sixthPrompt(QuestionTable[5].prompt);
  const std::string tail = sixthPrompt + "\r\nInput past end of file in module VELMOTH  at address 1F3A:01A8\r\n";
  ASSERT_GE(run.transcript.size(), tail.size());
  EXPECT_EQ(run.transcript.substr(run.transcript.size() - tail.size()), tail) << run.transcript;
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"),
            ApplicationLines('Y', {kApplication.answers.begin(), kApplication.answers.begin() + 5}));
}

TEST(ScriptedRunEndingEarly, BeforeTheYesNoKeyEndsInOrderWithNoMessage) {
  ProgramDirectory dir;
  const Finished run = RunScripted(dir, "x");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.transcript, std::string(kYesNoQuestion) + "\r\n");
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), std::string(kHeaderLine) + "\r\n");
}

TEST(ScriptedRunTwice, LeavesOnlyTheSecondApplication) {
  ProgramDirectory dir;
  Application first = kApplication;
  for (auto& answer : first.answers) answer += " with a much longer first answer than the second";
  ASSERT_EQ(RunScripted(dir, AnswersFile(first, "\r\n")).status, 0);
  ASSERT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(first));
  Application second = kApplication;
  second.outsideUs = 'N';
  ASSERT_EQ(RunScripted(dir, AnswersFile(second, "\r\n")).status, 0);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ExpectedApplicationFile(second));
}

TEST(ScriptedRunTwice, FindsAnApplicationFileWrittenInLowerCase) {
  ProgramDirectory dir;
  WriteWholeFile(dir / "bbsapp.txt", "an older application that is longer than nothing\r\n");
  ASSERT_EQ(RunScripted(dir, AnswersFile(kApplication, "\n")).status, 0);
  EXPECT_EQ(ReadWholeFile(dir / "bbsapp.txt"), ExpectedApplicationFile(kApplication));
  EXPECT_FALSE(std::filesystem::exists(dir / "BBSAPP.TXT"));
}

}  // namespace
}  // namespace ostrivane::testing
