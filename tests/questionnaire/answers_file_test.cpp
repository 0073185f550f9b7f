// The whole program answered from a file: the file's charset, the Y/N line,
// an over-long line, and the status and standard error of a run whose
// answers run out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_run.h"
#include "expected_application.h"
#include "program_fixture.h"
#include "run/ending.h"

namespace ostrivane::testing {
namespace {

const std::vector<std::string> kLaterAnswers = {"555-1234", "555-0000", "12 Harbour Road", "Springfield", "OR",
                                                "33600",    "Teller 2.1", "CM XA V34",    "486-33",      "NC",
                                                "secret",   "ZIP"};

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

CommandRun RunAnswered(const ProgramDirectory& dir, const std::string& answers, const std::string& locale) {
  WriteWholeFile(dir / "answers.txt", answers);
  CommandSetup setup;
  setup.argv = {ProgramPath()};
  setup.directory = dir.path();
  setup.standardInput = dir / "answers.txt";
  setup.environment = {"LC_ALL=" + locale, "PATH=/usr/bin:/bin"};
  return RunCommand(setup);
}

// The board's name as the file holds it, and as BBSAPP.TXT must then hold it.
TEST(AnswersFile, IsReadInTheLocalesCharset) {
  const struct {
    const char* what;
    const char* locale;
    std::string name;
    std::string stored;
  } cases[] = {
      {"UTF-8 in a UTF-8 locale", "C.UTF-8", "Stra\xC3\x9F" "e Caf\xC3\xA9", "Stra\xE1" "e Caf\x82"},
      {"code page 437 in a UTF-8 locale", "C.UTF-8", "Stra\xE1" "e Caf\x82", "Stra\xE1" "e Caf\x82"},
      {"code page 437 in the C locale", "C", "Stra\xE1" "e Caf\x82", "Stra\xE1" "e Caf\x82"},
      {"a character code page 437 lacks, in a UTF-8 locale", "C.UTF-8", "5\xE2\x82\xAC Board", "5 Board"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDirectory dir;
    std::vector<std::string> answers = {c.name};
    answers.insert(answers.end(), kLaterAnswers.begin(), kLaterAnswers.end());
    const CommandRun run = RunAnswered(dir, "x\nn\n" + Lines(answers), c.locale);
    EXPECT_EQ(run.status, 0) << run.err;
    answers[0] = c.stored;
    EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ApplicationLines('N', answers));
  }
}

// "yes" answers Y: the rest of the letter's line is the letter's, and the
// next line is the board's name.
TEST(AnswersFile, TheYesNoLetterTakesTheRestOfItsLine) {
  for (const char* yesNo : {"yes", "Yes please", "n", "no"}) {
    SCOPED_TRACE(yesNo);
    ProgramDirectory dir;
    std::vector<std::string> answers = {"Glimt's Funhouse"};
    answers.insert(answers.end(), kLaterAnswers.begin(), kLaterAnswers.end());
    const CommandRun run = RunAnswered(dir, "x\n" + std::string(yesNo) + "\r\n" + Lines(answers), "C.UTF-8");
    EXPECT_EQ(run.status, 0) << run.err;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(yesNo[0])));
    EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ApplicationLines(letter, answers));
  }
}

// A line past the 255-byte limit keeps its beginning, whole batches of 16,
// and nothing of its end; the next line answers the next question. (The
// one bell it rings is checked on a terminal.)
TEST(AnswersFile, AnOverLongLineIsStoredAsItsBeginning) {
  ProgramDirectory dir;
  std::string line;
  for (int at = 0; at < 300; ++at) line += static_cast<char>('a' + at % 26);
  std::vector<std::string> answers = {line};
  answers.insert(answers.end(), kLaterAnswers.begin(), kLaterAnswers.end());
  const CommandRun run = RunAnswered(dir, "x\ny\n" + Lines(answers), "C.UTF-8");
  EXPECT_EQ(run.status, 0) << run.err;
  answers[0] = line.substr(0, 240);
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ApplicationLines('Y', answers));
}

// The transcript is the DOS program's; the status and one line on standard
// error say that the application is not whole.
TEST(AnswersFile, AnswersThatRunOutFailTheRunWithALineOnStandardError) {
  const struct {
    const char* what;
    std::string answers;
    std::string transcriptEnd;
  } cases[] = {
      {"nothing at all", "", ""},
      {"only the first key", "x", "(Y/N) \r\n"},
      {"half the questions", "x\nn\nGlimt's Funhouse\n555-1234\n", "Voice Number (Include Areacode): \r\nInput past end of file in module VELMOTH  at address 1F3A:0148\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDirectory dir;
    const CommandRun run = RunAnswered(dir, c.answers, "C.UTF-8");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, kAnswersRanOutNote);
    EXPECT_TRUE(run.out.ends_with(c.transcriptEnd)) << run.out;
  }
}

}  // namespace
}  // namespace ostrivane::testing
