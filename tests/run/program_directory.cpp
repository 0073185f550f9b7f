#include "program_directory.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "questionnaire/script.h"

namespace ostrivane::testing {
namespace {

constexpr int kCells = 80 * 25;

// The glyph fills the first `rows` rows; blanks fill the rest.
std::string Picture(char glyph, char attribute, int rows = 25) {
  std::string bytes{'\xFD', '\x00', '\xB8', '\x00', '\x00', '\xA0', '\x0F'};
  for (int cell = 0; cell < kCells; ++cell) {
    bytes += cell < rows * 80 ? glyph : ' ';
    bytes += attribute;
  }
  return bytes;
}

const Question& QuestionOf(int row) { return QuestionTable[static_cast<std::size_t>(row - 1)]; }

}  // namespace

ProgramDirectory::ProgramDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ostrivane-run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  WriteWholeFile(path_ / "introjvq.bsv", Picture(kFirstPictureGlyph, '\x1F'));
  WriteWholeFile(path_ / "page2.bsv", Picture(kSecondPictureGlyph, '\x4E', 1));
}

ProgramDirectory::~ProgramDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ProgramDirectory::Remove(const std::string& name) const { std::filesystem::remove(path_ / name); }

std::optional<std::string> ProgramDirectory::ApplicationFile() const {
  const auto file = path_ / std::string(kApplicationFileName);
  if (!std::filesystem::exists(file)) return std::nullopt;
  return ReadWholeFile(file);
}

std::unique_ptr<TerminalSession> ProgramDirectory::Start(TerminalOptions options,
                                                         const std::vector<std::string>& prefix) const {
  options.workingDirectory = path_.string();
  std::vector<std::string> argv = prefix;
  argv.push_back(OSTRIVANE_PROGRAM);
  return std::make_unique<TerminalSession>(argv, options);
}

bool ShowsPicture(const TerminalSession& session, char glyph) {
  return session.RowText(1) == std::string(80, glyph);
}

std::string ScreenText(const TerminalSession& session) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += session.RowText(row) + "|\n";
  return text;
}

int RowWith(const TerminalSession& session, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (session.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

bool WaitForRowWith(TerminalSession& session, const std::string& text) {
  return session.WaitUntil([&](const TerminalSession& s) { return RowWith(s, text) != 0; });
}

void PassTheFirstPicture(TerminalSession& session) {
  if (!session.WaitUntil([](const TerminalSession& s) { return ShowsPicture(s, kFirstPictureGlyph); })) {
    throw std::runtime_error("the first picture never showed");
  }
  session.Type(" ");
}

void AnswerYesNo(TerminalSession& session, char answer) {
  if (!WaitForRowWith(session, std::string(kYesNoQuestion))) throw std::runtime_error("no Y/N question");
  session.Type(std::string(1, answer));
}

void AnswerQuestion(TerminalSession& session, int row, const std::string& answer) {
  if (!WaitForRowWith(session, std::string(QuestionOf(row).prompt))) {
    throw std::runtime_error("question " + std::to_string(row) + " never showed");
  }
  session.Type(answer + "\r");
}

}  // namespace ostrivane::testing
