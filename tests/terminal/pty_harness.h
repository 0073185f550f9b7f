#pragma once
// Runs a program on a pseudo-terminal and reads what it draws through a real
// terminal emulator (libvterm), cell by cell.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vterm_emulator.h"

namespace ostrivane::testing {

// A reply the emulated terminal gives, on top of the emulator's own, each
// time the program writes the query: written back before the emulator sees
// the bytes, as a terminal that knows the query answers in order.
struct ExtraAnswer {
  std::string query;
  std::string reply;
};

struct TerminalOptions {
  int columns = 80;
  int rows = 25;
  std::string term = "xterm-256color";
  std::string colorterm = "truecolor";  // empty: COLORTERM unset
  std::string workingDirectory;         // empty: the test's own
  std::vector<std::string> environment;  // extra NAME=value entries
  std::string locale = "C.UTF-8";        // LANG and LC_ALL
  std::optional<std::string> stdinFile;   // redirect standard input from this file
  std::optional<std::string> stdoutFile;  // redirect standard output to this file
  // A terminal's answers beyond the emulator's own: given each piece the
  // program writes, what the terminal sends back. It is written before the
  // emulator reads that piece, so it comes ahead of the emulator's answers.
  std::function<std::string(std::string_view written)> answer;
  // Fixed replies to fixed queries, found however the reads cut the query.
  std::vector<ExtraAnswer> extraAnswers;
  // False: the terminal answers nothing (a line that loses what goes back).
  bool emulatorAnswers = true;
  // False: the emulator's answers that would tell it shows 24-bit colour
  // (XTGETTCAP, DECRQSS of the pen) are held back, as from a terminal that
  // knows neither question: the run keeps the depth TERM and COLORTERM give.
  bool emulatorTellsTrueColour = true;
  // False: the emulator's cursor reports (CSI row ; column R) are held back.
  bool emulatorReportsCursor = true;
  // Typed on the terminal before the program starts, while the tty is still
  // cooked (its CR turned into LF, echoed): a user typing ahead.
  std::string typedBeforeStart;
  // True: an erase (EL, ED, ECH) leaves the terminal's own colours, not the
  // pen's, as on a terminal without bce; libvterm itself erases in the pen's.
  bool erasesInTerminalColours = false;
};

struct Cell {
  char32_t glyph = U' ';  // 0 in the emulator is reported as a blank
  Rgb foreground;
  Rgb background;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  // The palette index the program chose (SGR 30-37, 90-97, 38;5;n...);
  // nothing for a direct RGB colour or the terminal's default.
  std::optional<int> foregroundIndex;
  std::optional<int> backgroundIndex;
};

enum class CursorLook : std::uint8_t { Block, Underline, BarLeft };

class TerminalSession {
 public:
  TerminalSession(std::vector<std::string> argv, TerminalOptions options = {});
  ~TerminalSession();  // kills the program if it still runs
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void Type(std::string_view bytes);
  // Feeds what the program has written so far into the emulator; true once
  // the condition holds, false when the limit passes first. The condition
  // is asked after each read and at least every 10 ms.
  bool WaitUntil(const std::function<bool(const TerminalSession&)>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
  // True once the row (1-based) contains the text.
  bool WaitForText(int row, std::string_view utf8, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Exit status (128 + the signal's number when a signal ended it), or
  // nothing when the limit passed first. Keeps feeding the emulator meanwhile.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
  void SendSignal(int signalNumber);
  // TIOCSWINSZ on the pseudo-terminal; the kernel sends SIGWINCH itself
  // when the size changes.
  void Resize(int columns, int rows);
  // Feeds bytes into the emulator as if the program had written them (to
  // wipe it, say), without adding them to received().
  void InjectIntoEmulator(std::string_view bytes);
  // Puts the pseudo-terminal's settings back as they were before the
  // program started, as a shell does while a job is stopped.
  void RestoreSettingsBefore();

  // 1-based, as the program's screen counts.
  Cell CellAt(int row, int column) const;
  std::string RowText(int row) const;  // UTF-8, trailing blanks kept
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const;
  CursorLook cursorShape() const;
  bool alternateScreen() const;
  int bellCount() const;
  const std::string& received() const;  // every byte the program wrote to the terminal
  void ClearReceived();
  // `stty -g` of the pseudo-terminal: taken before the program started, and now.
  std::string SettingsBefore() const;
  std::string SettingsNow() const;
  int pid() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The bytes a terminal without bce takes as libvterm would: each erase
// wrapped in a save of the pen and cursor, a reset pen and the restore.
std::string EraseInTerminalColours(std::string_view bytes);

// The 16 PC colours as the VGA palette. The emulator's palette entries
// 0-15 are these colours in ANSI order (ANSI 1 red = PC 4 ...), so an
// indexed colour reads back as the PC colour it stands for; entries
// 16-255 are the common 6x6x6 cube (00 5F 87 AF D7 FF) and grey ramp
// (08 to EE by 10).
Rgb PcColour(int index);
// The RGB that CellAt gives for a 256-colour palette entry.
Rgb PaletteColour(int index);

}  // namespace ostrivane::testing
