// A picture or the application file that cannot be opened: the report on
// standard output stays as the DOS program wrote it, and one line on
// standard error says which file it was and where it was looked for.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "build_facts.h"
#include "command_run.h"
#include "key_prompt.h"
#include "program_fixture.h"
#include "run/ending.h"

namespace ostrivane::testing {
namespace {

CommandRun RunFromFile(const ProgramDirectory& dir, const std::string& answers) {
  WriteWholeFile(dir / "answers.txt", answers);
  CommandSetup setup;
  setup.argv = {ProgramPath()};
  setup.directory = dir.path();
  setup.standardInput = dir / "answers.txt";
  return RunCommand(setup);
}

std::string Directory(const ProgramDirectory& dir) { return std::filesystem::canonical(dir.path()).string(); }

TEST(FailedOpenNote, NamesTheFileTheDirectoryAndWhereThePicturesAreInstalled) {
  const std::string installed = " (the installed pictures are in " + std::string(kInstalledPicturesDirectory) + ")\n";
  const struct {
    const char* what;
    const char* missing;  // removed before the run
    bool linkedApplication;
    const char* answers;
    std::string report;
    std::string note;  // after "ostrivane: ", before " in DIRECTORY"
    std::string noteEnd;
  } cases[] = {
      {"first picture missing", "introjvq.bsv", false, "",
       "\r\nFile not found in module VELMOTH  at address 1F3A:0046\r\n", "could not read the picture introjvq.bsv",
       installed},
      {"second picture missing", "page2.bsv", false, "x",
       "\r\nFile not found in module VELMOTH  at address 1F3A:0064\r\n", "could not read the picture page2.bsv",
       installed},
      {"application file refused", nullptr, true, "x",
       "\r\nPath/File access error in module VELMOTH  at address 1F3A:0079\r\n",
       "could not open BBSAPP.TXT for writing", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDirectory dir;
    if (c.missing) std::filesystem::remove(dir / c.missing);
    if (c.linkedApplication) std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "BBSAPP.TXT");
    const CommandRun run = RunFromFile(dir, c.answers);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.report);
    EXPECT_EQ(run.err, "ostrivane: " + c.note + " in " + Directory(dir) + c.noteEnd);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.txt"));
  }
}

// Answers that run out say so in a line of their own, and fail the run;
// a whole run says nothing.
TEST(FailedOpenNote, OtherEndingsAddNoNoteOfAFile) {
  const std::string ranOut(kAnswersRanOutNote);
  const struct {
    const char* what;
    std::string answers;
    int status;
    std::string err;
  } cases[] = {
      {"a whole run", "x\nN\n" + std::string(13, '\n'), 0, ""},
      {"input past its end in a question", "x\nN\nhalf", 1, ranOut},
      {"input past its end at the Y/N question", "x", 1, ranOut},
      {"no input at all", "", 1, ranOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDirectory dir;
    const CommandRun run = RunFromFile(dir, c.answers);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(FailedOpenNote, ComesOnTheTerminalAfterTheKeyPromptAndTheRestoredSettings) {
  ProgramDirectory dir;
  std::filesystem::remove(dir / "introjvq.bsv");
  auto session = dir.Start();
  ASSERT_TRUE(session->WaitForText(4, "Hit any key to return to system"));
  EXPECT_EQ(session->RowText(5).find("ostrivane:"), std::string::npos) << "not before the key";
  ASSERT_EQ(AnswerKeyPrompt(*session, "q"), 1);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
  const std::string expected = "ostrivane: could not read the picture introjvq.bsv in " + Directory(dir);
  EXPECT_EQ(session->RowText(5).substr(0, expected.size()), expected) << session->RowText(5);
  const std::size_t noteAt = session->received().rfind("ostrivane: could not read");
  ASSERT_NE(noteAt, std::string::npos);
  EXPECT_EQ(session->received().find("\x1b", noteAt), std::string::npos) << "nothing drawn after the note";
}

}  // namespace
}  // namespace ostrivane::testing
