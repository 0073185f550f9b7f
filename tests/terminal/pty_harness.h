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

namespace ostrivane::testing {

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
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Cell {
  char32_t glyph = U' ';  // 0 in the emulator is reported as a blank
  Rgb foreground;
  Rgb background;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

class TerminalSession {
 public:
  TerminalSession(std::vector<std::string> argv, TerminalOptions options = {});
  ~TerminalSession();  // kills the program if it still runs
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void Type(std::string_view bytes);
  // Feeds what the program has written so far into the emulator; true once
  // the condition holds, false when the limit passes first.
  bool WaitUntil(const std::function<bool(const TerminalSession&)>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool WaitForText(int row, std::string_view utf8, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Exit status, or nothing when the limit passed first.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
  void SendSignal(int signalNumber);
  void Resize(int columns, int rows);

  // 1-based, as the program's screen counts.
  Cell CellAt(int row, int column) const;
  std::string RowText(int row) const;  // UTF-8, trailing blanks kept
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const;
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

// The 16 PC colours as the VGA palette.
Rgb PcColour(int index);

}  // namespace ostrivane::testing
