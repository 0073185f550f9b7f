// Standard output through the console's buffer, the bell, and the display
// seen from the host side: flushes, the ending, and no display at all.

#include <algorithm>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/host_console.h"
#include "host/host_session.h"
#include "host/input_loop.h"
#include "host/signals.h"
#include "host/terminal_device.h"
#include "host/terminal_display.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"

#include "recording_console.h"

namespace ostrivane {
namespace {

std::string ReadAll(int fd, int waitMs = 50) {
  std::string bytes;
  char buffer[8192];
  pollfd pfd{fd, POLLIN, 0};
  while (poll(&pfd, 1, waitMs) > 0 && (pfd.revents & POLLIN)) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Standard output is a pipe; there is no display.
class ConsoleOnPipe : public ::testing::Test {
 protected:
  ConsoleOnPipe() {
    InstallSignalHandlers();
    if (pipe2(fds_, O_NONBLOCK) != 0) ADD_FAILURE() << "pipe";
  }
  ~ConsoleOnPipe() override {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  TerminalDevice device_{TerminalChoice{}};
  InputLoop loop_;
  TerminalDisplay display_{device_, loop_, TerminalProfile{}};
  int fds_[2] = {-1, -1};
};

TEST_F(ConsoleOnPipe, HoldsTheBytesUntilFlushed) {
  HostConsole console(display_, fds_[1]);
  console.WriteStandardOutput("Hit any key");
  console.WriteStandardOutput(" to return\r\n");
  EXPECT_EQ(ReadAll(fds_[0], 0), "");
  console.FlushStandardOutput();
  EXPECT_EQ(ReadAll(fds_[0]), "Hit any key to return\r\n");
  console.FlushStandardOutput();
  EXPECT_EQ(ReadAll(fds_[0], 0), "") << "nothing twice";
}

TEST_F(ConsoleOnPipe, AFullBufferGoesOutByItselfInOrder) {
  HostConsole console(display_, fds_[1]);
  std::string text;
  for (int i = 0; i < 3 * static_cast<int>(HostConsole::kBufferSize) / 10 + 7; ++i) text += "line " + std::to_string(i % 10) + "\r\n";
  console.WriteStandardOutput(text.substr(0, 100));
  console.WriteStandardOutput(text.substr(100));
  std::string early = ReadAll(fds_[0], 0);
  EXPECT_GE(early.size(), 2 * HostConsole::kBufferSize);
  EXPECT_EQ(early, text.substr(0, early.size()));
  console.FlushStandardOutput();
  EXPECT_EQ(early + ReadAll(fds_[0]), text);
}

// Short texts are copied in overlapping pieces of a fixed size: every length
// around those sizes, at every place in the buffer, must come out exactly,
// and read nothing past the text (each has its own allocation, so the
// sanitizer build sees a byte read beyond it).
TEST_F(ConsoleOnPipe, TextsOfEveryShortLengthComeOutExactly) {
  HostConsole console(display_, fds_[1]);
  std::string expected;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t length = 0; length <= 40; ++length) {
      std::vector<char> text(length);
      for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('A' + (length + i + round) % 26);
      console.WriteStandardOutput(std::string_view(text.data(), text.size()));
      expected.append(text.begin(), text.end());
    }
  }
  console.FlushStandardOutput();
  EXPECT_EQ(ReadAll(fds_[0]), expected);
}

TEST_F(ConsoleOnPipe, TheRestGoesOutAtTheEnd) {
  {
    HostConsole console(display_, fds_[1]);
    console.WriteStandardOutput("*Break*\r\n");
  }
  EXPECT_EQ(ReadAll(fds_[0]), "*Break*\r\n");
}

TEST_F(ConsoleOnPipe, AClosedPipeLosesTheTextAndNothingElse) {
  close(fds_[0]);
  fds_[0] = -1;
  HostConsole console(display_, fds_[1]);
  EXPECT_NO_THROW(console.WriteStandardOutput(std::string(3 * HostConsole::kBufferSize, 'x')));
  EXPECT_NO_THROW(console.FlushStandardOutput());
  EXPECT_NO_THROW(console.RingBell());  // no display: nothing
}

// A display on a socket that keeps each write apart, so that one receive
// is one write(2): a flush is a single write, of what changed only.
std::vector<std::string> WritesReceived(int fd) {
  std::vector<std::string> writes;
  std::string buffer(1 << 20, '\0');
  for (;;) {
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n <= 0) return writes;
    writes.emplace_back(buffer.data(), static_cast<std::size_t>(n));
  }
}

TEST(DisplayWrites, EachFlushIsOneWriteOfWhatChanged) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets), 0);
  testing::RecordingConsole output;
  const ConsoleFacts facts;
  TextScreen screen;
  ScreenWriter writer(screen, output, facts);
  screen.ScreenStartUp();
  {
    TerminalDevice device(TerminalChoice{sockets[0], -1, false});
    // 256 colours: a 24-bit colour change alone may pass the 32 bytes of one glyph.
    InputLoop displayLoop;
    TerminalDisplay display(device, displayLoop, TerminalProfile{.colours = ColourDepth::Colours256});
    // A full screen in every colour pair, far more than one small write.
    for (int row = 1; row <= 25; ++row) {
      screen.MoveCursor(row, 1);
      for (int column = 1; column <= 80; ++column) {
        screen.SetColours((row + column) % 16, column % 8);
        writer.WriteText(std::string(1, static_cast<char>(0x21 + (row * 80 + column) % 200)));
        if (row == 25 && column == 79) break;  // the last cell would scroll the screen
      }
    }
    display.Flush(screen);
    const std::vector<std::string> first = WritesReceived(sockets[1]);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GT(first[0].size(), 4000u);

    display.Flush(screen);
    EXPECT_TRUE(WritesReceived(sockets[1]).empty()) << "an unchanged screen writes nothing";

    screen.MoveCursor(12, 40);
    writer.WriteText("x");
    display.Flush(screen);
    const std::vector<std::string> change = WritesReceived(sockets[1]);
    ASSERT_EQ(change.size(), 1u);
    EXPECT_LE(change[0].size(), 32u) << change[0];
  }
  close(sockets[0]);
  close(sockets[1]);
}

