// The editing keys as xterm, the Linux console, rxvt, tmux and kitty send
// them, and what else a terminal sends among the keys (its answers, control
// strings, bracketed pastes), typed into the program's line inputs on a
// pseudo-terminal: what the screen shows and what the answers become.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "program_fixture.h"
#include "questionnaire/script.h"

namespace ostrivane::testing {
namespace {

std::string Csi(const std::string& rest) { return "\x1b[" + rest; }
std::string Ss3(const std::string& rest) { return "\x1bO" + rest; }
std::string Osc(const std::string& rest) { return "\x1b]" + rest; }
std::string Dcs(const std::string& rest) { return "\x1bP" + rest; }
const std::string kSt = "\x1b\\";
const std::string kBel = "\x07";
std::string PasteOf(const std::string& text) { return Csi("200~") + text + Csi("201~"); }


struct TypedAnswer {
  const char* what;
  std::string keys;
  std::string answer;  // as the application file holds it
  std::string shown;   // what the row shows after the prompt
};

const std::array<TypedAnswer, 13>& TypedAnswers() {
  static const std::array<TypedAnswer, 13> answers{{
      {"xterm Left and End", "abc" + Csi("D") + Csi("D") + "X" + Csi("F") + "Z", "aXcZ", "aXcZ"},
      {"application-mode Left and End", "abc" + Ss3("D") + Ss3("D") + "X" + Ss3("F") + "Z", "aXcZ", "aXcZ"},
      {"Linux console Home and Ins", "world" + Csi("1~") + Csi("2~") + "hello ", "hello world", "hello world"},
      {"rxvt Home, Ins and End", "world" + Csi("7~") + Csi("2~") + "hello " + Csi("8~") + "!", "hello world!",
       "hello world!"},
      {"xterm Ctrl-Left", "one three" + Csi("1;5D") + Csi("2~") + "two ", "one two three", "one two three"},
      {"rxvt Ctrl-Left", "one three" + Ss3("d") + Csi("2~") + "two ", "one two three", "one two three"},
      {"Del and both Backspaces", "abXcdd" + Csi("D") + Csi("D") + Csi("D") + Csi("D") + Csi("3~") + Csi("F") + "\x7f\b",
       "abc", "abc"},
      {"xterm Ctrl-End", "keep junk" + Csi("1;5D") + Csi("1;5F"), "keep", "keep"},
      {"rxvt Ctrl-End", "keep junk" + Csi("1;5D") + Csi("8^"), "keep", "keep"},
      {"F-keys of each terminal do nothing", "ab" + Ss3("P") + Csi("[A") + Csi("11~") + Csi("24~") + Csi("1;2P") + "c",
       "abc", "abc"},
      {"unknown sequences and mouse reports type nothing",
       "a" + Csi("99x") + Csi("<0;1;1M") + Csi("M !!") + Csi("I") + "b", "ab", "ab"},
      {"a UTF-8 character in the masked answer", "pa\xc3\xa9ss", "pa\x82ss", "*****"},
      {"Alt-letters and Ctrl-arrows the PC drops", "Z" + Csi("1;5A") + "\x1b" "q" + Csi("1;3B") + "IP", "ZIP", "ZIP"},
  }};
  return answers;
}

// The terminal's answers leave nothing in an answer, however late; a paste
// types its text, and a paste start without its end holds no key back. A
// control string that no question asked for is an Alt key, which the line
// editor drops, and keys: nothing swallows what is typed after it.
const std::array<TypedAnswer, 13>& SentAmongTheKeys() {
  static const std::array<TypedAnswer, 13> answers{{
      {"an OSC to BEL", Osc("0;x") + kBel, "0;x", "0;x"},
      {"a late cursor-style answer after the round", "m" + Dcs("1$r2 q") + kSt + "n", "mn", "mn"},
      {"an OSC title between letters", "a" + Osc("0;pwned") + kBel + "b", "a0;pwnedb", "a0;pwnedb"},
      {"an APC and a PM", std::string("c") + "\x1b_Gi=1;OK" + kSt + "\x1b^pm" + kSt + "d", "cGi=1;OKpmd",
       "cGi=1;OKpmd"},
      {"the answers to the start-up queries", "e" + Csi("?0u") + Csi("?62;22c") + Csi("?2026;2$y") + "f", "ef", "ef"},
      {"a bracketed paste", PasteOf("abc"), "abc", "abc"},
      {"a paste start without its end, then keys", Csi("200~") + "keys", "keys", "keys"},
      {"kitty Esc erases the line", "junk" + Csi("27u") + "kept", "kept", "kept"},
      {"kitty keypad Left", "ab" + Csi("57417u") + "X", "aX", "aX"},
      {"Alt-Shift-P and a letter", "g" + Dcs("h") + "i", "ghi", "ghi"},
      {"an OSC in UTF-8 C1 controls", "i\xc2\x9d" "0;x\xc2\x9c" "j", "i0;xj", "i0;xj"},
      {"a paste into the masked answer", PasteOf("secret"), "secret", "******"},
      {"a colour report to ST", "k" + Osc("11;rgb:0/0/0") + kSt + "l", "k11;rgb:0/0/0l", "k11;rgb:0/0/0l"},
  }};
  return answers;
}

// Starts the program, passes both pictures, answers N to the Y/N question,
// types each answer and checks what its row shows; then checks the file.
void AnswerEveryQuestion(const std::array<TypedAnswer, 13>& answers) {
  ProgramDirectory dir;
  auto session = dir.Start();
  ASSERT_TRUE(ReachYesNoQuestion(*session));
  session->Type("n");

  Application application{'N', {}};
  for (int row = 1; row <= kQuestionCount; ++row) {
    const TypedAnswer& typed = answers[static_cast<std::size_t>(row - 1)];
    SCOPED_TRACE(typed.what);
    const int screenRow = 6 + row;
    ASSERT_TRUE(WaitForRowPrefix(*session, screenRow, QuestionPrompt(row))) << session->RowText(screenRow);
    session->Type(typed.keys);
    EXPECT_TRUE(WaitForRowPrefix(*session, screenRow, QuestionPrompt(row) + typed.shown + "  "))
        << session->RowText(screenRow);
    session->Type("\r");
    application.answers[static_cast<std::size_t>(row - 1)] = typed.answer;
  }
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

TEST(TerminalKeysOnScreen, EachTerminalsEditingKeysEditTheAnswers) { AnswerEveryQuestion(TypedAnswers()); }

TEST(TerminalKeysOnScreen, RepliesTypeNothingPastesTheirTextAndControlStringsTheirKeys) {
  AnswerEveryQuestion(SentAmongTheKeys());
}

TEST(TerminalKeysOnScreen, TheTerminalsAnswersDoNotEndTheWaitForAKey) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.emulatorAnswers = false;  // the answers come only as typed below
  auto session = dir.Start(options);
  ASSERT_TRUE(session->WaitUntil(ShowsFirstPicture));
  session->Type(Csi("?0u") + Csi("?2026;2$y") + Dcs("1$r2 q") + kSt + Csi("?62;22c"));
  const auto showsQuestion = [](const TerminalSession& s) { return s.RowText(6).starts_with(kYesNoQuestion); };
  EXPECT_FALSE(session->WaitUntil(showsQuestion, std::chrono::milliseconds(300))) << "an answer ended the key wait";
  EXPECT_TRUE(PassTheFirstKeyWait(*session));
  session->SendSignal(SIGTERM);
  EXPECT_EQ(session->WaitForExit(), 0);
}

// Alt-Shift-P and a key, in one read: the Alt key is refused with the bell
// and the keys after it are typed, Enter included.
TEST(TerminalKeysOnScreen, EscPAndAKeyAreAnAltKeyAndTheKeysAfterThemAreTyped) {
  ProgramDirectory dir;
  auto session = dir.Start();
  ASSERT_TRUE(ReachFirstQuestion(*session));
  const std::string prompt = QuestionPrompt(1);
  session->Type("abc");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt + "abc"));
  session->Type(Dcs("d"));
  session->Type("efgh");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt + "abcdefgh")) << session->RowText(7);
  EXPECT_EQ(session->bellCount(), 1) << "Alt-P refused";
  session->Type("\r");
  EXPECT_TRUE(WaitForRowPrefix(*session, 8, QuestionPrompt(2))) << session->RowText(8);
  session->SendSignal(SIGTERM);
  EXPECT_EQ(session->WaitForExit(), 0);
}

