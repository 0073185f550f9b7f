// Keys typed in the very instant the keyboard's terminal goes raw. This
// program's own tcsetattr stands in front of the C library's: armed, it
// types on the terminal and waits until the tty has taken the bytes, then
// sets the settings, so that the bytes come exactly between whatever the
// device does before the switch and the switch itself.

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "host/terminal_device.h"

namespace ostrivane {
namespace {

// Typed on the master side when the slave is next switched out of canonical mode.
struct TypedAtTheSwitch {
  int master = -1;
  int slave = -1;
  std::string bytes;
  std::size_t wholeLineBytes = 0;  // what a cooked tty then counts as waiting

  static TypedAtTheSwitch& Armed() {
    static TypedAtTheSwitch typed;
    return typed;
  }
};

int BytesWaiting(int fd) {
  int waiting = 0;
  return ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : -1;
}

// Until the tty counts at least `count` bytes waiting, or a second passes.
bool WaitUntilWaiting(int fd, int count) {
  for (int look = 0; look < 500; ++look) {
    if (BytesWaiting(fd) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void TypeIfArmed(int fd, const termios& settings) {
  TypedAtTheSwitch& typed = TypedAtTheSwitch::Armed();
  if (typed.bytes.empty() || fd != typed.slave || (settings.c_lflag & ICANON) != 0) return;
  const std::string bytes = std::exchange(typed.bytes, {});
  const int before = BytesWaiting(fd);
  if (write(typed.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return;
  WaitUntilWaiting(fd, before + static_cast<int>(typed.wholeLineBytes));
}

}  // namespace
}  // namespace ostrivane

extern "C" int tcsetattr(int fd, int actions, const termios* settings) noexcept {
  using Real = int (*)(int, int, const termios*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
  ostrivane::TypeIfArmed(fd, *settings);
  return real(fd, actions, settings);
}

namespace ostrivane {
namespace {

class TypeAheadWindow : public ::testing::Test {
 protected:
  TypeAheadWindow() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) < 0) ADD_FAILURE() << "openpty";
  }
  ~TypeAheadWindow() override {
    TypedAtTheSwitch::Armed() = {};
    close(master_);
    close(slave_);
  }

  // Typed while the terminal is cooked, and taken by the tty: its whole
  // lines (each CR now an LF) are counted as waiting.
  void TypeBeforeTheProgram(std::string_view bytes, int wholeLineBytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(WaitUntilWaiting(slave_, wholeLineBytes));
  }
  void TypeAtTheSwitch(std::string bytes, std::size_t wholeLineBytes) {
    TypedAtTheSwitch::Armed() = {master_, slave_, std::move(bytes), wholeLineBytes};
  }
  std::string ReadAll(TerminalDevice& device) {
    std::string read;
    std::uint8_t buffer[256];
    for (int look = 0; look < 50; ++look) {
      const std::size_t count = device.ReadAvailable(buffer);
      read.append(reinterpret_cast<const char*>(buffer), count);
      if (count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return read;
  }

  int master_ = -1;
  int slave_ = -1;
};

// Every byte the tty took while cooked is counted, the lines typed just
// before the switch and the half line without its Enter included; nothing
// typed after the switch is.
TEST_F(TypeAheadWindow, EveryByteTypedBeforeRawModeIsCountedAsCookedWhateverInstantItCame) {
  termios cooked{};
  ASSERT_EQ(tcgetattr(slave_, &cooked), 0);
  ASSERT_NE(cooked.c_iflag & ICRNL, 0U);
  ASSERT_NE(cooked.c_lflag & ICANON, 0U);
  TypeBeforeTheProgram("ab\r", 3);
  TypeAtTheSwitch("c\rhalf", 2);
  TerminalDevice device(TerminalChoice{-1, slave_, false});
  EXPECT_EQ(device.TakeCookedTypeAhead(), 9U) << "ab, Enter, c, Enter and the half line";
  ASSERT_EQ(write(master_, "\r", 1), 1);
  EXPECT_EQ(ReadAll(device), "ab\nc\nhalf\r") << "cooked CRs came as LF; the CR typed raw stays";
  EXPECT_EQ(device.TakeCookedTypeAhead(), 0U) << "counted once";
}

}  // namespace
}  // namespace ostrivane
