// The terminal device on a pseudo-terminal pair: raw mode and its exact
// undoing, reads that never block, the wait, writes that say when they must wait,
// and the choice of terminals at start-up.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "host/input_loop.h"
#include "host/signals.h"
#include "host/terminal_device.h"

namespace ostrivane {
namespace {

using namespace std::chrono_literals;

// Until `fd` has bytes to read, or the limit passes.
bool Readable(int fd, std::chrono::milliseconds limit) {
  pollfd target{fd, POLLIN, 0};
  return poll(&target, 1, static_cast<int>(limit.count())) == 1 && (target.revents & POLLIN) != 0;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

class PseudoTerminal : public ::testing::Test {
 protected:
  PseudoTerminal() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) < 0) ADD_FAILURE() << "openpty";
    tcgetattr(slave_, &original_);
  }
  ~PseudoTerminal() override {
    close(master_);
    close(slave_);
  }
  termios Now() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  std::string ReadMaster() {
    std::string bytes;
    char buffer[4096];
    pollfd pfd{master_, POLLIN, 0};
    while (poll(&pfd, 1, 50) > 0) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  TerminalChoice OnSlave() const { return TerminalChoice{slave_, slave_, false}; }

  int master_ = -1;
  int slave_ = -1;
  termios original_{};
};

TEST_F(PseudoTerminal, RawModeTakesEveryKeyAsItIsTyped) {
  TerminalDevice device(OnSlave());
  termios raw = Now();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_EQ(raw.c_cc[VTIME], 0);

  // Ctrl-C, Ctrl-Z, Ctrl-\, Ctrl-S, Ctrl-Q, CR, Ctrl-V and an 8-bit byte.
  const std::string typed = "\x03\x1a\x1c\x13\x11\r\x16\xe9";
  ASSERT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ASSERT_TRUE(Readable(device.keyboardFd(), 1s));
  std::uint8_t buffer[64];
  std::size_t n = device.ReadAvailable(buffer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), typed);
  EXPECT_EQ(ReadMaster(), "") << "nothing is echoed";
}

