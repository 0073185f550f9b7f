#include "host/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <utility>

#include "host/signals.h"

namespace ostrivane {

struct TerminalDevice::Terminal {
  int fd = -1;
  dev_t device = 0;
  termios saved{};
  int rescueSlot = 0;
  bool keyboard = false;  // read for keys: raw; else only drawn on
};

namespace {

termios RawFrom(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// A terminal that is only drawn on keeps its line discipline, echo and
// signal keys for whoever reads it (a `cat` at the head of a pipeline, the
// shell's Ctrl-C); drawing needs only its bytes to arrive untranslated.
termios DrawingFrom(const termios& saved) {
  termios drawing = saved;
  drawing.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  return drawing;
}

// A terminal that tells of room takes at least this much whole: a serial
// line's poll(2) waits for its queue to fall below it, and a
// pseudo-terminal's room is counted in buffers of this size.
constexpr std::size_t kTerminalPart = 256;
// What a pipe with room for any write at all takes without waiting.
constexpr std::size_t kPipePart = PIPE_BUF;

bool WritableNow(int fd) {
  pollfd target{fd, POLLOUT, 0};
  return poll(&target, 1, 0) > 0 && (target.revents & POLLOUT) != 0;
}

bool IsPipe(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

bool NonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

// The display's terminal opened again, for writing only and without
// waiting: a write that the terminal cannot take at once then waits in
// poll(2), where the keyboard and the signals are watched, never inside
// write(2). A description of its own, so that the shell's, which the
// display shares, stays blocking. -1 where it cannot be opened.
int OpenNonBlockingWriter(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) return -1;
  const int writer = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (writer < 0) return -1;
  if (!SameTerminal(writer, fd)) {
    close(writer);
    return -1;
  }
  return writer;
}

}  // namespace

std::optional<dev_t> TerminalDeviceNumber(int fd) {
  struct stat info {};
  if (fd < 0 || !isatty(fd) || fstat(fd, &info) < 0) return std::nullopt;
  return info.st_rdev;
}

bool SameTerminal(int a, int b) {
  const std::optional<dev_t> first = TerminalDeviceNumber(a);
  return first && first == TerminalDeviceNumber(b);
}

TerminalChoice ChooseProcessTerminals() {
  TerminalChoice choice;
  if (isatty(STDOUT_FILENO)) {
    choice.displayFd = STDOUT_FILENO;
  } else {
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
      choice.displayFd = tty;
      choice.closeDisplay = true;
    }
  }
  if (isatty(STDIN_FILENO)) choice.keyboardFd = STDIN_FILENO;
  return choice;
}

ConsoleFacts ProcessConsoleFacts() {
  ConsoleFacts facts;
  facts.stdinRedirected = !isatty(STDIN_FILENO);
  facts.stdoutRedirected = !isatty(STDOUT_FILENO);
  return facts;
}

OutputTarget TargetFor(int fd) {
  if (fd < 0 || NonBlocking(fd)) return {fd, 0};
  if (IsPipe(fd)) return {fd, kPipePart};
  if (isatty(fd)) return {fd, kTerminalPart};
  return {fd, 0};
}

WriteOutcome WriteWhatGoes(const OutputTarget& target, std::string_view& bytes) {
  while (!bytes.empty()) {
    if (target.pacedPart > 0 && !WritableNow(target.fd)) return WriteOutcome::MustWait;
    const std::size_t part = target.pacedPart > 0 ? std::min(bytes.size(), target.pacedPart) : bytes.size();
    const ssize_t written = write(target.fd, bytes.data(), part);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      return WriteOutcome::MustWait;  // a signal that cut it short is the waiter's to take
    } else {
      return WriteOutcome::GivenUp;
    }
  }
  return WriteOutcome::Written;
}

TerminalDevice::TerminalDevice(TerminalChoice choice)
    : displayFd_(choice.displayFd),
      keyboardFd_(choice.keyboardFd),
      closeDisplay_(choice.closeDisplay) {
  // Both settings are saved before either terminal changes: display and
  // keyboard are often the same terminal.
  TakeTerminal(displayFd_, false);
  TakeTerminal(keyboardFd_, true);
  for (const Terminal& terminal : terminals_) {
    SetTerminalRescue(terminal.rescueSlot, terminal.fd, terminal.saved);
    ApplyRaw(terminal);
  }
  if (choice.openOwnWriter && TerminalDeviceNumber(displayFd_)) writerFd_ = OpenNonBlockingWriter(displayFd_);
  output_ = writerFd_ >= 0 ? OutputTarget{writerFd_, 0} : TargetFor(displayFd_);
}

