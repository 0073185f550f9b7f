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

// Writes all the bytes, after partial writes, EINTR and EAGAIN; false when
// the descriptor refused them (a closed pipe, a full disk, a hung-up
// terminal) and the rest was dropped. After a termination signal a write
// never waits: what the descriptor does not take at once is dropped.
// A pipe's blocking write of many bytes waits inside the kernel for its
// reader: to a pipe the bytes go in parts that a pipe with room takes whole.
// (A terminal's frame stays one write.) A descriptor's kind does not change,
// so a writer that writes often asks once.
bool IsPipe(int fd);
bool WriteFully(int fd, std::string_view bytes, bool toPipe);
inline bool WriteFully(int fd, std::string_view bytes) { return WriteFully(fd, bytes, IsPipe(fd)); }

// Where a write that cannot go on at once (a pipe nobody reads, a stalled
// terminal) waits for room: the input loop, which watches the keyboard and
// the signal pipe meanwhile, so that the user can still break off.
class OutputWait {
 public:
  enum class Verdict : std::uint8_t {
    Room,       // the descriptor takes bytes again
    Refused,    // the write is dropped (the descriptor failed, or the run is ending on a signal)
    BreakOff,   // Ctrl-C or Ctrl-Break
    Terminate,  // the run ends on `signal`
  };
  struct Outcome {
    Verdict verdict = Verdict::Room;
    int signal = 0;
  };
  virtual ~OutputWait() = default;
  virtual Outcome WaitForRoom(int fd) = 0;
};
// nullptr: a write waits on its descriptor alone. After a break-off or a
// termination from the wait, every write drops what the descriptor does not
// take at once, and, until the ending begins, the write throws
// RunEnding::Break or RunEnding::Termination.
void WaitForRoomIn(OutputWait* wait);
// The ending has begun: a break-off drops the output that waits, and the
// wait throws no more.
void EndOutputWaitWatch();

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
  // terminal that cannot take them at once (its reader stalled) is waited
  // for in the output wait, never inside write(2). A terminal that fails
  // otherwise (hung up) is left alone; nothing is raised. False when some
  // of the bytes were dropped.
  bool WriteAll(std::string_view bytes);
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
  bool closeDisplay_ = false;
  bool displayIsPipe_ = false;  // only where a test stands a pipe in for it
  bool restored_ = false;
  std::size_t cookedTypeAhead_ = 0;
  std::vector<Terminal> terminals_;  // each distinct terminal once, with its saved settings
};

}  // namespace ostrivane
