#pragma once
// The ending's hold on the host: the terminal display, buffered standard
// output and the terminal settings taken at start-up.

#include "run/run.h"
#include "host/host_console.h"
#include "host/terminal_display.h"

namespace ostrivane {

class TerminalHostSession final : public HostSession {
 public:
  TerminalHostSession(TerminalDisplay& display, HostConsole& console);
  // The run's screen, which exists only once the run does.
  void ShowScreen(const TextScreen& screen) { screen_ = &screen; }

  void BeginEnding() override;
  void FlushDisplay() override;
  void FlushStandardOutput() override;
  void RestoreTerminal() override;

 private:
  void StartAFreshLine();

  TerminalDisplay& display_;
  HostConsole& console_;
  const TextScreen* screen_ = nullptr;
  bool freshLineStarted_ = false;
};

}  // namespace ostrivane