TerminalDevice::~TerminalDevice() {
  Restore();
  if (writerFd_ >= 0) close(writerFd_);
  if (closeDisplay_) close(displayFd_);
}

void TerminalDevice::TakeTerminal(int fd, bool keyboard) {
  std::optional<dev_t> device = TerminalDeviceNumber(fd);
  if (!device) return;
  auto known = std::find_if(terminals_.begin(), terminals_.end(),
                            [&](const Terminal& t) { return t.device == *device; });
  if (known != terminals_.end()) {
    known->keyboard = known->keyboard || keyboard;
    return;
  }
  if (static_cast<int>(terminals_.size()) >= kTerminalRescueSlots) return;
  Terminal terminal;
  terminal.fd = fd;
  terminal.device = *device;
  terminal.rescueSlot = static_cast<int>(terminals_.size());
  terminal.keyboard = keyboard;
  if (tcgetattr(fd, &terminal.saved) < 0) return;
  terminals_.push_back(terminal);
}

namespace {

// Whether the tty's settings now turn a typed CR into LF (and nothing else
// into a line end), as a cooked terminal's do.
bool TurnsCarriageReturnIntoLineFeed(int fd) {
  termios now{};
  if (tcgetattr(fd, &now) < 0) return false;
  return (now.c_iflag & ICRNL) != 0 && (now.c_iflag & (INLCR | IGNCR)) == 0;
}

std::size_t BytesWaiting(int fd) {
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) < 0 || waiting < 0) return 0;
  return static_cast<std::size_t>(waiting);
}

void SetNow(int fd, const termios& settings) {
  while (tcsetattr(fd, TCSANOW, &settings) < 0 && errno == EINTR) {
  }
}

}  // namespace

// The tty translates a byte as it receives it, so what it holds once raw
// mode is set is all there is of the cooked bytes: counted after the
// switch, none typed meanwhile goes uncounted (a cooked tty would also
// count only whole lines, not the half line typed so far). The count
// itself can be no part of the switch: a byte that comes between the two
// is counted as cooked though it came raw, which errs only for an LF typed
// in that instant (Ctrl-Enter taken as Enter); counted before the switch,
// an Enter typed in that instant would be lost.
void TerminalDevice::ApplyRaw(const Terminal& terminal) {
  const bool cooked = terminal.keyboard && TurnsCarriageReturnIntoLineFeed(terminal.fd);
  SetNow(terminal.fd, terminal.keyboard ? RawFrom(terminal.saved) : DrawingFrom(terminal.saved));
  if (cooked) cookedTypeAhead_ += BytesWaiting(terminal.fd);
}

std::optional<TerminalSize> TerminalDevice::Size() const {
  winsize size{};
  if (displayFd_ < 0 || ioctl(displayFd_, TIOCGWINSZ, &size) < 0) return std::nullopt;
  if (size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

OutputTarget TerminalDevice::output() const { return output_; }

std::size_t TerminalDevice::ReadAvailable(std::span<std::uint8_t> into) {
  if (keyboardFd_ < 0 || into.empty()) return 0;
  // Raw mode never blocks a read, but the terminal may not be in it: a stop
  // signal gave it back, and the continue has not yet been seen. A terminal
  // in line mode is readable only once a whole line is in.
  pollfd keyboard{keyboardFd_, POLLIN, 0};
  if (poll(&keyboard, 1, 0) <= 0 || (keyboard.revents & POLLIN) == 0) return 0;
  for (;;) {
    ssize_t n = read(keyboardFd_, into.data(), into.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR || TerminationSignalSoFar() != 0) return 0;
  }
}

std::size_t TerminalDevice::TakeCookedTypeAhead() { return std::exchange(cookedTypeAhead_, 0); }

void TerminalDevice::ReapplyRawMode() {
  if (restored_) return;
  for (const Terminal& terminal : terminals_) ApplyRaw(terminal);
}

void TerminalDevice::Restore() {
  if (restored_) return;
  restored_ = true;
  for (auto terminal = terminals_.rbegin(); terminal != terminals_.rend(); ++terminal) {
    SetNow(terminal->fd, terminal->saved);
    ClearTerminalRescue(terminal->rescueSlot);
  }
}

void TerminalDevice::SetRescueBytes(std::string_view bytes) {
  if (restored_) return;
  for (const Terminal& terminal : terminals_) {
    if (terminal.fd == displayFd_) SetTerminalRescueBytes(terminal.rescueSlot, bytes);
  }
}

}  // namespace ostrivane