// Entries whose Delete is DEL and Backspace BS.
TEST(TerminalKeysOnScreen, WhereTheEntrySaysDelIsDeleteDeleteDeletesAndBackspaceBackspaces) {
  for (const std::string term : {"scoansi", "interix", "minix", "sun"}) {
    SCOPED_TRACE(term);
    ProgramDirectory dir;
    const auto session = StartAtFirstQuestionOn(dir, term);
    ASSERT_NE(session, nullptr);
    const std::string prompt = QuestionPrompt(1);
    session->Type("abcd" + Csi("D") + Csi("D") + "\x7f");
    ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt + "abd ")) << "Delete: " << session->RowText(7);
    session->Type("\b");
    EXPECT_TRUE(WaitForRowPrefix(*session, 7, prompt + "ad ")) << "Backspace: " << session->RowText(7);
    session->SendSignal(SIGTERM);
    EXPECT_EQ(session->WaitForExit(), 0);
  }
}

TEST(TerminalKeysOnScreen, ALoneEscErasesTheLineAndEscBeforeALetterIsAlt) {
  ProgramDirectory dir;
  auto session = dir.Start();
  ASSERT_TRUE(ReachYesNoQuestion(*session));
  session->Type("\x1b" "y");  // Alt-Y is no answer to the Y/N question
  session->Type("y");
  const std::string prompt = QuestionPrompt(1);
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt));
  session->Type("junk");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt + "junk"));
  session->Type("\x1b");
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) {
    return s.RowText(7).rfind(prompt + "    ", 0) == 0;
  })) << "the lone Esc never erased the line: " << session->RowText(7);
  session->Type("kept\r");
  ASSERT_TRUE(WaitForRowPrefix(*session, 8, QuestionPrompt(2)));
  EXPECT_EQ(session->RowText(7).rfind(prompt + "kept ", 0), 0u) << session->RowText(7);
  session->SendSignal(SIGTERM);
  ASSERT_EQ(session->WaitForExit(), 0);
  const std::string file = ReadWholeFile(dir / std::string(kApplicationFileName));
  EXPECT_NE(file.find(std::string(kYesNoLabel) + "Y\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find(std::string(QuestionTable[0].label) + "kept\r\n"), std::string::npos) << file;
}

}  // namespace
}  // namespace ostrivane::testing
