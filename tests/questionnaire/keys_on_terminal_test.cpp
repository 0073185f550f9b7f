// Terminal keys as the line editor sees them, through the whole program: a
// lone Esc, Esc with a key at once, the editor's cursor shapes and wrapping.

#include <gtest/gtest.h>

#include <thread>

#include "program_fixture.h"
#include "questionnaire/script.h"

namespace ostrivane::testing {
namespace {

using namespace std::chrono_literals;

const std::string kFirstPrompt(QuestionTable[0].prompt);

// A run standing at the first question, row 7.
std::unique_ptr<TerminalSession> AtFirstQuestion(const ProgramDirectory& dir) {
  auto session = dir.Start();
  EXPECT_TRUE(ReachFirstQuestion(*session));
  return session;
}

bool RowIsPromptThen(const TerminalSession& session, int row, const std::string& prompt, const std::string& text) {
  const std::string shown = session.RowText(row);
  if (shown.rfind(prompt + text, 0) != 0) return false;
  return shown.find_first_not_of(' ', prompt.size() + text.size()) == std::string::npos;
}

std::string FirstAnswerInFile(const ProgramDirectory& dir) {
  const std::string file = ReadWholeFile(dir / "BBSAPP.TXT");
  const std::string label = std::string(QuestionTable[0].label);
  const auto at = file.find(label);
  if (at == std::string::npos) return "<no line>";
  const auto end = file.find("\r\n", at);
  return file.substr(at + label.size(), end - at - label.size());
}

void EndWithSignal(TerminalSession& session) {
  session.SendSignal(SIGTERM);
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(KeysOnTerminal, ALoneEscErasesTheLineWithoutAnotherKeyFollowing) {
  ProgramDirectory dir;
  auto session = AtFirstQuestion(dir);
  session->Type("abc");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return RowIsPromptThen(s, 7, kFirstPrompt, "abc"); }));
  session->Type("\x1b");
  EXPECT_TRUE(session->WaitUntil([](const TerminalSession& s) { return RowIsPromptThen(s, 7, kFirstPrompt, ""); }, 2s))
      << session->RowText(7);
  EXPECT_EQ(session->cursorColumn(), static_cast<int>(kFirstPrompt.size()) + 1);
  session->Type("ok\r");
  ASSERT_TRUE(WaitForRowPrefix(*session, 8, std::string(QuestionTable[1].prompt)));
  EndWithSignal(*session);
  EXPECT_EQ(FirstAnswerInFile(dir), "ok");
}

TEST(KeysOnTerminal, EscWithALetterAtOnceIsThatAltKeyWhichOnlyRingsTheBell) {
  ProgramDirectory dir;
  auto session = AtFirstQuestion(dir);
  session->Type("xyz");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return RowIsPromptThen(s, 7, kFirstPrompt, "xyz"); }));
  const int bells = session->bellCount();
  session->Type("\x1bq");  // Alt-Q: a recognised extended key the editor answers with the bell
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return s.bellCount() > bells; }, 2s));
  EXPECT_TRUE(RowIsPromptThen(*session, 7, kFirstPrompt, "xyz")) << session->RowText(7);
  session->Type("\r");
  ASSERT_TRUE(WaitForRowPrefix(*session, 8, std::string(QuestionTable[1].prompt)));
  EndWithSignal(*session);
  EXPECT_EQ(FirstAnswerInFile(dir), "xyz");
}

TEST(KeysOnTerminal, TheCursorShowsTheModeAndHidesOutsideLineInput) {
  ProgramDirectory dir;
  auto session = dir.Start();
  ASSERT_TRUE(session->WaitUntil(ShowsFirstPicture));
  EXPECT_FALSE(session->cursorVisible()) << "no cursor at the key wait";
  ASSERT_TRUE(PassTheFirstKeyWait(*session));
  EXPECT_FALSE(session->cursorVisible()) << "no cursor at the Y/N wait";
  session->Type("y");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.cursorVisible() && s.cursorRow() == 7; }));
  EXPECT_EQ(session->cursorShape(), CursorLook::Underline);
  session->Type("\x1b[2~");  // Ins
  EXPECT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.cursorShape() == CursorLook::Block; }));
  EndWithSignal(*session);
}

TEST(KeysOnTerminal, ALongAnswerWrapsAndLeftAtColumnOneGoesToTheRowAbove) {
  ProgramDirectory dir;
  auto session = AtFirstQuestion(dir);
  const int room = 80 - static_cast<int>(kFirstPrompt.size());
  const std::string answer(static_cast<std::size_t>(room + 3), 'w');
  session->Type(answer);
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.RowText(8).rfind("www", 0) == 0; }))
      << session->RowText(8);
  EXPECT_EQ(session->cursorRow(), 8);
  EXPECT_EQ(session->cursorColumn(), 4);
  session->Type("\x1b[D\x1b[D\x1b[D");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.cursorRow() == 8 && s.cursorColumn() == 1; }));
  session->Type("\x1b[D");
  EXPECT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.cursorRow() == 7 && s.cursorColumn() == 80; }))
      << session->cursorRow() << "," << session->cursorColumn();
  // Output goes on from where the cursor stands at Enter: End first, so the
  // next prompt follows the whole answer.
  session->Type("\x1b[F\r");
  ASSERT_TRUE(WaitForRowPrefix(*session, 9, std::string(QuestionTable[1].prompt))) << session->RowText(9);
  EndWithSignal(*session);
  EXPECT_EQ(FirstAnswerInFile(dir), answer);
}

TEST(KeysOnTerminal, CtrlTShowsTheFunctionKeyRowAndASecondHidesIt) {
  ProgramDirectory dir;
  auto session = AtFirstQuestion(dir);
  session->Type("abc\x14");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.RowText(25).rfind("1       2       3", 0) == 0; }))
      << session->RowText(25);
  const std::string legend = session->RowText(25);
  EXPECT_EQ(legend.substr(72, 2), "10");
  EXPECT_EQ(legend.find_first_not_of(" 0123456789"), std::string::npos);
  EXPECT_TRUE(RowIsPromptThen(*session, 7, kFirstPrompt, "abc"));
  session->Type("\x14");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.RowText(25).find_first_not_of(' ') == std::string::npos; }))
      << session->RowText(25);
  session->Type("d\r");
  ASSERT_TRUE(WaitForRowPrefix(*session, 8, std::string(QuestionTable[1].prompt)));
  EndWithSignal(*session);
  EXPECT_EQ(FirstAnswerInFile(dir), "abcd");
}

}  // namespace
}  // namespace ostrivane::testing