// Display and standard output on one pseudo-terminal.
class OnTerminal : public ::testing::Test {
 protected:
  OnTerminal() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) < 0) ADD_FAILURE() << "openpty";
    tcgetattr(slave_, &original_);
    screen_.ScreenStartUp();
  }
  ~OnTerminal() override {
    close(master_);
    close(slave_);
  }

  int master_ = -1;
  int slave_ = -1;
  termios original_{};
  testing::RecordingConsole modelOutput_;
  ConsoleFacts facts_;
  TextScreen screen_;
  ScreenWriter writer_{screen_, modelOutput_, facts_};
};

TEST_F(OnTerminal, FlushWritesOnlyWhenTheScreenChanged) {
  TerminalDevice device(TerminalChoice{slave_, slave_, false});
  InputLoop displayLoop;
  TerminalDisplay display(device, displayLoop, TerminalProfile{});
  screen_.ClearScreen();
  writer_.WriteText("Hello");
  display.Flush(screen_);
  EXPECT_NE(ReadAll(master_).find("Hello"), std::string::npos);
  display.Flush(screen_);
  EXPECT_EQ(ReadAll(master_, 0), "");
  writer_.WriteText("!");
  display.Flush(screen_);
  std::string change = ReadAll(master_);
  EXPECT_NE(change.find('!'), std::string::npos);
  EXPECT_EQ(change.find("Hello"), std::string::npos);
}

TEST_F(OnTerminal, ADirectWriteToTheSameTerminalMakesTheNextFlushRedrawAll) {
  TerminalDevice device(TerminalChoice{slave_, slave_, false});
  InputLoop displayLoop;
  TerminalDisplay display(device, displayLoop, TerminalProfile{});
  HostConsole console(display, slave_);
  screen_.ClearScreen();
  writer_.WriteText("Hello");
  display.Flush(screen_);
  ReadAll(master_);
  console.WriteStandardOutput("report\r\n");
  console.FlushStandardOutput();
  EXPECT_EQ(ReadAll(master_), "report\r\n");
  display.Flush(screen_);
  EXPECT_NE(ReadAll(master_).find("Hello"), std::string::npos);
}

// A terminal cannot sound bells apart that come in one write: the bells of
// one flush ring once, with what the flush draws.
TEST_F(OnTerminal, TheBellsOfOneFlushAreOneBelByteWithItsFrame) {
  TerminalDevice device(TerminalChoice{slave_, slave_, false});
  InputLoop displayLoop;
  TerminalDisplay display(device, displayLoop, TerminalProfile{});
  HostConsole console(display, STDOUT_FILENO);
  display.Flush(screen_);
  ReadAll(master_);
  console.RingBell();
  EXPECT_EQ(ReadAll(master_, 0), "") << "the bell waits for the flush";
  console.RingBell();
  console.RingBell();
  display.Flush(screen_);
  EXPECT_EQ(ReadAll(master_), "\a");
  writer_.WriteText("x");
  console.RingBell();
  display.Flush(screen_);
  const std::string drawn = ReadAll(master_);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\a'), 1);
  EXPECT_NE(drawn.find('x'), std::string::npos);
  console.RingBell();
  display.Close(screen_);
  const std::string ending = ReadAll(master_);
  EXPECT_EQ(std::count(ending.begin(), ending.end(), '\a'), 1) << "the ending rings a bell still owed";
}

