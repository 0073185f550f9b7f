// The input loop over pipes standing in for the keyboard, redirected
// standard input and a blocked output: what each wait ends on, and what
// it hands to the keyboard and the display on the way.

#include "host/input_loop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "base/run_ending.h"
#include "host/signals.h"
#include "recording_loop_listeners.h"
#include "recording_host.h"
#include "run_ending_of.h"
#include "in_child.h"

namespace ostrivane {
namespace {

using namespace std::chrono_literals;
using testing::EndingOf;
using testing::InChild;
using testing::RecordingLoopDisplay;
using testing::RecordingLoopKeyEvents;
using Verdict = InputLoop::Verdict;

class Pipe {
 public:
  explicit Pipe(int flags = 0) { EXPECT_EQ(pipe2(fds_, flags), 0); }
  ~Pipe() {
    CloseWriter();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }
  void Write(const std::string& bytes) const {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Drain() const {
    char sink[65536];
    while (read(fds_[0], sink, sizeof sink) > 0) {
    }
  }
  void Fill() const {
    const std::string block(4096, 'x');
    while (write(fds_[1], block.data(), block.size()) > 0) {
    }
  }
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// A loop over a keyboard pipe, with recorders for what it hands out.
class InputLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSignalHandlers();
    TakePendingSignals();
    loop_.AttachKeyEvents(&keyboard_);
    loop_.AttachDisplay(&display_);
    loop_.AttachSession(&host_);
  }
  void TearDown() override { TakePendingSignals(); }

  Pipe keys_{O_NONBLOCK};
  Pipe input_;
  InputLoop loop_{keys_.reader()};
  RecordingLoopKeyEvents keyboard_;
  RecordingLoopDisplay display_;
  testing::RecordingHost host_;  // its display flushes are the loop's redraws
};

TEST_F(InputLoopTest, TellsInputTimeoutAndEndAndASignalWinsOverInput) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(loop_.WaitForInput(input_.reader(), 25ms), Wake::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);

  input_.Write("k");
  EXPECT_EQ(loop_.WaitForInput(input_.reader(), 1s), Wake::Input);

  raise(SIGWINCH);
  EXPECT_EQ(loop_.WaitForInput(input_.reader(), 1s), Wake::Signal) << "a signal wins over waiting input";
  EXPECT_EQ(loop_.WaitForInput(-1, 10ms), Wake::Timeout) << "the signal was taken";

