// Line input as the whole program shows it on a real terminal emulator:
// where the cursor stands and how it looks, wrapping back up, the legend
// row, the break ending and the bell.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "whole_file.h"
#include "questionnaire/program_fixture.h"
#include "questionnaire/script.h"
#include "terminal/pty_harness.h"

namespace ostrivane::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kIns = "\x1b[2~";
constexpr std::string_view kF1 = "\x1bOP";

std::string Prompt(int question) { return std::string(QuestionTable[static_cast<std::size_t>(question - 1)].prompt); }
int TextColumn(int question) { return static_cast<int>(Prompt(question).size()) + 1; }

class LineInputOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrivane-line-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    for (const char* name : {"introjvq.bsv", "page2.bsv"}) {
      std::filesystem::copy_file(std::filesystem::path(OSTRIVANE_PICTURE_DIR) / name, dir_ / name);
    }
    TerminalOptions options;
    options.workingDirectory = dir_.string();
    session_ = std::make_unique<TerminalSession>(std::vector<std::string>{OSTRIVANE_PROGRAM}, options);
    // The first picture drawn means the terminal is in raw mode and a key is awaited.
    ASSERT_TRUE(ReachFirstQuestion(*session_));
  }

  void TearDown() override {
    session_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  static bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

  bool WaitForRowPrefix(int row, const std::string& prefix) {
    return session_->WaitUntil([&](const TerminalSession& s) { return s.RowText(row).rfind(prefix, 0) == 0; });
  }

  bool WaitForCursor(int row, int column) {
    return session_->WaitUntil([&](const TerminalSession& s) {
      return s.cursorVisible() && s.cursorRow() == row && s.cursorColumn() == column;
    });
  }

  std::string Where() const {
    return "cursor at (" + std::to_string(session_->cursorRow()) + ", " + std::to_string(session_->cursorColumn()) + ")";
  }

  std::filesystem::path dir_;
  std::unique_ptr<TerminalSession> session_;
};

TEST_F(LineInputOnTerminal, CursorStandsAtTheEditPositionInTheModesShape) {
  const int start = TextColumn(1);
  session_->Type("abc");
  ASSERT_TRUE(WaitForCursor(7, start + 3)) << Where();
  EXPECT_EQ(session_->cursorShape(), CursorLook::Underline);

  session_->Type(kLeft);
  session_->Type(kIns);
  ASSERT_TRUE(session_->WaitUntil([](const TerminalSession& s) { return s.cursorShape() == CursorLook::Block; }));
  EXPECT_TRUE(WaitForCursor(7, start + 2)) << Where();

  session_->Type("X");
  ASSERT_TRUE(WaitForRowPrefix(7, Prompt(1) + "abXc")) << session_->RowText(7);
  EXPECT_TRUE(WaitForCursor(7, start + 3)) << Where();

  session_->Type("\r");
  ASSERT_TRUE(WaitForRowPrefix(8, Prompt(2))) << session_->RowText(8);
  EXPECT_TRUE(WaitForCursor(8, TextColumn(2))) << Where();
  EXPECT_EQ(session_->cursorShape(), CursorLook::Underline) << "every question starts in overwrite mode";
}

TEST_F(LineInputOnTerminal, LongAnswerWrapsAndLeftAtColumnOneClimbsToTheRowAbove) {
  const int room = 80 - TextColumn(1) + 1;
  session_->Type(std::string(static_cast<std::size_t>(room + 2), 'w'));
  ASSERT_TRUE(WaitForCursor(8, 3)) << Where();
  EXPECT_EQ(session_->RowText(7), Prompt(1) + std::string(static_cast<std::size_t>(room), 'w'));
  EXPECT_EQ(session_->RowText(8).substr(0, 3), "ww ");

  session_->Type(kLeft);
  session_->Type(kLeft);
  ASSERT_TRUE(WaitForCursor(8, 1)) << Where();
  session_->Type(kLeft);
  ASSERT_TRUE(WaitForCursor(7, 80)) << Where();

  session_->Type("Z");
  ASSERT_TRUE(session_->WaitUntil([](const TerminalSession& s) { return s.CellAt(7, 80).glyph == U'Z'; }));
  EXPECT_TRUE(WaitForCursor(8, 1)) << Where();
  session_->Type("\r");
  // Enter came with the cursor on row 8, so the next question starts below it.
  EXPECT_TRUE(WaitForRowPrefix(9, Prompt(2))) << session_->RowText(9);
}

