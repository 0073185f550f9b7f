#pragma once
// A scratch directory holding the two pictures, and ways to run the program
// in it: on a pseudo-terminal, or with standard handles on files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/pty_harness.h"
#include "expected_application.h"
#include "whole_file.h"

namespace ostrivane::testing {

// The 4,000 data bytes of a full-screen image file.
std::string ImageCells(const std::filesystem::path& bsv);

struct Application {
  char outsideUs = 'N';
  std::array<std::string, 13> answers;
};
// The bytes BBSAPP.TXT must hold for these answers.
std::string ExpectedApplicationFile(const Application& application);

// Which pictures a directory holds: the program's own, or two plain ones
// whose cells are easy to read off: every cell of the first shows 'A' in
// white on blue; the second has a row of 'B' in yellow on red above blank
// rows, so that the questions' text can be read off the rows.
enum class Pictures : std::uint8_t { Program, Plain };
inline constexpr char kFirstPictureGlyph = 'A';
inline constexpr char kSecondPictureGlyph = 'B';

class ProgramDirectory {
 public:
  explicit ProgramDirectory(Pictures pictures = Pictures::Program);
  ~ProgramDirectory();
  ProgramDirectory(const ProgramDirectory&) = delete;
  ProgramDirectory& operator=(const ProgramDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // World-accessible, for runs as an unprivileged user.
  void OpenToEveryone() const;
  void Remove(const std::string& name) const;
  std::optional<std::string> ApplicationFile() const;  // BBSAPP.TXT, if the run made one

  std::unique_ptr<TerminalSession> Start(TerminalOptions options = {},
                                         const std::vector<std::string>& prefix = {}) const;

 private:
  std::filesystem::path path_;
};

std::string ProgramPath();
std::string PicturePath(const std::string& name);

// True when the screen shows these cells: glyph, colours and blink of each.
bool ShowsImage(const TerminalSession& session, const std::string& cells);
bool RowsMatchImage(const TerminalSession& session, const std::string& cells, int firstRow, int lastRow);
bool CellIs(const TerminalSession& session, int row, int column, unsigned char character,
            unsigned char attribute);
// Waits until the row's text begins with the UTF-8 text.
bool WaitForRowPrefix(TerminalSession& session, int row, const std::string& prefix,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));

// A question's prompt as the screen shows it, 1 for the first.
std::string QuestionPrompt(int row);

// The way to the first question as a user takes it, whole or in its steps:
// the first picture (the first key wait), any key, the Y/N question on row 6
// over the second picture, Y, the first question's prompt on row 7.
bool ShowsFirstPicture(const TerminalSession& session);  // every cell, glyph and colours
::testing::AssertionResult PassTheFirstKeyWait(TerminalSession& session);  // a key, then the Y/N question
::testing::AssertionResult AnswerYesToReachTheFirstQuestion(TerminalSession& session);
::testing::AssertionResult ReachYesNoQuestion(TerminalSession& session);  // from the start of the run
::testing::AssertionResult ReachFirstQuestion(TerminalSession& session);  // from the start of the run
// The same way where the first picture cannot be compared cell by cell (a
// code page 437 terminal, fewer colours): by the rows of the questions alone.
::testing::AssertionResult ReachFirstQuestionByItsRows(TerminalSession& session);
// Started with that TERM and taken there so; nothing (a failure added) when
// the way failed.
std::unique_ptr<TerminalSession> StartAtFirstQuestionOn(const ProgramDirectory& dir, const std::string& term);

// Plain lines (TERM dumb, or an entry that addresses the cursor some other
// way than ANSI's): what the terminal received, not its cells.
std::unique_ptr<TerminalSession> StartOnPlainLines(const ProgramDirectory& dir, TerminalOptions options = {},
                                                   std::string term = "dumb");
// How often the needle stands in the haystack, overlaps included.
std::size_t Count(std::string_view haystack, std::string_view needle);
// Waits until the bytes received hold the text, at least that many times.
bool ReceivedHolds(TerminalSession& session, std::string_view text, std::size_t times = 1,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));
// A picture's rows as plain lines: UTF-8, trailing blanks cut, the rows from
// the first to the last that hold text.
std::string PictureAsLines(const std::string& cells);
// The Y/N question as its own line: the blank it ends in is cut.
std::string YesNoLine();
// The same way in plain lines: the first picture's lines, any key, the Y/N
// line, the answer, the first prompt on a line of its own.
::testing::AssertionResult ReachYesNoQuestionInPlainLines(TerminalSession& session);
::testing::AssertionResult ReachFirstQuestionInPlainLines(TerminalSession& session, char yesNo);

}  // namespace ostrivane::testing
