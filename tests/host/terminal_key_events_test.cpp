/*
 * Types bytes on the master side of a pseudo-terminal and checks the key events and terminal
 * replies that TerminalKeyEvents makes of them on the slave side. Keys come out of
 * TakeQueuedEvent, which does not sleep, or WaitForActivity, which may; replies go to
 * RecordingAnswers and wake the wait without a key. Two recording hosts tell a flush before a
 * sleep from a redraw after a size change. AnswerRoundTest adds an open round of questions, whose
 * state and age decide whether an unfinished Esc is held as the start of an answer or becomes a
 * key.
 */
#include "host/terminal_key_events.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_ending.h"
#include "host/input_loop.h"
#include "host/signals.h"
#include "host/terminal_device.h"
#include "terminal/answer_wait.h"
#include "keyboard/keyboard.h"
#include "recording_host.h"
#include "run_ending_of.h"
#include "scripted_input.h"
#include "scripted_keys.h"

namespace ostrivane {
namespace {

using testing::EndingOf;

// These two limits turn a hang into a failed test: one bounds the wait for typed bytes, the other
// the wakes that bring no key.
constexpr int kPollLimitMs = 5000;
constexpr int kMostWakes = 20;

// The keyboard on the slave side of a pseudo-terminal; the test types on
// the master side as the terminal emulator would.
class TerminalKeyEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSignalHandlers();
    // Drops signals left pending from earlier, which would otherwise wake this test's first wait.
    TakePendingSignals();
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    device_.emplace(TerminalChoice{-1, slave_, false});
    loop_.emplace(slave_);
    loop_->AttachSession(&loopHost_);
    // Built last, because it is handed references to the device and the loop.
    keyboard_.emplace(*device_, *loop_, KeyDecoderOptions{}, keysHost_, answers_);
  }

