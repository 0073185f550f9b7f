// The program on the links sysops reach their boards by: a slow line whose
// bytes come far apart, tmux, a PC-ANSI client, plain lines and an Emacs
// shell buffer. What arrives is read as the keys that were meant: the
// terminal's answers are never keys, a key in pieces stays one key.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "program_fixture.h"
#include "questionnaire/script.h"

namespace ostrivane::testing {
namespace {

using std::chrono::milliseconds;

std::string Csi(const std::string& rest) { return "\x1b[" + rest; }
const std::string kSt = "\x1b\\";


// A slow link: one byte every 30 ms.
void TypeSlowly(TerminalSession& session, const std::string& bytes) {
  for (const char byte : bytes) {
    std::this_thread::sleep_for(milliseconds(30));
    session.Type(std::string(1, byte));
  }
}

TEST(SlowLink, AnswersOneByteEvery30MsAreNoKeysAndKeysInPiecesStayKeys) {
  ProgramDirectory dir;
  const std::string oldApplication = "an old application\r\n";
  std::ofstream(dir / std::string(kApplicationFileName), std::ios::binary) << oldApplication;
  TerminalOptions options;
  options.emulatorAnswers = false;  // the answers come only as typed below, slowly
  auto session = dir.Start(options);
  ASSERT_TRUE(session->WaitUntil(ShowsFirstPicture));
  // A terminal without the kitty protocol: the mode report, the cursor
  // style, then the device attributes that close the round. The mode
  // report's y would answer the Y/N question if it were typed.
  TypeSlowly(*session, Csi("?2026;2$y") + "\x1bP1$r2 q" + kSt + Csi("?62;22c"));
  const auto showsQuestion = [](const TerminalSession& s) { return s.RowText(6).starts_with(kYesNoQuestion); };
  EXPECT_FALSE(session->WaitUntil(showsQuestion, milliseconds(500))) << "a piece of an answer ended the picture";
  EXPECT_TRUE(ShowsFirstPicture(*session));
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), oldApplication);

  session->Type("x");
  ASSERT_TRUE(WaitForRowPrefix(*session, 6, std::string(kYesNoQuestion))) << session->RowText(6);
  session->Type("n");
  const std::string prompt = QuestionPrompt(1);
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt));
  session->Type("abc");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt + "abc"));
  TypeSlowly(*session, Csi("D"));  // Left
  session->Type("X");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt + "abX  ")) << session->RowText(7);
  TypeSlowly(*session, Csi("1;5D"));  // Ctrl-Left: to the word's start
  session->Type("Y");
  EXPECT_TRUE(WaitForRowPrefix(*session, 7, prompt + "YbX  ")) << session->RowText(7);
  EXPECT_EQ(session->bellCount(), 0);
  session->SendSignal(SIGTERM);
  EXPECT_EQ(session->WaitForExit(), 0);
}

TEST(Multiplexer, InsideTmuxEscJoinedToTheNextKeyIsEscThenThatKey) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.environment.push_back("TMUX=/tmp/tmux-1000/default,1234,0");
  // tmux answers the device attributes itself, not the cursor-style question.
  options.emulatorAnswers = false;
  options.extraAnswers = {{"\x1b[c", "\x1b[?1;2c"}};
  auto session = dir.Start(options);
  ASSERT_TRUE(ReachFirstQuestion(*session));
  const std::string prompt = QuestionPrompt(1);
  session->Type("xxx");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt + "xxx"));
  session->Type("\x1b" "5");  // tmux sends Esc and the key typed within its escape-time together
  session->Type("55");
  EXPECT_TRUE(WaitForRowPrefix(*session, 7, prompt + "555  ")) << session->RowText(7);
  EXPECT_EQ(session->bellCount(), 0);
  session->SendSignal(SIGTERM);
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_NE(session->received().rfind("\x1b[0 q"), std::string::npos) << "tmux's own cursor style at the end";
}

