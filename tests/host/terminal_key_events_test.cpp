#include "host/terminal_key_events.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_ending.h"
#include "host/input_loop.h"
#include "host/signals.h"
#include "host/terminal_device.h"
#include "keyboard/keyboard.h"
#include "run_ending_of.h"
#include "scripted_input.h"
#include "scripted_keys.h"

namespace ostrivane {
namespace {

using testing::EndingOf;

constexpr int kPollLimitMs = 5000;
constexpr int kMostWakes = 20;

// The keyboard on the slave side of a pseudo-terminal; the test types on
// the master side as the terminal emulator would.
class TerminalKeyEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSignalHandlers();
    TakePendingSignals();
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    device_.emplace(TerminalChoice{-1, slave_, false});
    loop_.emplace(slave_);
    loop_->SetRedraw([this] { ++redraws_; });
    keyboard_.emplace(*device_, *loop_, KeyDecoderOptions{}, [this] { ++flushes_; });
    keyboard_->SetReplyHandler([this](const TerminalReply& reply) { replies_.push_back(reply); });
  }

  void TearDown() override {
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
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Until what was typed can be read on the keyboard's side.
  void AwaitTypedBytes() {
    pollfd keyboard{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&keyboard, 1, kPollLimitMs), 1) << "the typed bytes never arrived";
  }

  // The next event, sleeping as the key poll does.
  std::optional<KeyEvent> NextEvent() {
    for (int wake = 0; wake < kMostWakes; ++wake) {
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
  int flushes_ = 0;
  int redraws_ = 0;
  std::vector<TerminalReply> replies_;
};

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
  EXPECT_EQ(NextEvent(), (KeyEvent{0, 0x73}));
  Type("\xc3\xa9");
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
  EXPECT_EQ(flushes_, 1);
}

TEST_F(TerminalKeyEventsTest, ALoneEscIsTheEscKeyAfterThePause) {
  Type("\x1b");
  AwaitTypedBytes();
  EXPECT_EQ(keyboard_->TakeQueuedEvent(), std::nullopt) << "a sequence may still follow";
  EXPECT_EQ(NextEvent(), (KeyEvent{0x1B, 0x01}));
}

TEST_F(TerminalKeyEventsTest, SigintIsQueuedAsTheBreakEvent) {
  raise(SIGINT);
  EXPECT_EQ(keyboard_->WaitForActivity(), kBreakEvent);
}

TEST_F(TerminalKeyEventsTest, ASizeChangeRedrawsAndWakesWithoutAKey) {
  raise(SIGWINCH);
  EXPECT_EQ(keyboard_->WaitForActivity(), std::nullopt);
  EXPECT_EQ(redraws_, 1);
}

TEST_F(TerminalKeyEventsTest, ATerminationSignalEndsTheWait) {
  raise(SIGTERM);
  EXPECT_EQ(EndingOf([&] { keyboard_->WaitForActivity(); }), RunEnding::Termination(SIGTERM)) << "the wait went on";
}

TEST_F(TerminalKeyEventsTest, AHungUpTerminalEndsTheWaitInsteadOfSpinning) {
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
  Type("def\x1b[");
  AwaitTypedBytes();
  keyboard_->DiscardTypeAhead();
  Type("x");
  EXPECT_EQ(NextEvent(), (KeyEvent{'x', 0x2D}));
}

TEST_F(TerminalKeyEventsTest, RepliesGoToTheHandlerAndWakeWithoutAKey) {
  Type(kStartUpAnswers);
  AwaitTypedBytes();
  EXPECT_EQ(keyboard_->WaitForActivity(), std::nullopt);
  EXPECT_EQ(replies_, StartUpReplies());
  Type("q");
  EXPECT_EQ(NextEvent(), (KeyEvent{'q', 0x10}));
  EXPECT_EQ(replies_.size(), StartUpReplies().size()) << "a key is no reply";
}

TEST_F(TerminalKeyEventsTest, AReplyAmongDiscardedTypeAheadStillReachesTheHandler) {
  Type("ab" + std::string(kStartUpAnswers) + "c\x1bP1$r");
  AwaitTypedBytes();
  keyboard_->DiscardTypeAhead();
  EXPECT_EQ(replies_, StartUpReplies());
  Type("4 q\x1b\\x");
  EXPECT_EQ(NextEvent(), (KeyEvent{'x', 0x2D})) << "the rest of a reply cut by the discard is not typed";
  ASSERT_EQ(replies_.size(), StartUpReplies().size() + 1);
  EXPECT_EQ(replies_.back(), (TerminalReply{TerminalReply::Kind::CursorStyle, 4, 0}));
}

TEST_F(TerminalKeyEventsTest, AKittyEscArrivesWithoutThePause) {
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
  for (int poll = 0; poll < kMostWakes && key.empty(); ++poll) key = keyboard.PollKey();
  EXPECT_EQ(key, (ByteString{'\0', '\x86'}));
}

}  // namespace
}  // namespace ostrivane
