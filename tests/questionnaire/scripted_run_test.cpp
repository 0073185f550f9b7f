// The program answered from a file: `ostrivane < answers.txt > transcript`,
// with no terminal at all, as a scripted install would run it. Each folder
// of cases/ is one such run:
//
//   answers.txt     standard input, byte for byte
//   transcript.txt  what standard output must receive; @COORDINATOR_ADDRESS@
//                   and @TEMPORARY_AKA_ADDRESS@ stand for the build's addresses
//   before/         (if there) files the directory holds before the run
//   status          (if there) the exit status, 0 when absent
//   every other file: what the directory must hold after the run, besides
//                   the two pictures, byte for byte, and nothing else
//
// A new case is a new folder, found at the next build.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "questionnaire/settings.h"

namespace ostrivane::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = OSTRIVANE_QUESTIONNAIRE_CASES;
const char* const kPictures[] = {"introjvq.bsv", "page2.bsv"};

struct Finished {
  int status = -1;
  std::string transcript;
};

// Runs the program in dir with standard input and output on files outside
// it and no controlling terminal, so nothing can be drawn anywhere.
Finished RunScripted(const ProgramDirectory& dir, const fs::path& answers) {
  std::string transcriptPath = (fs::temp_directory_path() / "ostrivane-transcript-XXXXXX").string();
  const int out = mkstemp(transcriptPath.data());
  if (out < 0) throw std::runtime_error("mkstemp failed");
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int in = open(answers.c_str(), O_RDONLY);
    if (in < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    const std::string program = ProgramPath();
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out);
  int raw = 0;
  waitpid(child, &raw, 0);
  Finished finished{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(transcriptPath)};
  fs::remove(transcriptPath);
  return finished;
}

std::string ReplaceAll(std::string text, const std::string& from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string ExpectedTranscript(const fs::path& folder) {
  std::string transcript = ReadWholeFile(folder / "transcript.txt");
  transcript = ReplaceAll(transcript, "@COORDINATOR_ADDRESS@", CoordinatorAddress);
  return ReplaceAll(transcript, "@TEMPORARY_AKA_ADDRESS@", TemporaryAkaAddress);
}

bool IsCaseInput(const std::string& name) {
  return name == "answers.txt" || name == "transcript.txt" || name == "status" || name == "before";
}

// The files a folder holds directly, by name, with their bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder, bool (*leftOut)(const std::string&)) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!leftOut(name)) files[name] = entry.is_regular_file() ? ReadWholeFile(entry.path()) : "(not a file)";
  }
  return files;
}

bool IsPicture(const std::string& name) { return std::find(std::begin(kPictures), std::end(kPictures), name) != std::end(kPictures); }

std::vector<fs::path> CaseFolders() {
  std::vector<fs::path> folders;
  if (!fs::is_directory(kCases)) return folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCases)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::string CaseName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.filename().string();
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

class ScriptedRun : public ::testing::TestWithParam<fs::path> {};

TEST_P(ScriptedRun, GivesTheCasesTranscriptAndFiles) {
  const fs::path& folder = GetParam();
  ASSERT_TRUE(fs::is_regular_file(folder / "answers.txt")) << folder << " has no answers.txt";
  ASSERT_TRUE(fs::is_regular_file(folder / "transcript.txt")) << folder << " has no transcript.txt";
  const int expectedStatus = fs::exists(folder / "status") ? std::stoi(ReadWholeFile(folder / "status")) : 0;

  ProgramDirectory dir;
  if (fs::is_directory(folder / "before")) {
    for (const auto& [name, bytes] : FilesIn(folder / "before", [](const std::string&) { return false; })) {
      WriteWholeFile(dir / name, bytes);
    }
  }
  const Finished run = RunScripted(dir, folder / "answers.txt");

  EXPECT_EQ(run.status, expectedStatus);
  EXPECT_EQ(run.transcript, ExpectedTranscript(folder));
  EXPECT_EQ(run.transcript.find("Hit any key"), std::string::npos) << "nobody is at a terminal to hit one";
  const auto left = FilesIn(dir.path(), IsPicture);
  const auto expected = FilesIn(folder, IsCaseInput);
  for (const auto& [name, bytes] : expected) {
    const auto found = left.find(name);
    if (found == left.end()) {
      ADD_FAILURE() << "the run left no " << name;
    } else {
      EXPECT_EQ(found->second, bytes) << name;
    }
  }
  for (const auto& entry : left) {
    EXPECT_TRUE(expected.contains(entry.first)) << "the run left " << entry.first << ", which the case does not expect";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedRun, ::testing::ValuesIn(CaseFolders()), CaseName);

TEST(ScriptedRunCases, AreThere) { EXPECT_FALSE(CaseFolders().empty()) << "no case folders in " << kCases; }

}  // namespace
}  // namespace ostrivane::testing
