#pragma once
// The terminal the run draws on and the one it reads keys from: chosen at
// start-up, the keyboard's in raw mode from then to the ending, and given
// back with exactly the settings they had. The only place that changes
// terminal settings.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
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
  // The display's terminal opened a second time, for writes that never
  // block; where it cannot be (a terminal left to another user, as under
  // su), the shared description is written in paced parts.
  bool openOwnWriter = true;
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

// What became of a write.
enum class WriteOutcome : std::uint8_t {
  Written,   // every byte went out
  MustWait,  // the descriptor takes no more now: the rest waits for room
  GivenUp,   // refused (a closed pipe, a full disk, a hung-up terminal) or dropped
};

// Where bytes go, and how they go there without waiting inside write(2).
// A blocking descriptor (a pipe, a terminal that could not be opened again
// for writes of its own) gets each part only once poll(2) tells of room,
// and no larger than it then takes whole; a non-blocking one says EAGAIN.
struct OutputTarget {
  int fd = -1;
  std::size_t pacedPart = 0;  // 0: the descriptor never holds a write (non-blocking, a file)
};
// A descriptor's kind does not change, so a writer that writes often asks once.
OutputTarget TargetFor(int fd);
// Writes what the target takes without waiting; `bytes` keeps the rest.
// Never throws and never waits: whoever writes decides what a wait is.
WriteOutcome WriteWhatGoes(const OutputTarget& target, std::string_view& bytes);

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
  // Where the display's bytes go: its own non-blocking description of the
  // terminal where one could be opened, else the shared one, paced. A frame
  // goes in one write(2) when the terminal takes it. No display: fd -1.
  OutputTarget output() const;
  // The keyboard bytes already typed, up to into.size(); 0 when there are
  // none or there is no keyboard. Never blocks.
  std::size_t ReadAvailable(std::span<std::uint8_t> into);
  // How many of the bytes still to read were typed while the keyboard's
  // terminal was cooked, before raw mode was taken (at start, or again
  // after a continue), since the last call: the tty turned their CR into LF.
  std::size_t TakeCookedTypeAhead();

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
  void ApplyRaw(const Terminal& terminal);

  int displayFd_ = -1;
  int keyboardFd_ = -1;
  int writerFd_ = -1;  // the display's terminal, non-blocking, or -1
  OutputTarget output_;
  bool closeDisplay_ = false;
  bool restored_ = false;
  std::size_t cookedTypeAhead_ = 0;
  std::vector<Terminal> terminals_;  // each distinct terminal once, with its saved settings
};

}  // namespace ostrivane