TEST_F(OnTerminal, EndDrawsTheLastFrameRestoresAndStaysEnded) {
  TerminalDevice device(TerminalChoice{slave_, slave_, false});
  InputLoop displayLoop;
  TerminalDisplay display(device, displayLoop, TerminalProfile{});
  screen_.ClearScreen();
  writer_.WriteText("Bye");
  display.Close(screen_);
  std::string ending = ReadAll(master_);
  EXPECT_NE(ending.find("Bye"), std::string::npos);
  EXPECT_NE(ending.find("\x1b[?25h"), std::string::npos);
  EXPECT_TRUE(display.closed());
  EXPECT_TRUE(device.restored());
  termios now{};
  tcgetattr(slave_, &now);
  EXPECT_EQ(now.c_lflag, original_.c_lflag);
  writer_.WriteText(" again");
  display.Flush(screen_);
  display.Close(screen_);
  EXPECT_EQ(ReadAll(master_, 0), "");
}

TEST_F(OnTerminal, WithoutADisplayTheKeyboardIsStillGivenBack) {
  TerminalDevice device(TerminalChoice{-1, slave_, false});
  InputLoop displayLoop;
  TerminalDisplay display(device, displayLoop);
  EXPECT_FALSE(display.present());
  termios raw{};
  tcgetattr(slave_, &raw);
  EXPECT_EQ(raw.c_lflag & ICANON, 0u);
  screen_.ClearScreen();
  display.Flush(screen_);
  display.Bell();
  display.Close(screen_);
  EXPECT_EQ(ReadAll(master_, 0), "");
  termios now{};
  tcgetattr(slave_, &now);
  EXPECT_EQ(now.c_lflag, original_.c_lflag);
}

// The close of a run whose start-up round still awaits answers: they are
// read once the last frame shows, while the terminal is still raw, and the
// terminal's own settings come back only after them; a round already ended
// reads nothing.
TEST_F(OnTerminal, TheCloseReadsLateAnswersBetweenTheLastFrameAndTheSettings) {
  struct Case {
    const char* name;
    bool roundEndedBefore;
    int lateReads;
  };
  for (const Case c : {Case{"round still open", false, 1}, Case{"round ended", true, 0}}) {
    SCOPED_TRACE(c.name);
    TerminalDevice device(TerminalChoice{slave_, slave_, false});
    InputLoop loop(slave_);
    TerminalProfile profile;
    profile.asksTerminal = true;
    TerminalDisplay display(device, loop, profile);
    HostConsole console(display);
    ASSERT_TRUE(display.awaitingReplies()) << "the questions went out";
    ReadAll(master_);
    if (c.roundEndedBefore) display.TakeReply({TerminalReply::Kind::DeviceAttributes, 62, 0});

    struct SeenAtTheRead final : TerminalHostSession::LateAnswers {
      SeenAtTheRead(const TerminalDisplay& display, const TerminalDevice& device, int master, int slave)
          : display(display), device(device), master(master), slave(slave) {}
      void ReadLateAnswers() override {
        ++reads;
        closed = display.closed();
        restored = device.restored();
        shown = ReadAll(master);
        termios now{};
        tcgetattr(slave, &now);
        raw = (now.c_lflag & ICANON) == 0;
      }
      const TerminalDisplay& display;
      const TerminalDevice& device;
      int master;
      int slave;
      int reads = 0;
      bool closed = false;
      bool restored = true;
      bool raw = false;
      std::string shown;
    } seen(display, device, master_, slave_);

    TerminalHostSession session(display, console, seen);
    screen_.ClearScreen();
    writer_.WriteText("Bye");
    session.ShowScreen(screen_);
    session.RestoreTerminal();

    ASSERT_EQ(seen.reads, c.lateReads);
    EXPECT_TRUE(device.restored());
    if (c.lateReads == 0) continue;
    EXPECT_TRUE(seen.closed) << "the last frame went first";
    EXPECT_NE(seen.shown.find("Bye"), std::string::npos) << "and reached the terminal";
    EXPECT_FALSE(seen.restored) << "the settings come back after the answers";
    EXPECT_TRUE(seen.raw);
  }
}

}  // namespace
}  // namespace ostrivane
