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
//
// The line-end variants are made here instead, from one table of answers:
// the same answers with each way of ending a line, each variant a test of
// its own, all giving the one transcript and file of line_ends/.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "program_fixture.h"
#include "questionnaire/settings.h"

namespace ostrivane::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = OSTRIVANE_QUESTIONNAIRE_CASES;
const fs::path kLineEnds = OSTRIVANE_QUESTIONNAIRE_LINE_ENDS;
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

// What the run gave against what the folder expects: the status, the
// transcript, and the files the directory holds besides the pictures.
void ExpectRunGives(const ProgramDirectory& dir, const Finished& run, const fs::path& expected) {
  const int expectedStatus = fs::exists(expected / "status") ? std::stoi(ReadWholeFile(expected / "status")) : 0;
  EXPECT_EQ(run.status, expectedStatus);
  EXPECT_EQ(run.transcript, ExpectedTranscript(expected));
  EXPECT_EQ(run.transcript.find("Hit any key"), std::string::npos) << "nobody is at a terminal to hit one";
  const auto left = FilesIn(dir.path(), IsPicture);
  const auto expectedFiles = FilesIn(expected, IsCaseInput);
  for (const auto& [name, bytes] : expectedFiles) {
    const auto found = left.find(name);
    if (found == left.end()) {
      ADD_FAILURE() << "the run left no " << name;
    } else {
      EXPECT_EQ(found->second, bytes) << name;
    }
  }
  for (const auto& entry : left) {
    EXPECT_TRUE(expectedFiles.contains(entry.first)) << "the run left " << entry.first << ", which the case does not expect";
  }
}

class ScriptedRun : public ::testing::TestWithParam<fs::path> {};

TEST_P(ScriptedRun, GivesTheCasesTranscriptAndFiles) {
  const fs::path& folder = GetParam();
  ASSERT_TRUE(fs::is_regular_file(folder / "answers.txt")) << folder << " has no answers.txt";
  ASSERT_TRUE(fs::is_regular_file(folder / "transcript.txt")) << folder << " has no transcript.txt";

  ProgramDirectory dir;
  if (fs::is_directory(folder / "before")) {
    for (const auto& [name, bytes] : FilesIn(folder / "before", [](const std::string&) { return false; })) {
      WriteWholeFile(dir / name, bytes);
    }
  }
  ExpectRunGives(dir, RunScripted(dir, folder / "answers.txt"), folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedRun, ::testing::ValuesIn(CaseFolders()), CaseName);

// The thirteen answers, in the questions' order.
const std::array<std::string_view, 13> kAnswers = {
    "Glimt's Funhouse", "555-1234", "555-0000", "12 Harbour Road", "Springfield", "OR", "33600",
    "Teller 2.1",       "CM XA V34", "486-33",  "NC",              "secret",      "ZIP"};

// One way of ending the lines of an answers file. The first key (x) takes
// one key; the Y/N letter takes the rest of its line, so that "yes" answers
// Y; what follows the first key is read as the next line.
struct LineEndVariant {
  const char* name;
  std::string_view afterFirstKey;
  std::string_view afterYesNo;
  std::string_view lineEnd;  // after each answer
  // An empty line after the letter answers the first question, so every
  // answer moves one question on and the last is never asked for.
  bool blankLineAfterTheLetter = false;
};

const LineEndVariant kLineEndVariants[] = {
    {"yes_spelt_out_cr_line_ends", "", "es\r", "\r"},
    {"yes_spelt_out_crlf_line_ends", "", "es\r\n", "\r\n"},
    {"yes_spelt_out_lf_line_ends", "", "es\n", "\n"},
    {"letter_and_blanks_lf_line_ends", "\n", "  \n", "\n"},
    {"letter_alone_cr_then_lf", "", "\r", "\n"},
    {"letter_alone_lf_then_crlf", "", "\n", "\r\n"},
    {"one_a_line_cr", "\r", "\r", "\r"},
    {"one_a_line_crlf", "\r\n", "\r\n", "\r\n"},
    {"one_a_line_lf", "\n", "\n", "\n"},
    {"blank_line_after_the_letter_cr", "\r", "\r", "\r", true},
    {"blank_line_after_the_letter_crlf", "\r\n", "\r\n", "\r\n", true},
    {"blank_line_after_the_letter_lf", "\n", "\n", "\n", true},
};

std::string AnswersFile(const LineEndVariant& variant) {
  std::string bytes = "x";
  bytes += variant.afterFirstKey;
  bytes += "Y";
  bytes += variant.afterYesNo;
  std::size_t given = kAnswers.size();
  if (variant.blankLineAfterTheLetter) {
    bytes += variant.lineEnd;
    --given;
  }
  for (std::size_t answer = 0; answer < given; ++answer) {
    bytes += kAnswers[answer];
    bytes += variant.lineEnd;
  }
  return bytes;
}

// The answers written to a file of their own outside the run's directory.
class AnswersOnDisk {
 public:
  explicit AnswersOnDisk(const std::string& bytes) {
    std::string pattern = (fs::temp_directory_path() / "ostrivane-answers-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    path_ = pattern;
    WriteWholeFile(path_, bytes);
  }
  ~AnswersOnDisk() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  AnswersOnDisk(const AnswersOnDisk&) = delete;
  AnswersOnDisk& operator=(const AnswersOnDisk&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class LineEnds : public ::testing::TestWithParam<LineEndVariant> {};

TEST_P(LineEnds, GiveTheOneTranscriptAndFile) {
  const LineEndVariant& variant = GetParam();
  const fs::path expected = kLineEnds / (variant.blankLineAfterTheLetter ? "blank_first_answer" : "every_answer");
  ASSERT_TRUE(fs::is_regular_file(expected / "transcript.txt")) << expected << " has no transcript.txt";
  ProgramDirectory dir;
  const AnswersOnDisk answers(AnswersFile(variant));
  ExpectRunGives(dir, RunScripted(dir, answers.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, LineEnds, ::testing::ValuesIn(kLineEndVariants),
                         [](const ::testing::TestParamInfo<LineEndVariant>& info) { return std::string(info.param.name); });

TEST(ScriptedRunCases, AreThere) { EXPECT_FALSE(CaseFolders().empty()) << "no case folders in " << kCases; }

}  // namespace
}  // namespace ostrivane::testing
