// Signals as flags and a wake-up, the ignored ones, and the ones that must
// cut a blocking read short.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <string>

#include "host/input_loop.h"
#include "host/signals.h"
#include "host/terminal_device.h"
#include "in_child.h"

namespace ostrivane {
namespace {

using testing::InChild;

class Signals : public ::testing::Test {
 protected:
  Signals() {
    InstallSignalHandlers();
    TakePendingSignals();
  }
};

bool WakeFdReadable() {
  pollfd pfd{SignalWakeFd(), POLLIN, 0};
  return poll(&pfd, 1, 0) == 1;
}

TEST_F(Signals, EachSignalRaisesItsFlagOnceAndWakesThePoll) {
  struct Case {
    int signal;
    PendingSignals expected;
  };
  const Case cases[] = {
      {SIGINT, {true, false, false, 0}},   {SIGWINCH, {false, true, false, 0}},
      {SIGCONT, {false, false, true, 0}},  {SIGTERM, {false, false, false, SIGTERM}},
      {SIGHUP, {false, false, false, SIGHUP}}, {SIGQUIT, {false, false, false, SIGQUIT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sigabbrev_np(c.signal));
    ASSERT_FALSE(WakeFdReadable());
    raise(c.signal);
    EXPECT_TRUE(WakeFdReadable());
    PendingSignals taken = TakePendingSignals();
    EXPECT_EQ(taken.interrupt, c.expected.interrupt);
    EXPECT_EQ(taken.resized, c.expected.resized);
    EXPECT_EQ(taken.continued, c.expected.continued);
    EXPECT_EQ(taken.termination, c.expected.termination);
    EXPECT_FALSE(taken.stopped) << "none of these is a stop";
    EXPECT_FALSE(WakeFdReadable());
    PendingSignals again = TakePendingSignals();
    EXPECT_FALSE(again.interrupt || again.resized || again.continued || again.termination != 0);
  }
}

TEST_F(Signals, ManySignalsBeforeOneTakeAreGatheredTogether) {
  for (int i = 0; i < 1000; ++i) raise(SIGWINCH);  // more than the pipe holds
  raise(SIGINT);
  PendingSignals taken = TakePendingSignals();
  EXPECT_TRUE(taken.resized);
  EXPECT_TRUE(taken.interrupt);
  EXPECT_FALSE(WakeFdReadable());
}

TEST_F(Signals, BrokenPipeAndFileSizeLimitComeBackAsErrors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  errno = 0;
  EXPECT_EQ(write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(fds[1]);
  struct sigaction disposition {};
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &disposition), 0);
  EXPECT_EQ(disposition.sa_handler, SIG_IGN);
  raise(SIGXFSZ);  // would end the process with its default action
}

TEST_F(Signals, InstallingTwiceKeepsTheSameWakeFd) {
  int fd = SignalWakeFd();
  InstallSignalHandlers();
  EXPECT_EQ(SignalWakeFd(), fd);
  EXPECT_GE(fd, 0);
}

// A blocking read of redirected standard input must return when the run is
// asked to end, so that the ending can run.
TEST(SignalsInChild, TerminationAndInterruptCutABlockingReadShort) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(sig));
    int input[2], ready[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      InstallSignalHandlers();
      ssize_t told = write(ready[1], "r", 1);
      char byte;
      ssize_t n = read(input[0], &byte, 1);
      bool interrupted = n < 0 && errno == EINTR;
      bool flagged = sig == SIGINT ? TakePendingSignals().interrupt : TakePendingSignals().termination == sig;
      _exit(told == 1 && interrupted && flagged ? 0 : 1);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // The child may not have reached its read yet; a signal that comes
    // first leaves it blocked, so keep sending until it has ended.
    int status = 0;
    for (int tries = 0; tries < 500 && waitpid(pid, &status, WNOHANG) == 0; ++tries) {
      kill(pid, sig);
      usleep(10000);
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {input[0], input[1], ready[0], ready[1]}) close(fd);
  }
}

// Every signal whose default action would end the process without a word
// ends the run instead; the first of them is remembered for good.
TEST(SignalsInChild, EverySignalThatWouldEndTheProcessIsATermination) {
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGSTKFLT, SIGIO, SIGRTMIN,
                  SIGRTMIN + 5, SIGRTMAX}) {
    SCOPED_TRACE(sig);
    EXPECT_TRUE(InChild([sig] {
      const bool noneYet = TerminationSignalSoFar() == 0;
      raise(sig);
      const bool taken = TakePendingSignals().termination == sig;
      raise(SIGHUP);
      const bool later = TakePendingSignals().termination == SIGHUP;
      return noneYet && taken && later && TerminationSignalSoFar() == sig;
    }));
  }
}

// A write to a pipe that nobody reads would block for ever; once the run
// is ending on a signal, what cannot go at once is dropped.
TEST(SignalsInChild, AfterATerminationAWriteToAFullPipeIsDroppedNotWaitedFor) {
  EXPECT_TRUE(InChild([] {
    int fds[2];
    if (pipe(fds) != 0) return false;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(fds[1], block.data(), block.size()) > 0) {
    }
    fcntl(fds[1], F_SETFL, 0);
    raise(SIGTERM);
    InputLoop loop;
    return loop.Write(TargetFor(fds[1]), "lost") == WriteOutcome::GivenUp;
  }));
}

// A signal during a write waiting for room cuts it short, and the rest is
// dropped.
TEST(SignalsInChild, ATerminationEndsAWriteThatIsAlreadyBlocked) {
  EXPECT_TRUE(InChild([] {
    int fds[2];
    if (pipe(fds) != 0) return false;
    alarm(1);  // SIGALRM: one of the terminations, in the middle of the write
    const std::string bytes(1 << 20, 'x');
    InputLoop loop;
    const bool all = loop.Write(TargetFor(fds[1]), bytes) == WriteOutcome::Written;
    return !all && TerminationSignalSoFar() == SIGALRM;
  }));
}

}  // namespace
}  // namespace ostrivane
