// The program's command line: --help and --version answer and leave, any
// other argument is refused before a file is read or written, and no
// argument at all starts the questionnaire.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_facts.h"
#include "command_run.h"
#include "plain_pictures_run.h"
#include "questionnaire/settings.h"

namespace ostrivane::testing {
namespace {

// Puts the program's own path first in argv, then the arguments under test, and runs it inside the
// test's folder. No standard input is set, so the tests that feed answers build their own
// CommandSetup instead of calling this.
CommandRun RunWithArguments(const ProgramDirectory& dir, const std::vector<std::string>& arguments) {
  CommandSetup setup;
  setup.argv = {OSTRIVANE_PROGRAM};
  setup.argv.insert(setup.argv.end(), arguments.begin(), arguments.end());
  // Joining an empty name yields the folder itself.
  setup.directory = dir / "";
  setup.environment = {"LANG=C.UTF-8", "TERM=xterm"};
  return RunCommand(setup);
}

// The words are looked for as substrings, so a case lists only what has to be present. The version
// strings include the line end: with "ostrivane 1.2\n" expected, an output of "ostrivane 1.2.3"
// would not match.
TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndStartNothing) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> says;
  } cases[] = {
      {{"--help"}, {"usage: ostrivane [--outbound DIR | --binkd-config FILE] [--hand-over-only] | --help | --version", "BBSAPP.TXT", "introjvq.bsv", "page2.bsv",
                    std::string(CoordinatorAddress), std::string(kInstalledPicturesDirectory), "ostrivane(1)"}},
      {{"-h"}, {"usage: ostrivane"}},
      {{"--version"}, {"ostrivane " + std::string(kProgramVersion) + "\n", std::string(CoordinatorAddress),
                       std::string(TemporaryAkaAddress)}},
      {{"-V"}, {"ostrivane " + std::string(kProgramVersion) + "\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    // A fresh folder for each case, so an application file found at the end can only come from
    // this run.
    ProgramDirectory dir{Pictures::Plain};
    const CommandRun run = RunWithArguments(dir, c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (const std::string& words : c.says) EXPECT_NE(run.out.find(words), std::string::npos) << words << "\n" << run.out;
    EXPECT_EQ(run.out.find("\x1b"), std::string::npos) << "no terminal was set up";
    EXPECT_EQ(dir.ApplicationFile(), std::nullopt);
  }
}

// The message names the first argument that cannot be accepted, not just the first one given: in
// "--help --version" the leading --help is fine alone, so '--version' is named. An empty argument
// still counts as one and is shown as ''. Matching is case-sensitive, hence '--HELP'. In the last
// case the escape and bell bytes each come out as '?' while the printable bytes between them stay.
TEST(CommandLine, AnyOtherArgumentIsRefusedWithStatusTwoAndTouchesNoFile) {
  const struct {
    std::vector<std::string> arguments;
    std::string named;
  } cases[] = {
      {{"--bogus"}, "'--bogus'"},
      {{"-x"}, "'-x'"},
      {{"answers.txt"}, "'answers.txt'"},
      {{""}, "''"},
      {{"--help", "--version"}, "'--version'"},
      {{"-V", "extra"}, "'extra'"},
      {{"--HELP"}, "'--HELP'"},
      {{"\x1b]2;owned\a"}, "'?]2;owned?'"},  // no control byte reaches the terminal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    ProgramDirectory dir{Pictures::Plain};
    // Existing contents make the check stronger than an absent file would: a program that
    // truncated or rewrote the file before refusing the argument would be caught by the comparison
    // at the end.
    WriteWholeFile(dir / "BBSAPP.TXT", "an older application\r\n");
    dir.Remove("introjvq.bsv");  // a run would report it; a refused command line reads nothing
    const CommandRun run = RunWithArguments(dir, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // rfind with position 0 can match only at index 0, so this tests that the output starts with
    // the message without searching further.
    EXPECT_EQ(run.err.rfind("ostrivane: unexpected argument " + c.named, 0), 0u) << run.err;
    // The leading line end requires the usage to begin on its own line, after the message.
    EXPECT_NE(run.err.find("\nusage: ostrivane [--outbound DIR | --binkd-config FILE] [--hand-over-only] | --help | --version\n"), std::string::npos) << run.err;
    EXPECT_EQ(dir.ApplicationFile(), "an older application\r\n");
  }
}

// An empty value counts as a missing one in both spellings, "--outbound=" and "--outbound"
// followed by "". The option name has to match whole, so --outboundx is unexpected rather than an
// outbound named x. A repeated --outbound has its own message, while a repeated --hand-over-only
// is reported as an unexpected argument.
TEST(CommandLine, HandOverOptionsWithoutTheirValueOrWithMoreAreRefusedWithStatusTwo) {
  const struct {
    std::vector<std::string> arguments;
    std::string says;
  } cases[] = {
      {{"--outbound"}, "ostrivane: --outbound needs a folder\n"},
      {{"--outbound="}, "ostrivane: --outbound needs a folder\n"},
      {{"--outbound", ""}, "ostrivane: --outbound needs a folder\n"},
      {{"--outbound", "out", "extra"}, "ostrivane: unexpected argument 'extra'\n"},
      {{"--outbound=out", "--help"}, "ostrivane: unexpected argument '--help'\n"},
      {{"--help", "--outbound", "out"}, "ostrivane: unexpected argument '--outbound'\n"},
      {{"--outboundx"}, "ostrivane: unexpected argument '--outboundx'\n"},
      {{"--binkd-config"}, "ostrivane: --binkd-config needs a file\n"},
      {{"--binkd-config="}, "ostrivane: --binkd-config needs a file\n"},
      {{"--outbound", "a", "--outbound", "b"}, "ostrivane: --outbound is given twice\n"},
      {{"--outbound", "a", "--binkd-config", "b.cfg"},
       "ostrivane: --outbound and --binkd-config both name the outbound; give one of them\n"},
      {{"--hand-over-only"}, "ostrivane: --hand-over-only needs --outbound DIR or --binkd-config FILE\n"},
      {{"--hand-over-only", "--hand-over-only", "--outbound", "a"}, "ostrivane: unexpected argument '--hand-over-only'\n"},
      {{"--hand-over-only", "--help"}, "ostrivane: unexpected argument '--help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    ProgramDirectory dir{Pictures::Plain};
    const CommandRun run = RunWithArguments(dir, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Standard error is compared whole: one message, then the usage, and nothing else. A second
    // complaint about the same command line would fail here.
    EXPECT_EQ(run.err, c.says + "usage: ostrivane [--outbound DIR | --binkd-config FILE] [--hand-over-only] | --help | --version\n");
    EXPECT_EQ(dir.ApplicationFile(), std::nullopt);
  }
}

TEST(CommandLine, OutboundTakesItsFolderAsTheNextArgumentOrAfterAnEqualsSign) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--outbound", "out"}, std::vector<std::string>{"--outbound=out"}}) {
    // The trace shows 2 for the separate folder argument and 1 for the form with the equals sign.
    SCOPED_TRACE(arguments.size());
    ProgramDirectory dir{Pictures::Plain};
    std::filesystem::create_directory(dir / "out");
    // After the lines x and N come thirteen answers: the board's name and twelve empty lines.
    // Changing the number of questions means changing the count here and in the test below.
    WriteWholeFile(dir / "answers.txt", "x\nN\nMy Board\n" + std::string(12, '\n'));
    CommandSetup setup;
    setup.argv = {OSTRIVANE_PROGRAM};
    setup.argv.insert(setup.argv.end(), arguments.begin(), arguments.end());
    setup.directory = dir / "";
    setup.standardInput = dir / "answers.txt";
    const CommandRun run = RunCommand(setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "0e1e0064.out")) << run.err;
    // The copy's name follows from the answer: "My Board" without its space, in capitals, begins
    // with MYBOA. Its contents have to equal the application file.
    EXPECT_EQ(ReadWholeFile(dir / "MYBOA.TXT"), dir.ApplicationFile());
  }
}

TEST(CommandLine, WithoutArgumentsTheQuestionnaireRuns) {
  ProgramDirectory dir{Pictures::Plain};
  // Thirteen empty lines after N, matching the thirteen empty strings the expected application is
  // built from at the end.
  WriteWholeFile(dir / "answers.txt", "x\nN\n" + std::string(13, '\n'));
  CommandSetup setup;
  setup.argv = {OSTRIVANE_PROGRAM};
  setup.directory = dir / "";
  setup.standardInput = dir / "answers.txt";
  const CommandRun run = RunCommand(setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Thanks for using Ostrivane!"), std::string::npos) << run.out;
  EXPECT_EQ(dir.ApplicationFile(), ApplicationLines('N', std::vector<std::string>(13)));
}

TEST(CommandLine, HelpThatCannotBeWrittenFailsWithStatusOne) {
  // /dev/full takes the open and refuses every write.
  CommandSetup shell;
  // A shell is used for the redirection. It returns the status of the command it ran, so
  // run.status is still the program's own, and standard error is not redirected, so the message
  // still arrives in run.err.
  shell.argv = {"/bin/sh", "-c", std::string(OSTRIVANE_PROGRAM) + " --help > /dev/full"};
  const CommandRun run = RunCommand(shell);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ostrivane: standard output"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace ostrivane::testing
