#pragma once
// The terminal the run draws on and the one it reads keys from: chosen at
// start-up, the keyboard's in raw mode from then to the ending, and given
// back with exactly the settings they had. The only place that changes
// terminal settings.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/console_facts.h"

namespace ostrivane {

struct TerminalChoice {
  int displayFd = -1;         // -1: no display, the screen lives in memory only
  int keyboardFd = -1;        // -1: no keyboard (standard input is not a terminal)
  bool closeDisplay = false;  // the device opened the display itself and closes it
};

// The display is standard output when it is a terminal, else /dev/tty when
// it can be opened, else none; the keyboard is standard input, and only
// when it is a terminal.
TerminalChoice ChooseProcessTerminals();
// Whether the standard handles are the terminal, as the screen and the
// keyboard model need to know.
ConsoleFacts ProcessConsoleFacts();

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// What ended a wait.
enum class Wake : std::uint8_t {
  Input,    // the descriptor has bytes to read
  Closed,   // the descriptor's other end is gone: a read gives what is left, then nothing
  Signal,   // a signal arrived: call TakePendingSignals() before waiting again
  Timeout,  // the limit passed
};

// Writes all the bytes, after partial writes, EINTR and EAGAIN; false when
// the descriptor refused them (a closed pipe, a full disk, a hung-up
// terminal) and the rest was dropped. After a termination signal a write
// never waits: what the descriptor does not take at once is dropped.
bool WriteFully(int fd, std::string_view bytes);

// While a write waits for room (a pipe nobody reads, a stalled terminal),
// the wait also watches the keyboard and the signal pipe, so that the user
// can still break off. The watcher reads what came and tells what it means.
struct OutputWaitWatch {
  enum class Verdict : std::uint8_t { GoOn, BreakOff, Terminate };
  struct Outcome {
    Verdict verdict = Verdict::GoOn;
    int signal = 0;  // Terminate: the signal that ends the run
  };
  int keyboardFd = -1;
  std::function<Outcome()> onWake;
};
// A break-off or termination from the watcher: every write from then on
// drops what the descriptor does not take at once, and, until the ending
// begins, the wait throws RunEnding::Break or RunEnding::Termination.
void WatchWhileOutputWaits(OutputWaitWatch watch);
// The ending has begun: a break-off drops the output that waits, and the
// wait throws no more.
void EndOutputWaitWatch();

// Sleeps in poll(2) on `fd` and SignalWakeFd() until one is readable or the
// limit passes (no limit: as long as it takes). A signal wins over input
// that is ready at the same time. `fd` may be -1: then only a signal or the
// limit ends the wait. Restarts itself after EINTR; the handler's wake byte
// reports the signal.
Wake WaitForReadable(int fd, std::optional<std::chrono::milliseconds> limit);
// The terminal behind a descriptor, or nothing when it is not a terminal.
std::optional<dev_t> TerminalDeviceNumber(int fd);
// True when both descriptors are one terminal.
bool SameTerminal(int a, int b);

class TerminalDevice {
 public:
  // Takes the keyboard's terminal into raw mode at once: no echo, no line
  // editing, no signal keys (Ctrl-C, Ctrl-Z, Ctrl-\ arrive as bytes), no
  // flow control, no CR/NL translation, no output processing, reads that
  // never block. A display that is not the keyboard loses only its output
  // processing; its line discipline and signal keys stay.
  // Call InstallSignalHandlers() first so that a crash puts them back too.
  explicit TerminalDevice(TerminalChoice choice = ChooseProcessTerminals());
  ~TerminalDevice();  // Restore()
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  bool hasDisplay() const { return displayFd_ >= 0; }
  bool hasKeyboard() const { return keyboardFd_ >= 0; }
  int displayFd() const { return displayFd_; }
  int keyboardFd() const { return keyboardFd_; }

  // The display's size; nothing without a display or when it cannot tell.
  std::optional<TerminalSize> Size() const;
  // All the bytes to the display, in one write(2) when the terminal takes
  // them; the rest follows after partial writes, EINTR and EAGAIN. A
  // terminal that fails otherwise (hung up) is left alone; nothing is raised.
  void WriteAll(std::string_view bytes);
  // The keyboard bytes already typed, up to into.size(); 0 when there are
  // none or there is no keyboard. Never blocks.
  std::size_t ReadAvailable(std::span<std::uint8_t> into);
  // WaitForReadable on the keyboard: the key source's sleep, with no limit
  // or, after a lone Esc, the 25 ms that tell it from a key's sequence.
  Wake WaitForKeyboard(std::optional<std::chrono::milliseconds> limit);

  // After a stop and continue the shell may have taken the terminal back
  // into its own settings.
  void ReapplyRawMode();
  // The saved settings back on every terminal changed. Idempotent; the
  // device stays usable for writing afterwards, but raw mode is not taken
  // again.
  void Restore();
  bool restored() const { return restored_; }
  // What the crash path writes to the display before restoring its
  // settings. The bytes must outlive the device.
  void SetRescueBytes(std::string_view bytes);

 private:
  struct Terminal;

  void TakeTerminal(int fd, bool keyboard);
  void ApplyRaw(const Terminal& terminal) const;

  int displayFd_ = -1;
  int keyboardFd_ = -1;
  bool closeDisplay_ = false;
  bool restored_ = false;
  std::vector<Terminal> terminals_;  // each distinct terminal once, with its saved settings
};

}  // namespace ostrivane
