#pragma once
// A scratch working directory for one run of the program, with pictures of
// its own, and small helpers for reading what the run left behind.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/pty_harness.h"
#include "expected_application.h"
#include "whole_file.h"

namespace ostrivane::testing {

// Two recognisable full-screen pictures: every cell of the first shows 'A'
// in white on blue; the second has a row of 'B' in yellow on red above
// blank rows, so that the questions' text can be read off the rows.
inline constexpr char kFirstPictureGlyph = 'A';
inline constexpr char kSecondPictureGlyph = 'B';

class ProgramDirectory {
 public:
  ProgramDirectory();  // both pictures in place
  ~ProgramDirectory();
  ProgramDirectory(const ProgramDirectory&) = delete;
  ProgramDirectory& operator=(const ProgramDirectory&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void Remove(const std::string& name) const;
  std::optional<std::string> ApplicationFile() const;  // BBSAPP.TXT, if the run made one

  // Runs the program in the directory; `prefix` comes before it on the
  // command line (a wrapper such as prlimit).
  std::unique_ptr<TerminalSession> Start(TerminalOptions options = {},
                                         const std::vector<std::string>& prefix = {}) const;

 private:
  std::filesystem::path path_;
};

// True once every cell of row 1 shows the glyph.
bool ShowsPicture(const TerminalSession& session, char glyph);
// Every row, for a failure message.
std::string ScreenText(const TerminalSession& session);
// The first row whose text contains the UTF-8 text, or 0.
int RowWith(const TerminalSession& session, const std::string& text);
bool WaitForRowWith(TerminalSession& session, const std::string& text);

// The questionnaire as a user answers it on the terminal: a key for the
// first picture, the Y/N answer, then one typed line per answer.
void PassTheFirstPicture(TerminalSession& session);
void AnswerYesNo(TerminalSession& session, char answer);
void AnswerQuestion(TerminalSession& session, int row, const std::string& answer);

}  // namespace ostrivane::testing
