// Redirected text that is already read goes into the line in one go; what
// the answers, the bells, standard output and the screen show must not
// depend on how much of the input happened to be read at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/run_ending.h"
#include "keyboard/host_input.h"
#include "keyboard/keyboard.h"
#include "keyboard/line_input.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"
#include "screen/screen_seen.h"

#include "recording_console.h"
#include "scripted_input.h"
#include "scripted_keys.h"

namespace ostrivane {
namespace {

struct Outcome {
  std::vector<ByteString> answers;
  bool ranOut = false;
  std::string standardOutput;
  int bells = 0;
  std::string cells;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// With answerKeyFirst the first byte is taken as a key that answers a
// question (the Y/N letter), as the questionnaire polls it.
Outcome AskUntilTheInputEnds(const std::string& input, std::size_t readSize, bool stdoutRedirected,
                             bool answerKeyFirst = false) {
  ConsoleFacts facts;
  facts.stdinRedirected = true;
  facts.stdoutRedirected = stdoutRedirected;
  testing::RecordingConsole console;
  testing::ScriptedKeys keys{testing::ScriptedKeys::AtEnd::WakeUp};
  // A file read through a buffer, readSize bytes a read; 0: no buffer at all.
  testing::ScriptedInput source(input);
  source.readSize = readSize;
  TextScreen screen;
  ScreenWriter writer(screen, console, facts);
  Keyboard keyboard(keys, source, facts);
  screen.ClearScreen();
  Outcome outcome;
  try {
    if (answerKeyFirst) {
      keyboard.PollKey();
      keyboard.LetLineEndFollowAnswerKey();
    }
    for (int question = 0; question < 20; ++question) {
      ByteString answer = "unset";
      LineInput(writer, keyboard, facts, "Q: ", {true, false, question % 3 == 2}, answer);
      outcome.answers.push_back(answer);
    }
  } catch (const RunEnding& ending) {
    if (ending.kind() != RunEnding::Kind::Error) throw;
    outcome.ranOut = ending.code() == 62;
  }
  outcome.standardOutput = console.standardOutput;
  outcome.bells = console.bells;
  outcome.cells = testing::CellBytes(screen);
  return outcome;
}

const std::vector<std::string> kInputs = {
    "12 Main St, Apt 3\r\n\"12 Main St, Apt 3\"\r\nsesame\n",
    std::string(300, 'x') + "\n" + std::string(255, 'y') + "\r\n" + std::string(256, 'z') + "\n",
    "ab\x08" "c\tde\x1b" "fresh\x0B" "HOME\r" + std::string("n\0ul\n", 5) + "\xE9t\xE9\x80\xFF\n",
    "one\rtwo\r\nthree\n\nfour\n\r\n" + std::string(40, ',') + "\n\"open quote, no close\n",
    "  padded  \n\"quoted\"  \n\"quoted\" tail\nlast line cut off",
    "ends in CR\rthen text and LF\nthen CR LF\r\n",
};

class RedirectedTextRun : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RedirectedTextRun, GivesWhatByteByByteInputGives) {
  for (const bool stdoutRedirected : {false, true}) {
    for (std::size_t i = 0; i < kInputs.size(); ++i) {
      const Outcome byteByByte = AskUntilTheInputEnds(kInputs[i], 0, stdoutRedirected);
      const Outcome chunked = AskUntilTheInputEnds(kInputs[i], GetParam(), stdoutRedirected);
      EXPECT_EQ(chunked, byteByByte) << "input " << i << ", standard output redirected: " << stdoutRedirected;
      EXPECT_FALSE(byteByByte.answers.empty()) << "input " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ReadSizes, RedirectedTextRun, ::testing::Values(1, 3, 16, 17, 4096),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

TEST(RedirectedTextRunLimit, A300ByteLineKeepsItsBeginningWhole) {
  // Fifteen batches of 16 fit in 255 bytes; once the sixteenth is refused
  // the rest of the line is too, though its last, short batch would fit.
  const std::string line = std::string(240, 'a') + std::string(48, 'b') + std::string(12, 'c');
  for (const std::size_t readSize : {0, 7, 4096}) {
    SCOPED_TRACE(readSize);
    const Outcome outcome = AskUntilTheInputEnds(line + "\nnext\n", readSize, true);
    ASSERT_EQ(outcome.answers.size(), 2u);
    EXPECT_EQ(outcome.answers[0], std::string(240, 'a'));
    EXPECT_EQ(outcome.answers[1], "next") << "the next line is judged afresh";
    EXPECT_EQ(outcome.bells, 1);
  }
}

// An answers file may put the Y/N letter on a line of its own, or spell it
// out: the rest of its line and the one line end after it (CR LF, LF or
// CR) are the letter's, whatever reads the input brought at once; a second
// line end is an empty answer.
TEST(RedirectedTextRunAfterTheAnswerKey, TheLineEndRightAfterItIsTheKeys) {
  const struct {
    const char* what;
    std::string afterKey;
    std::vector<ByteString> answers;
  } cases[] = {
      {"LF", "\nabc\ndef\n", {"abc", "def"}},
      {"CR LF", "\r\nabc\r\ndef\r\n", {"abc", "def"}},
      {"CR", "\rabc\rdef\r", {"abc", "def"}},
      {"spelt out", "o\nabc\ndef\n", {"abc", "def"}},
      {"spelt out, CR LF", "es \t\x08 \r\nabc\r\ndef\r\n", {"abc", "def"}},
      {"the rest of the line is no answer", "abc\ndef\n", {"def"}},
      {"LF, then an empty line", "\n\nabc\n", {"", "abc"}},
      {"CR, then an empty line ended by CR LF", "\r\r\nabc\n", {"", "abc"}},
      {"LF, then an empty line ended by CR LF", "\n\r\nabc\n", {"", "abc"}},
      {"CR LF, then a lone LF as an empty line", "\r\n\nabc\n", {"", "abc"}},
      {"a blank after it is the rest of its line", " \nabc\n", {"abc"}},
  };
  for (const auto& c : cases) {
    for (const std::size_t readSize : {0, 1, 2, 4096}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(readSize));
      const Outcome outcome = AskUntilTheInputEnds("N" + c.afterKey, readSize, true, true);
      EXPECT_EQ(outcome.answers, c.answers);
      EXPECT_TRUE(outcome.ranOut);
    }
  }
}

TEST(RedirectedTextRunAfterTheAnswerKey, OnlyAnAnswerKeyHoldsALineEnd) {
  // The same bytes without the answer key: the first line end is an empty answer.
  const Outcome outcome = AskUntilTheInputEnds("\nabc\n", 1, true);
  EXPECT_EQ(outcome.answers, (std::vector<ByteString>{"", "abc"}));
}

}  // namespace
}  // namespace ostrivane