TEST_F(LineInputOnTerminal, CtrlTShowsTheLegendOnTheLastRowAndASecondBlanksIt) {
  std::string legend(80, ' ');
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    legend.replace(static_cast<std::size_t>((key - 1) * 8), number.size(), number);
  }
  session_->Type("abc");
  ASSERT_TRUE(WaitForCursor(7, TextColumn(1) + 3)) << Where();
  session_->Type("\x14");
  ASSERT_TRUE(session_->WaitUntil([&](const TerminalSession& s) { return s.RowText(25) == legend; }))
      << session_->RowText(25);
  EXPECT_TRUE(WaitForCursor(7, TextColumn(1) + 3)) << Where();

  session_->Type("\x14");
  ASSERT_TRUE(session_->WaitUntil([](const TerminalSession& s) { return Blank(s.RowText(25)); }))
      << session_->RowText(25);
  EXPECT_TRUE(WaitForRowPrefix(7, Prompt(1) + "abc "));
  EXPECT_TRUE(WaitForCursor(7, TextColumn(1) + 3)) << Where();
}

TEST_F(LineInputOnTerminal, CtrlCShowsBreakRightAfterTheTypedText) {
  session_->Type("half an answer");
  session_->Type(kLeft);
  session_->Type("\x03");
  ASSERT_TRUE(WaitForRowPrefix(7, Prompt(1) + "half an answer*Break*")) << session_->RowText(7);
  ASSERT_TRUE(WaitForRowPrefix(8, "Hit any key to return to system")) << session_->RowText(8);

  // The key prompt drops keys typed before it had its moment on the screen.
  std::optional<int> status;
  for (int attempt = 0; attempt < 50 && !status; ++attempt) {
    session_->Type("k");
    status = session_->WaitForExit(200ms);
  }
  ASSERT_EQ(status, 0);
  const std::string file = ReadWholeFile(dir_ / "BBSAPP.TXT");
  EXPECT_EQ(file.find(std::string(QuestionTable[0].label)), std::string::npos) << "no answer is stored";
  EXPECT_EQ(file.substr(file.size() - 3), "Y\r\n");
}

TEST_F(LineInputOnTerminal, UpRingsTheBellAndF1IsSilent) {
  const int bellsBefore = session_->bellCount();
  session_->Type(kUp);
  ASSERT_TRUE(session_->WaitUntil([&](const TerminalSession& s) { return s.bellCount() == bellsBefore + 1; }));
  session_->Type(kF1);
  session_->Type("q");
  ASSERT_TRUE(WaitForRowPrefix(7, Prompt(1) + "q ")) << session_->RowText(7);
  EXPECT_EQ(session_->bellCount(), bellsBefore + 1);
}

// Code page 437 has no euro sign: the key is refused with the bell, as Up
// is, and the answer gets nothing for it.
TEST_F(LineInputOnTerminal, ACharacterCp437LacksRingsTheBellAndTypesNothing) {
  const int bellsBefore = session_->bellCount();
  session_->Type("a\xe2\x82\xac");
  ASSERT_TRUE(session_->WaitUntil([&](const TerminalSession& s) { return s.bellCount() == bellsBefore + 1; }));
  session_->Type("\xc3\xa9" "b");  // e-acute is in code page 437
  ASSERT_TRUE(WaitForRowPrefix(7, Prompt(1) + "a\xc3\xa9" "b ")) << session_->RowText(7);
  EXPECT_EQ(session_->bellCount(), bellsBefore + 1);
}

// A paste past the 255-character limit: the groups of 16 that fit go in,
// the one that would pass it rings, and the rest of the paste is dropped
// with it rather than glued on behind; keys typed after it fit again.
TEST_F(LineInputOnTerminal, APastePastTheLimitKeepsItsBeginningAndRingsOnce) {
  std::string pasted;
  for (int at = 0; at < 300; ++at) pasted += static_cast<char>('a' + at % 26);
  const int bellsBefore = session_->bellCount();
  session_->Type(pasted);
  ASSERT_TRUE(session_->WaitUntil([&](const TerminalSession& s) { return s.bellCount() == bellsBefore + 1; }));
  // The prompt and 240 characters end at column 17 of the fourth row.
  const std::string fourthRow = pasted.substr(3 * 80 - Prompt(1).size(), 240 - (3 * 80 - Prompt(1).size()));
  ASSERT_TRUE(WaitForRowPrefix(10, fourthRow + " ")) << session_->RowText(10);
  EXPECT_TRUE(WaitForCursor(10, static_cast<int>(fourthRow.size()) + 1)) << Where();
  session_->Type("!");
  ASSERT_TRUE(WaitForRowPrefix(10, fourthRow + "! ")) << session_->RowText(10);
  EXPECT_EQ(session_->bellCount(), bellsBefore + 1);
}

}  // namespace
}  // namespace ostrivane::testing