  char byte;
  ASSERT_EQ(read(input_.reader(), &byte, 1), 1);
  input_.CloseWriter();
  EXPECT_EQ(loop_.WaitForInput(input_.reader(), 1s), Wake::Closed);
}

TEST_F(InputLoopTest, ASignalDuringTheSleepEndsIt) {
  const pthread_t waiter = pthread_self();
  std::thread sender([waiter] {
    std::this_thread::sleep_for(20ms);
    pthread_kill(waiter, SIGINT);
  });
  const Wake wake = loop_.WaitForInput(-1, 10s);
  sender.join();
  EXPECT_EQ(wake, Wake::Signal);
  EXPECT_EQ(keyboard_.breaks, 1);
}

// One signal in a wait, and what each listener was handed.
struct HandOutCase {
  const char* name;
  int signal;
  bool resized;
  bool continued;
  int breaks;
  int redraws;
};

class SignalHandOut : public InputLoopTest, public ::testing::WithParamInterface<HandOutCase> {};

TEST_P(SignalHandOut, GoesToItsOneListenerAndEndsTheWait) {
  const HandOutCase& c = GetParam();
  raise(c.signal);
  EXPECT_EQ(loop_.WaitForInput(input_.reader(), 1s), Wake::Signal);
  EXPECT_EQ(keyboard_.breaks, c.breaks);
  EXPECT_EQ(host_.displayFlushes, c.redraws);
  if (c.resized || c.continued) {
    ASSERT_EQ(display_.changes.size(), 1u);
    EXPECT_EQ(display_.changes[0].resized, c.resized);
    EXPECT_EQ(display_.changes[0].continued, c.continued);
    EXPECT_FALSE(display_.changes[0].stopped);
  } else {
    EXPECT_TRUE(display_.changes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalHandOut,
                         ::testing::Values(HandOutCase{"SizeChange", SIGWINCH, true, false, 0, 1},
                                           HandOutCase{"Continue", SIGCONT, false, true, 0, 1},
                                           HandOutCase{"Interrupt", SIGINT, false, false, 1, 0}),
                         [](const ::testing::TestParamInfo<HandOutCase>& info) { return info.param.name; });

TEST_F(InputLoopTest, SignalsTakenTogetherAreOneChangeForTheDisplay) {
  raise(SIGWINCH);
  raise(SIGCONT);
  raise(SIGCONT);
  loop_.TakeSignalsNow();
  ASSERT_EQ(display_.changes.size(), 1u);
  EXPECT_TRUE(display_.changes[0].resized);
  EXPECT_TRUE(display_.changes[0].continued);
  EXPECT_EQ(host_.displayFlushes, 0) << "taken at a flush, which draws anyway";
}

TEST_F(InputLoopTest, ABreakTakenAtAFlushEndsTheNextWaitAtOnce) {
  raise(SIGINT);
  loop_.TakeSignalsNow();
  EXPECT_EQ(keyboard_.breaks, 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(loop_.WaitForInput(input_.reader(), 10s), Wake::Signal);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(loop_.WaitForInput(input_.reader(), 10ms), Wake::Timeout) << "and only that wait";
}

TEST(InputLoopInChild, ATerminationEndsTheRunAtTheWaitThatTakesItOrAtTheNextOne) {
  EXPECT_TRUE(InChild([] {
    Pipe input;
    InputLoop loop;
    raise(SIGTERM);
    return EndingOf([&] { loop.WaitForInput(input.reader(), 1s); }) == RunEnding::Termination(SIGTERM);
  })) << "taken in the wait";
  EXPECT_TRUE(InChild([] {
    Pipe input;
    InputLoop loop;
    raise(SIGHUP);
    const bool held = loop.WaitForInput(input.reader(), 1s, InputLoop::OnTermination::Hold) == Wake::Signal &&
                      loop.terminationHeld();
    input.Write("k");
    return held && EndingOf([&] { loop.WaitForInput(input.reader(), 1s); }) == RunEnding::Termination(SIGHUP);
  })) << "held by a wait that may not end the run, then ended by the next, input waiting or not";
  EXPECT_TRUE(InChild([] {
    Pipe input;
    InputLoop loop;
    raise(SIGQUIT);
    loop.TakeSignalsNow();
    return EndingOf([&] { loop.WaitForInput(input.reader(), 1s); }) == RunEnding::Termination(SIGQUIT);
  })) << "taken at a flush";
}

// A stop from the keyboard, then the shell's continue: the display is told
// of both, so that it pushes its keyboard mode again, retakes raw mode and
// redraws.
TEST(InputLoopInChild, AStopAndItsContinueAreOneChangeForTheDisplay) {
  const pid_t pid = fork();
  if (pid == 0) {
    InstallSignalHandlers();
    TakePendingSignals();
    InputLoop loop;
    RecordingLoopDisplay display;
    loop.AttachDisplay(&display);
    raise(SIGTSTP);  // stops here until the continue
    const bool woke = loop.WaitForInput(-1, 5s) == Wake::Signal;
    const bool told = display.changes.size() == 1 && display.changes[0].stopped && display.changes[0].continued;
    _exit(woke && told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  if (WIFSTOPPED(status)) {
    kill(pid, SIGCONT);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A full pipe stands in for the blocked output.
class WaitForRoom : public InputLoopTest {
 protected:
  void SetUp() override {
    InputLoopTest::SetUp();
    output_.Fill();
  }
  Pipe output_{O_NONBLOCK};
};

TEST_F(WaitForRoom, EndsWhenTheReaderMakesRoom) {
  std::thread reader([this] {
    std::this_thread::sleep_for(20ms);
    output_.Drain();
  });
  const InputLoop::Outcome outcome = loop_.WaitForRoom(output_.writer());
  reader.join();
  EXPECT_EQ(outcome.verdict, Verdict::Room);
}

TEST_F(WaitForRoom, HandsTypedKeysToTheKeyboardAndWaitsOnUntilTheyBreakOff) {
  keys_.Write("a");
  keyboard_.onTyped = [this] {
    keys_.Drain();
    if (keyboard_.typedWakes == 2) keyboard_.typed = LoopKeyEvents::Typed::BreakOff;
    if (keyboard_.typedWakes < 2) keys_.Write("\x03");
  };
  EXPECT_EQ(loop_.WaitForRoom(output_.writer()).verdict, Verdict::BreakOff);
  EXPECT_EQ(keyboard_.typedWakes, 2);
}

TEST_F(WaitForRoom, AHungUpKeyboardEndsTheRunAsAHangUp) {
  keys_.CloseWriter();
  keyboard_.typed = LoopKeyEvents::Typed::HungUp;
  const InputLoop::Outcome outcome = loop_.WaitForRoom(output_.writer());
  EXPECT_EQ(outcome.verdict, Verdict::Terminate);
  EXPECT_EQ(outcome.signal, SIGHUP);
}

TEST_F(WaitForRoom, SigintBreaksOffWithoutQueueingABreakKey) {
  raise(SIGINT);
  EXPECT_EQ(loop_.WaitForRoom(output_.writer()).verdict, Verdict::BreakOff);
  EXPECT_EQ(keyboard_.breaks, 0);
}

TEST_F(WaitForRoom, ASizeChangeIsToldToTheDisplayAndTheWaitGoesOn) {
  raise(SIGWINCH);
  std::thread reader([this] {
    std::this_thread::sleep_for(50ms);
    output_.Drain();
  });
  const InputLoop::Outcome outcome = loop_.WaitForRoom(output_.writer());
  reader.join();
  EXPECT_EQ(outcome.verdict, Verdict::Room);
  ASSERT_EQ(display_.changes.size(), 1u);
  EXPECT_TRUE(display_.changes[0].resized);
  EXPECT_EQ(host_.displayFlushes, 0) << "no flush inside a write";
}

TEST(InputLoopInChild, ATerminationDropsTheBlockedWriteAndEndsTheRunAtTheNextWait) {
  EXPECT_TRUE(InChild([] {
    Pipe output(O_NONBLOCK);
    Pipe input;
    output.Fill();
    InputLoop loop;
    raise(SIGTERM);
    const bool dropped = loop.WaitForRoom(output.writer()).verdict == Verdict::Refused;
    return dropped && EndingOf([&] { loop.WaitForInput(input.reader(), 1s); }) == RunEnding::Termination(SIGTERM);
  }));
}

// Ctrl-C gives a waiting write up; nothing is thrown from inside it, and
// the next wait for input ends the run with the break. Every later write
// drops what cannot go at once.
TEST(InputLoopInChild, AWriteThatWaitsInTheLoopIsGivenUpOnCtrlCAndTheNextWaitBreaks) {
  EXPECT_TRUE(InChild([] {
    Pipe keys(O_NONBLOCK);
    Pipe output(O_NONBLOCK);
    Pipe input;
    output.Fill();
    RecordingLoopKeyEvents keyboard;
    keyboard.typed = LoopKeyEvents::Typed::BreakOff;
    InputLoop loop(keys.reader());
    loop.AttachKeyEvents(&keyboard);
    keys.Write("\x03");
    const bool givenUp = loop.Write(TargetFor(output.writer()), std::string(100000, 'y')) == WriteOutcome::GivenUp;
    const bool laterDropped = loop.Write(TargetFor(output.writer()), "later") == WriteOutcome::GivenUp;
    const bool broke = EndingOf([&] { loop.WaitForInput(input.reader(), 1s); }) == RunEnding::Break();
    const bool once = EndingOf([&] { loop.WaitForInput(input.reader(), 10ms); }) != RunEnding::Break();
    loop.AttachKeyEvents(nullptr);
    return givenUp && laterDropped && keyboard.typedWakes == 1 && broke && once;
  }));
}

// In the ending a waiting write gives way to what would end a wait: any
// key, Ctrl-C, a hang-up, a termination. Nothing then ends the run again.
struct GivingWay {
  const char* name;
  LoopKeyEvents::Typed typed;  // what the keyboard says of the bytes
  int signal;                 // else raised
};

class EndingWrite : public ::testing::TestWithParam<GivingWay> {};

TEST_P(EndingWrite, GivesWayAndEndsNoLaterWait) {
  const GivingWay way = GetParam();
  EXPECT_TRUE(InChild([way] {
    Pipe keys(O_NONBLOCK);
    Pipe output(O_NONBLOCK);
    Pipe input;
    output.Fill();
    RecordingLoopKeyEvents keyboard;
    keyboard.typed = way.typed;
    keyboard.onTyped = [&] { keys.Drain(); };
    InputLoop loop(keys.reader());
    loop.AttachKeyEvents(&keyboard);
    loop.BeginEnding();
    if (way.signal != 0) {
      raise(way.signal);
    } else {
      keys.Write("k");
    }
    const bool givenUp = loop.Write(TargetFor(output.writer()), std::string(100000, 'y')) == WriteOutcome::GivenUp;
    const bool laterDropped = loop.Write(TargetFor(output.writer()), "later") == WriteOutcome::GivenUp;
    const std::optional<RunEnding> next = EndingOf([&] { loop.WaitForInput(input.reader(), 10ms); });
    loop.AttachKeyEvents(nullptr);
    const bool endsNoWait = way.signal == SIGTERM ? next == RunEnding::Termination(SIGTERM) : !next.has_value();
    const bool breakQueuedForThePrompt = way.signal != SIGINT || keyboard.breaks == 1;
    return givenUp && laterDropped && endsNoWait && breakQueuedForThePrompt;
  })) << way.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndingWrite,
    ::testing::Values(GivingWay{"AKey", LoopKeyEvents::Typed::Keys, 0},
                      GivingWay{"CtrlC", LoopKeyEvents::Typed::BreakOff, 0},
                      GivingWay{"HangUp", LoopKeyEvents::Typed::HungUp, 0},
                      GivingWay{"Sigint", LoopKeyEvents::Typed::Keys, SIGINT},
                      GivingWay{"Termination", LoopKeyEvents::Typed::Keys, SIGTERM}),
    [](const ::testing::TestParamInfo<GivingWay>& info) { return info.param.name; });

// Outside the ending a key typed while a write waits is queued and the
// write goes on waiting until there is room.
TEST_F(WaitForRoom, AKeyOutsideTheEndingIsQueuedAndTheWriteGoesOn) {
  keys_.Write("a");
  keyboard_.onTyped = [this] { keys_.Drain(); };
  std::thread reader([this] {
    std::this_thread::sleep_for(50ms);
    output_.Drain();
  });
  const WriteOutcome outcome = loop_.Write(TargetFor(output_.writer()), "more");
  reader.join();
  EXPECT_EQ(outcome, WriteOutcome::Written);
  EXPECT_EQ(keyboard_.typedWakes, 1);
}

}  // namespace
}  // namespace ostrivane