  void TearDown() override {
    // The reverse of SetUp: the keyboard goes before the loop and device it refers to, and the
    // device before its descriptor is closed, since its end sets the terminal back to cooked mode.
    keyboard_.reset();
    loop_.reset();
    device_.reset();
    close(slave_);
    CloseTerminal();
    TakePendingSignals();
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void CloseTerminal() {
    // A test may hang up early; the -1 then keeps TearDown from closing the same number twice.
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Until what was typed can be read on the keyboard's side.
  void AwaitTypedBytes() {
    // Polling takes nothing out of the tty, so the bytes are still there for the keyboard to read.
    pollfd keyboard{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&keyboard, 1, kPollLimitMs), 1) << "the typed bytes never arrived";
  }

  // The next event, sleeping as the key poll does.
  std::optional<KeyEvent> NextEvent() {
    for (int wake = 0; wake < kMostWakes; ++wake) {
      // The queue is asked first, so that a key already read is not slept over. A wake may bring
      // no key, as after a size change or a reply, and then the loop goes round again.
      if (std::optional<KeyEvent> event = keyboard_->TakeQueuedEvent()) return event;
      if (std::optional<KeyEvent> event = keyboard_->WaitForActivity()) return event;
    }
    return std::nullopt;
  }

  int master_ = -1;
  int slave_ = -1;
  std::optional<TerminalDevice> device_;
  std::optional<InputLoop> loop_;
  std::optional<TerminalKeyEvents> keyboard_;
  // The answers' side: every reply recorded; the round open while roundOpen
  // says so.
  struct RecordingAnswers final : ReplyReceiver {
    void TakeReply(const TerminalReply& reply) override { replies.push_back(reply); }
    // The empty function is tested first, since calling it would throw; a test that sets none has
    // a closed round.
    bool awaitingReplies() const override { return roundOpen && roundOpen(); }
    std::vector<TerminalReply> replies;
    std::function<bool()> roundOpen;
  };

  testing::RecordingHost keysHost_;  // flushed by the key events before a sleep
  testing::RecordingHost loopHost_;  // flushed by the loop: a redraw
  RecordingAnswers answers_;
  // These references bind to members of the objects above, so they have to be declared after them.
  int& flushes_ = keysHost_.displayFlushes;
  int& redraws_ = loopHost_.displayFlushes;
  std::vector<TerminalReply>& replies_ = answers_.replies;
};

// The same four answers that StartUpReplies lists decoded, in the same order. Of the device
// attributes 62;22 just the first number is kept, and a cursor style arrives as a string between
// ESC P and ESC \.
constexpr std::string_view kStartUpAnswers = "\x1b[?0u\x1b[?2026;2$y\x1bP1$r2 q\x1b\\\x1b[?62;22c";

const std::vector<TerminalReply>& StartUpReplies() {
  static const std::vector<TerminalReply> replies = {{TerminalReply::Kind::KeyboardFlags, 0, 0},
                                                     {TerminalReply::Kind::ModeReport, 2026, 2},
                                                     {TerminalReply::Kind::CursorStyle, 2, 0},
                                                     {TerminalReply::Kind::DeviceAttributes, 62, 0}};
  return replies;
}

TEST_F(TerminalKeyEventsTest, TypedSequencesArriveAsPcKeyEvents) {
  Type("\x1b[1;5D");
  // An event is a character and a scan code, with character 0 for a key that has none: modifier 5
  // and final D make Ctrl-Left, scan code 0x73.
  EXPECT_EQ(NextEvent(), (KeyEvent{0, 0x73}));
  Type("\xc3\xa9");
  // The two UTF-8 bytes of é become one PC character, 0x82, with no scan code.
  EXPECT_EQ(NextEvent(), (KeyEvent{0x82, 0}));
  Type("\r");
  EXPECT_EQ(NextEvent(), (KeyEvent{0x0D, 0x1C})) << "raw mode: no CR to LF translation";
  Type("\x03");
  EXPECT_EQ(NextEvent(), (KeyEvent{0x03, 0x2E})) << "raw mode: Ctrl-C is a byte, not a signal";
}

TEST_F(TerminalKeyEventsTest, TypeAheadIsTakenWithoutSleeping) {
  Type("ab");
  AwaitTypedBytes();
  EXPECT_EQ(keyboard_->TakeQueuedEvent(), (KeyEvent{'a', 0x1E}));
  EXPECT_EQ(keyboard_->TakeQueuedEvent(), (KeyEvent{'b', 0x30}));
  EXPECT_EQ(keyboard_->TakeQueuedEvent(), std::nullopt);
  EXPECT_EQ(flushes_, 0);
}

TEST_F(TerminalKeyEventsTest, TheDisplayIsFlushedBeforeTheSleep) {
  Type("q");
  EXPECT_EQ(keyboard_->WaitForActivity(), (KeyEvent{'q', 0x10}));
  // Flushed although the key was already typed: the flush comes before the wait looks for input.
  EXPECT_EQ(flushes_, 1);
}

TEST_F(TerminalKeyEventsTest, ALoneEscIsTheEscKeyAfterThePause) {
  Type("\x1b");
  AwaitTypedBytes();
  EXPECT_EQ(keyboard_->TakeQueuedEvent(), std::nullopt) << "a sequence may still follow";
  EXPECT_EQ(NextEvent(), (KeyEvent{0x1B, 0x01}));
}

TEST_F(TerminalKeyEventsTest, SigintIsQueuedAsTheBreakEvent) {
  // raise returns after the handler has run, so the signal is already pending when the wait
  // begins.
  raise(SIGINT);
  EXPECT_EQ(keyboard_->WaitForActivity(), kBreakEvent);
}

TEST_F(TerminalKeyEventsTest, ASizeChangeRedrawsAndWakesWithoutAKey) {
  raise(SIGWINCH);
  EXPECT_EQ(keyboard_->WaitForActivity(), std::nullopt);
  // Counted on the loop's host, not on the one the key events flush before a sleep.
  EXPECT_EQ(redraws_, 1);
}

TEST_F(TerminalKeyEventsTest, ATerminationSignalEndsTheWait) {
  raise(SIGTERM);
  EXPECT_EQ(EndingOf([&] { keyboard_->WaitForActivity(); }), RunEnding::Termination(SIGTERM)) << "the wait went on";
}

TEST_F(TerminalKeyEventsTest, AHungUpTerminalEndsTheWaitInsteadOfSpinning) {
  // With the master closed, poll on the slave returns at once each time, so a wait that ignored
  // the hang-up would not sleep again.
  CloseTerminal();
  EXPECT_EQ(EndingOf([&] {
              for (int wake = 0; wake < kMostWakes; ++wake) keyboard_->WaitForActivity();
            }),
            RunEnding::Termination(SIGHUP))
      << "the wait kept waking with nothing";
}

TEST_F(TerminalKeyEventsTest, DiscardTypeAheadDropsQueuedEventsAndUnreadBytes) {
  Type("abc");
  AwaitTypedBytes();
  ASSERT_EQ(keyboard_->TakeQueuedEvent(), (KeyEvent{'a', 0x1E}));  // b and c are queued now
  // The unfinished ESC [ checks that the discard also forgets a half-read sequence; otherwise the
  // x below would be taken as its end.
  Type("def\x1b[");
  AwaitTypedBytes();
  keyboard_->DiscardTypeAhead();
  Type("x");
  EXPECT_EQ(NextEvent(), (KeyEvent{'x', 0x2D}));
}

TEST_F(TerminalKeyEventsTest, AKittyEscArrivesWithoutThePause) {
  // The final u completes the sequence, so there is nothing left to wait for, unlike after a bare
  // ESC.
  Type("\x1b[27u");
  AwaitTypedBytes();
  EXPECT_EQ(keyboard_->TakeQueuedEvent(), (KeyEvent{0x1B, 0x01}));
}

TEST_F(TerminalKeyEventsTest, TheKeyPollSkipsABreakAndSleepsWhenNothingCame) {
  testing::ScriptedInput unused;
  const ConsoleFacts facts;
  Keyboard keyboard(*keyboard_, unused, facts);
  raise(SIGWINCH);
  EXPECT_EQ(keyboard.PollKey(), "") << "a wake without a key is an empty poll";
  raise(SIGINT);
  EXPECT_EQ(keyboard.PollKey(), "") << "the break is passed over";
  Type("\x1b[24~");
  ByteString key;
  // A poll may come back empty before the sequence is complete, hence the loop. A key without a
  // character is returned as a zero byte and its scan code, here 0x86 for F12.
  for (int poll = 0; poll < kMostWakes && key.empty(); ++poll) key = keyboard.PollKey();
  EXPECT_EQ(key, (ByteString{'\0', '\x86'}));
}

// ---- The start-up round's answers, however late ----------------------------

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class AnswerRoundTest : public TerminalKeyEventsTest {
 protected:
  // The questions went out `ago`; the round stays open until the device
  // attributes come.
  void QuestionsSent(milliseconds ago) {
    // Looks through the recorded replies at each call, so the round closes as soon as the device
    // attributes are recorded and opens again if a test clears the replies.
    answers_.roundOpen = [this] {
      for (const TerminalReply& reply : replies_) {
        if (reply.kind == TerminalReply::Kind::DeviceAttributes) return false;
      }
      return true;
    };
    // Dating the questions back puts the round at any age without sleeping that long.
    keyboard_->AwaitAnswers(Clock::now() - ago);
  }

  // Typed and read, then a pause well past the Esc wait.
  void TypeThenPause(std::string_view bytes) {
    Type(bytes);
    AwaitTypedBytes();
    // Reads the bytes before the pause begins, so that the pause falls inside a sequence the
    // keyboard has already started.
    EXPECT_EQ(keyboard_->WaitForActivity(), std::nullopt);
    std::this_thread::sleep_for(milliseconds(200));
  }

  // Types the bytes one at a time, `gap` apart, as a slow link brings them;
  // no key may come out meanwhile.
  void TypeSlowly(std::string_view bytes, milliseconds gap) {
    for (const char byte : bytes) {
      std::this_thread::sleep_for(gap);
      Type(std::string_view(&byte, 1));
      // The byte before was read by TakeQueuedEvent, so this waits for the new one.
      AwaitTypedBytes();
      EXPECT_EQ(keyboard_->TakeQueuedEvent(), std::nullopt) << "a key out of an answer, at byte " << byte;
    }
  }
};

TEST_F(AnswerRoundTest, RepliesGoToTheHandlerAndWakeWithoutAKey) {
  QuestionsSent(milliseconds(0));
  Type(kStartUpAnswers);
  AwaitTypedBytes();
  EXPECT_EQ(keyboard_->WaitForActivity(), std::nullopt);
  EXPECT_EQ(replies_, StartUpReplies());
  Type("q");
  EXPECT_EQ(NextEvent(), (KeyEvent{'q', 0x10}));
  EXPECT_EQ(replies_.size(), StartUpReplies().size()) << "a key is no reply";
}

TEST_F(AnswerRoundTest, AReplyAmongDiscardedTypeAheadStillReachesTheHandler) {
  QuestionsSent(milliseconds(0));
  // The discard meets three keys, two whole replies and the start of a third: a, b and c are
  // dropped, the two replies delivered, and ESC P 1 $ r is kept for its rest.
  Type("ab\x1b[?0u\x1b[?2026;2$yc\x1bP1$r");
  AwaitTypedBytes();
  keyboard_->DiscardTypeAhead();
  EXPECT_EQ(replies_, (std::vector<TerminalReply>{StartUpReplies()[0], StartUpReplies()[1]}));
  Type("4 q\x1b\\\x1b[?62;22cx");
  EXPECT_EQ(NextEvent(), (KeyEvent{'x', 0x2D})) << "the rest of a reply cut by the discard is not typed";
  ASSERT_EQ(replies_.size(), 4U);
  EXPECT_EQ(replies_[2], (TerminalReply{TerminalReply::Kind::CursorStyle, 4, 0}));
  EXPECT_EQ(replies_[3], StartUpReplies()[3]);
}

TEST_F(AnswerRoundTest, AnAnswersEscWaitsForItsRestWhileTheRoundIsOpen) {
  QuestionsSent(milliseconds(0));
  Type("\x1b");
  AwaitTypedBytes();
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(keyboard_->TakeQueuedEvent(), std::nullopt) << "the Esc wait ended the answer's Esc";
  Type("[?62;22cq");
  EXPECT_EQ(NextEvent(), (KeyEvent{'q', 0x10}));
  EXPECT_EQ(replies_, (std::vector<TerminalReply>{{TerminalReply::Kind::DeviceAttributes, 62, 0}}));
}

TEST_F(AnswerRoundTest, AnswersThreeSecondsLateAByteEvery100MsAreNoKeys) {
  QuestionsSent(milliseconds(3000));
  // These 30 bytes take another three seconds, so the last comes about six seconds after the
  // questions.
  TypeSlowly("\x1b[?2026;2$y\x1bP1$r2 q\x1b\\\x1b[?62;22c", milliseconds(100));
  Type("y");
  EXPECT_EQ(NextEvent(), (KeyEvent{'y', 0x15}));
  const std::vector<TerminalReply> expected = {{TerminalReply::Kind::ModeReport, 2026, 2},
                                               {TerminalReply::Kind::CursorStyle, 2, 0},
                                               {TerminalReply::Kind::DeviceAttributes, 62, 0}};
  EXPECT_EQ(replies_, expected);
}

TEST_F(AnswerRoundTest, OnceTheRoundHasClosedEscPIsAnAltKeyAndWhatFollowsIsTyped) {
  QuestionsSent(milliseconds(0));
  // The device attributes alone close the round; the answers that did not come are no longer
  // waited for.
  Type("\x1b[?62;22c");
  AwaitTypedBytes();
  EXPECT_EQ(keyboard_->WaitForActivity(), std::nullopt);
  ASSERT_EQ(replies_.size(), 1U);
  Type("\x1bPd");
  // In an open round ESC P would begin an answer string and swallow the d.
  EXPECT_EQ(NextEvent(), (KeyEvent{0, 0x19})) << "Alt-P";
  EXPECT_EQ(NextEvent(), (KeyEvent{'d', 0x20}));
}

TEST_F(AnswerRoundTest, AnEscIsTheKeyAgainOnceTheAnswersAreGivenUp) {
  QuestionsSent(AnswerWait::kGivenUp + milliseconds(1));
  Type("\x1b");
  EXPECT_EQ(NextEvent(), (KeyEvent{0x1B, 0x01}));
  Type("\x1bPd");
  EXPECT_EQ(NextEvent(), (KeyEvent{0, 0x19})) << "no answer string is awaited any more";
  EXPECT_EQ(NextEvent(), (KeyEvent{'d', 0x20}));
}

// After the give-up only the Esc wait holds a start, yet an answer is known
// by its form: whole, or cut by a pause after ESC P 1 or ESC [, its rest
// is no key; Alt-Shift-P and keys cut the same way stay keys.
TEST_F(AnswerRoundTest, AfterTheGiveUpALateAnswerWholeOrCutIsNoKey) {
  // No device attributes come in this test, so roundOpen stays true throughout; it is the age of
  // the questions that ends the waiting.
  QuestionsSent(AnswerWait::kGivenUp + milliseconds(1));
  Type("\x1bP1$r2 q\x1b\\\x1b[?2026;2$y");
  AwaitTypedBytes();
  EXPECT_EQ(keyboard_->WaitForActivity(), std::nullopt);
  for (const auto& [start, rest] : {std::pair{"\x1bP1", "$r2 q\x1b\\"}, std::pair{"\x1b[", "?2026;2$y"}}) {
    TypeThenPause(start);
    // The + 1 skips the ESC, which would upset the printed message.
    EXPECT_EQ(keyboard_->WaitForActivity(), std::nullopt) << "the pause made a key of " << start + 1;
    Type(rest);
    AwaitTypedBytes();
    EXPECT_EQ(keyboard_->TakeQueuedEvent(), std::nullopt) << "the rest of " << start + 1 << " was typed";
  }
  TypeThenPause("\x1bP1");
  // An x cannot follow ESC P 1 in an answer, so the bytes held back come out as keys, in the order
  // typed.
  Type("x");
  EXPECT_EQ(NextEvent(), (KeyEvent{0, 0x19})) << "Alt-P";
  EXPECT_EQ(NextEvent(), (KeyEvent{'1', 0x02}));
  EXPECT_EQ(NextEvent(), (KeyEvent{'x', 0x2D}));
  const std::vector<TerminalReply> expected = {{TerminalReply::Kind::CursorStyle, 2, 0},
                                               {TerminalReply::Kind::ModeReport, 2026, 2},
                                               {TerminalReply::Kind::CursorStyle, 2, 0}};
  EXPECT_EQ(replies_, expected) << "a late answer, whole or held across the pause, still reaches the display";
}

// The ending reads late answers for as long as the round still waits for
// them, not only for its own short limit; once they are given up, the limit.
TEST_F(AnswerRoundTest, TheEndingsReadOfLateAnswersLastsAsLongAsTheRoundWaits) {
  for (const bool givenUp : {false, true}) {
    SCOPED_TRACE(givenUp ? "given up" : "still awaited");
    // Clearing the replies also reopens the round, which the first pass closed.
    replies_.clear();
    QuestionsSent(givenUp ? AnswerWait::kGivenUp : milliseconds(0));
    std::thread terminal([this] {
      // Well past the 100 ms limit below: while the round is open the read goes on and gets the
      // answer, but once given up it returns before the answer is typed.
      std::this_thread::sleep_for(milliseconds(600));
      Type("\x1b[?62;22c");
    });
    keyboard_->ReadRepliesUntil([this] { return !replies_.empty(); }, milliseconds(100));
    // Joined before the count, so that in the given-up pass the answer has been typed and is still
    // not among the replies.
    terminal.join();
    EXPECT_EQ(replies_.size(), givenUp ? 0U : 1U);
    keyboard_->DiscardTypeAhead();
  }
}

// ---- Keys typed before raw mode ----------------------------------------------

TEST_F(TerminalKeyEventsTest, KeysTypedWhileTheTerminalWasCookedKeepTheirEnter) {
  keyboard_.reset();
  loop_.reset();
  device_.reset();  // the terminal cooked again, as before the program
  termios cooked{};
  ASSERT_EQ(tcgetattr(slave_, &cooked), 0);
  ASSERT_NE(cooked.c_iflag & ICRNL, 0U) << "the tty turns CR into LF";
  Type("ab\rc\r");
  int waiting = 0;
  // Looks for at most about a second. A cooked tty counts finished lines as waiting, here "ab" and
  // "c" with an LF each: 3 + 2 = 5 bytes.
  for (int look = 0; look < 200 && waiting < 5; ++look) {
    std::this_thread::sleep_for(milliseconds(5));
    ASSERT_EQ(ioctl(slave_, FIONREAD, &waiting), 0);
  }
  ASSERT_EQ(waiting, 5) << "both typed lines reached the tty, each ended by LF";
  // The switch to raw mode happens here, with the five bytes still unread in the tty.
  device_.emplace(TerminalChoice{-1, slave_, false});
  loop_.emplace(slave_);
  keyboard_.emplace(*device_, *loop_, KeyDecoderOptions{}, keysHost_, answers_);
  constexpr KeyEvent kEnter{0x0D, 0x1C};
  // Both LFs must come out as Enter, because the tty made them from CRs; the LF typed below, after
  // the switch, keeps its own character 0x0A.
  for (const KeyEvent expected : {KeyEvent{'a', 0x1E}, KeyEvent{'b', 0x30}, kEnter, KeyEvent{'c', 0x2E}, kEnter}) {
    EXPECT_EQ(NextEvent(), expected);
  }
  Type("\n");
  EXPECT_EQ(NextEvent(), (KeyEvent{0x0A, 0x1C})) << "in raw mode an LF is Ctrl-Enter as ever";
}

}  // namespace
}  // namespace ostrivane