TEST_F(PseudoTerminal, ReadingWithNothingTypedGivesNothingAtOnce) {
  TerminalDevice device(OnSlave());
  std::uint8_t buffer[16];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(device.ReadAvailable(buffer), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(PseudoTerminal, RestoreGivesTheSavedSettingsBackOnceAndOnlyOnce) {
  {
    TerminalDevice device(OnSlave());
    ASSERT_FALSE(SameSettings(Now(), original_));
    device.Restore();
    EXPECT_TRUE(SameSettings(Now(), original_));
    EXPECT_TRUE(device.restored());

    // Settings the user makes after the ending stay; neither a second
    // Restore, nor a late raw mode, nor the destructor touch them.
    termios later = original_;
    later.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(slave_, TCSANOW, &later);
    device.Restore();
    device.ReapplyRawMode();
    EXPECT_TRUE(SameSettings(Now(), later));
  }
  termios later = Now();
  EXPECT_EQ(later.c_lflag & ECHO, 0u);
  EXPECT_NE(later.c_lflag & ICANON, 0u);
}

TEST_F(PseudoTerminal, DestructorRestores) {
  { TerminalDevice device(OnSlave()); }
  EXPECT_TRUE(SameSettings(Now(), original_));
}

TEST_F(PseudoTerminal, DisplayAndKeyboardOnOneTerminalThroughTwoDescriptors) {
  // Standard input and /dev/tty are often one terminal: its settings must
  // be saved once, before raw mode, or the ending would restore raw mode.
  int second = open(ptsname(master_), O_RDWR | O_NOCTTY);
  ASSERT_GE(second, 0);
  {
    TerminalDevice device(TerminalChoice{second, slave_, false});
    EXPECT_EQ(Now().c_lflag & ICANON, 0u);
  }
  EXPECT_TRUE(SameSettings(Now(), original_));
  close(second);
}

TEST_F(PseudoTerminal, ReapplyRawModeAfterTheShellTookTheTerminalBack) {
  TerminalDevice device(OnSlave());
  termios raw = Now();
  tcsetattr(slave_, TCSANOW, &original_);
  device.ReapplyRawMode();
  EXPECT_TRUE(SameSettings(Now(), raw));
}

// `cat | ostrivane` on a terminal: the terminal is drawn on but not read
// for keys, so Ctrl-C, echo and whole lines stay its reader's.
TEST_F(PseudoTerminal, ADisplayThatIsNotTheKeyboardLosesOnlyOutputProcessing) {
  {
    TerminalDevice device(TerminalChoice{slave_, -1, false});
    const termios drawing = Now();
    EXPECT_EQ(drawing.c_oflag & OPOST, 0u);
    termios expected = original_;
    expected.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    EXPECT_TRUE(SameSettings(drawing, expected));
    device.ReapplyRawMode();  // after a stop and continue: still only that
    EXPECT_TRUE(SameSettings(Now(), expected));
  }
  EXPECT_TRUE(SameSettings(Now(), original_));
}

// Between a stop and the continue's raw mode the terminal may be in line
// mode: half a line typed must not block the read.
TEST_F(PseudoTerminal, AReadInLineModeWithHalfALineTypedGivesNothingAtOnce) {
  TerminalDevice device(OnSlave());
  tcsetattr(slave_, TCSANOW, &original_);
  ASSERT_EQ(write(master_, "half", 4), 4);
  usleep(20000);
  std::uint8_t buffer[16];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(device.ReadAvailable(buffer), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  ASSERT_EQ(write(master_, "\n", 1), 1);
  EXPECT_TRUE(Readable(slave_, 1s));
  EXPECT_EQ(device.ReadAvailable(buffer), 5u);
}

TEST_F(PseudoTerminal, SizeComesFromTheTerminal) {
  TerminalDevice device(OnSlave());
  ASSERT_TRUE(device.Size().has_value());
  EXPECT_EQ(device.Size()->columns, 80);
  EXPECT_EQ(device.Size()->rows, 25);
  winsize size{};
  size.ws_col = 132;
  size.ws_row = 43;
  ioctl(master_, TIOCSWINSZ, &size);
  EXPECT_EQ(device.Size()->columns, 132);
  EXPECT_EQ(device.Size()->rows, 43);
  size = winsize{};
  ioctl(master_, TIOCSWINSZ, &size);
  EXPECT_FALSE(device.Size().has_value()) << "a terminal that does not know its size";
}

TEST_F(PseudoTerminal, AWriteGoesOutUnchanged) {
  TerminalDevice device(OnSlave());
  std::string_view bytes = "a\nb\r\n\x1b[H";
  EXPECT_EQ(WriteWhatGoes(device.output(), bytes), WriteOutcome::Written);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadMaster(), "a\nb\r\n\x1b[H") << "no output processing turns LF into CR LF";
}

// The terminal's reader stalls (a frozen emulator): a frame larger than the
// terminal holds unread. Whether or not the terminal could be opened a
// second time for writes of its own, the write says it must wait instead
// of blocking inside write(2), and the rest goes out once there is room.
struct StalledWriter {
  const char* name;
  bool openOwnWriter;
};

class StalledPseudoTerminal : public PseudoTerminal, public ::testing::WithParamInterface<StalledWriter> {
 protected:
  std::string DrainMaster() {
    std::string bytes;
    char buffer[65536];
    pollfd pfd{master_, POLLIN, 0};
    while (poll(&pfd, 1, 0) > 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
};

TEST_P(StalledPseudoTerminal, AFrameItCannotTakeMustWaitAndNeverBlocksInsideWrite) {
  TerminalChoice choice = OnSlave();
  choice.openOwnWriter = GetParam().openOwnWriter;
  TerminalDevice device(choice);
  const std::string frame(1 << 20, 'f');
  std::string_view rest = frame;
  auto first = std::async(std::launch::async, [&] { return WriteWhatGoes(device.output(), rest); });
  if (first.wait_for(5s) != std::future_status::ready) {
    while (first.wait_for(10ms) != std::future_status::ready) DrainMaster();
    FAIL() << "the write blocked inside write(2) until the terminal was read";
  }
  EXPECT_EQ(first.get(), WriteOutcome::MustWait);
  EXPECT_LT(rest.size(), frame.size()) << "the terminal took nothing at all";
  EXPECT_GT(rest.size(), 0u);
  std::string arrived = DrainMaster();
  for (int round = 0; round < 10000 && WriteWhatGoes(device.output(), rest) == WriteOutcome::MustWait; ++round) {
    arrived += DrainMaster();
  }
  arrived += ReadMaster();
  EXPECT_EQ(arrived.size(), frame.size());
  EXPECT_EQ(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0) << "the shell's descriptor stays blocking";
}

INSTANTIATE_TEST_SUITE_P(Writers, StalledPseudoTerminal,
                         ::testing::Values(StalledWriter{"OwnNonBlockingWriter", true},
                                           StalledWriter{"SharedDescriptorAsUnderSu", false}),
                         [](const ::testing::TestParamInfo<StalledWriter>& info) { return info.param.name; });

// Through the input loop, which waits for room while the reader catches up.
TEST_F(PseudoTerminal, TheLoopWritesAWholeFrameAsTheStalledReaderCatchesUp) {
  InstallSignalHandlers();
  TerminalDevice device(OnSlave());
  InputLoop loop;
  const std::string frame(1 << 20, 'f');
  std::string arrived;
  std::thread reader([&] {
    char buffer[8192];
    pollfd pfd{master_, POLLIN, 0};
    while (arrived.size() < frame.size() && poll(&pfd, 1, 5000) > 0) {
      std::this_thread::sleep_for(1ms);
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      arrived.append(buffer, static_cast<std::size_t>(n));
    }
  });
  EXPECT_EQ(loop.Write(device.output(), frame), WriteOutcome::Written);
  reader.join();
  EXPECT_EQ(arrived.size(), frame.size());
}

TEST(TerminalDeviceWithoutTerminals, DoesNothing) {
  TerminalDevice device(TerminalChoice{});
  EXPECT_FALSE(device.hasDisplay());
  EXPECT_FALSE(device.hasKeyboard());
  EXPECT_FALSE(device.Size().has_value());
  EXPECT_EQ(device.output().fd, -1);
  std::uint8_t buffer[4];
  EXPECT_EQ(device.ReadAvailable(buffer), 0u);
}

TEST(LoopWrite, SurvivesAFullNonBlockingPipe) {
  InstallSignalHandlers();
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  const std::string bytes(1 << 20, 'x');
  std::string arrived;
  std::thread reader([&] {
    char buffer[8192];
    pollfd pfd{fds[0], POLLIN, 0};
    while (poll(&pfd, 1, 5000) > 0) {
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      arrived.append(buffer, static_cast<std::size_t>(n));
    }
  });
  TerminalDevice device(TerminalChoice{fds[1], -1, false});
  InputLoop loop;
  EXPECT_EQ(loop.Write(device.output(), bytes), WriteOutcome::Written);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(arrived.size(), bytes.size());
}

TEST(LoopWrite, ReportsARefusedWrite) {
  InstallSignalHandlers();  // SIGPIPE ignored
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  std::string_view bytes = "lost";
  EXPECT_EQ(WriteWhatGoes(TargetFor(fds[1]), bytes), WriteOutcome::GivenUp);
  InputLoop loop;
  EXPECT_EQ(loop.Write(TargetFor(fds[1]), "lost"), WriteOutcome::GivenUp);
  close(fds[1]);
}

// Runs `body` in a child with the given standard handles; its exit status
// carries the choice back.
int InChild(int in, int out, bool ownSession, int (*body)()) {
  pid_t pid = fork();
  if (pid == 0) {
    if (ownSession) setsid();  // no controlling terminal from here on
    dup2(in, 0);
    dup2(out, 1);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 1 display on standard output, 2 on /dev/tty, 0 none; +10 with a keyboard.
int DescribeChoice() {
  TerminalChoice choice = ChooseProcessTerminals();
  int display = choice.displayFd == 1 ? 1 : choice.displayFd >= 0 && choice.closeDisplay ? 2 : 0;
  return display + (choice.keyboardFd == 0 ? 10 : 0);
}

int DescribeChoiceOnTerminal() {
  // Make the terminal on standard input the controlling one.
  setsid();
  ioctl(0, TIOCSCTTY, 0);
  return DescribeChoice();
}

TEST(ChooseProcessTerminals, FollowsTheStandardHandles) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(InChild(slave, slave, false, &DescribeChoiceOnTerminal), 11) << "both on the terminal";
  EXPECT_EQ(InChild(slave, fds[1], false, &DescribeChoiceOnTerminal), 12) << "output redirected: /dev/tty";
  EXPECT_EQ(InChild(fds[0], slave, false, &DescribeChoiceOnTerminal), 1) << "input redirected: no keyboard";
  EXPECT_EQ(InChild(fds[0], fds[1], true, &DescribeChoice), 0) << "no terminal at all";
  close(fds[0]);
  close(fds[1]);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace ostrivane