TEST(PcAnsiClient, SynctermsEndInsertAndDeleteEditTheAnswer) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.term = "syncterm";
  auto session = dir.Start(options);
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.received().find('\xC9') != std::string::npos; }));
  session->Type("x");
  ASSERT_TRUE(WaitForRowPrefix(*session, 6, std::string(kYesNoQuestion))) << session->RowText(6);
  session->Type("n");
  const std::string home = Csi("H");
  const std::string right = Csi("C");
  struct Case {
    std::string keys;
    std::string answer;
  };
  const Case cases[] = {
      {"abcdef" + home + Csi("K") + "X", "abcdefX"},  // End
      {"abcdef" + home + Csi("@") + "X", "Xabcdef"},  // Insert
      {"abcdef" + home + right + "\x7f", "acdef"},    // Delete
      {"abcdef" + Csi("D") + "\b", "abcdf"},          // Backspace is 08h
  };
  Application application{'N', {}};
  for (int row = 1; row <= 4; ++row) {
    const Case& typed = cases[row - 1];
    ASSERT_TRUE(WaitForRowPrefix(*session, 6 + row, QuestionPrompt(row))) << session->RowText(6 + row);
    session->Type(typed.keys);
    EXPECT_TRUE(WaitForRowPrefix(*session, 6 + row, QuestionPrompt(row) + typed.answer + "  "))
        << session->RowText(6 + row);
    session->Type("\r");
    application.answers[static_cast<std::size_t>(row - 1)] = typed.answer;
  }
  for (int row = 5; row <= kQuestionCount; ++row) {
    ASSERT_TRUE(WaitForRowPrefix(*session, 6 + row, QuestionPrompt(row))) << session->RowText(6 + row);
    session->Type("\r");
  }
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

TEST(PlainLines, LfEndsTheAnswerAsCrDoes) {
  ProgramDirectory dir;
  auto session = StartOnPlainLines(dir);
  ASSERT_TRUE(ReachFirstQuestionInPlainLines(*session, 'n'));
  Application application{'N', {}};
  for (int row = 1; row <= kQuestionCount; ++row) {
    ASSERT_TRUE(ReceivedHolds(*session, QuestionPrompt(row))) << "question " << row;
    application.answers[static_cast<std::size_t>(row - 1)] = "a" + std::to_string(row);
    // LF alone, and a CR LF pair: one line end each.
    session->Type(application.answers[static_cast<std::size_t>(row - 1)] + (row % 2 == 0 ? "\r\n" : "\n"));
  }
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

// ---------------------------------------------------------------------------
// An Emacs shell buffer (comint, TERM dumb) sends each line with RET as the
// line and LF.

std::string ElispString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

TEST(EmacsShellBuffer, AnswersTheWholeQuestionnaireIntoTheSameFileAsTheKeyboard) {
  if (std::system("command -v emacs >/dev/null 2>&1") != 0) GTEST_SKIP() << "emacs (emacs-nox) is not installed";
  ProgramDirectory dir;
  Application application{'N', {}};
  std::string script = R"el(
(require 'comint)
(defvar ost-deadline (+ (float-time) 90))
(defun ost-wait-for (proc text)
  (with-current-buffer (process-buffer proc)
    (while (and (< (float-time) ost-deadline)
                (not (save-excursion (goto-char (point-min)) (search-forward text nil t))))
      (accept-process-output proc 0.1))))
(defun ost-send (proc line)
  (with-current-buffer (process-buffer proc)
    (goto-char (point-max))
    (insert line)
    (comint-send-input)))
(let* ((buffer (make-comint "ostrivane" )el" + ElispString(ProgramPath()) + R"el())
       (proc (get-buffer-process buffer)))
  (ost-wait-for proc "Press any key")
  (ost-send proc "x")
  (ost-wait-for proc "(Y/N)")
  (ost-send proc "n")
)el";
  for (int row = 1; row <= kQuestionCount; ++row) {
    std::string& answer = application.answers[static_cast<std::size_t>(row - 1)];
    answer = "answer " + std::to_string(row);
    script += "  (ost-wait-for proc " + ElispString(QuestionPrompt(row)) + ")\n";
    script += "  (ost-send proc " + ElispString(answer) + ")\n";
  }
  script += R"el(  (while (and (process-live-p proc) (< (float-time) ost-deadline))
    (accept-process-output proc 0.1))
  (kill-emacs (if (process-live-p proc) 1 0)))
)el";
  std::ofstream(dir / "answer.el") << script;
  const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                              "' LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 120 emacs -Q --batch -l answer.el" +
                              " >emacs.log 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(dir / "emacs.log");
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

}  // namespace
}  // namespace ostrivane::testing
