#pragma once
// The ending's hold on the host: the terminal display, buffered standard
// output and the terminal settings taken at start-up.

#include "run/run.h"
#include "host/host_console.h"
#include "host/terminal_display.h"

namespace ostrivane {

class TerminalHostSession final : public HostSession {
 public:
  // What the close waits for between the last frame and the terminal's own
  // settings: the start-up round's late answers, read here and not by the
  // shell after the run.
  class LateAnswers {
   public:
    virtual ~LateAnswers() = default;
    virtual void ReadLateAnswers() = 0;
  };

  TerminalHostSession(TerminalDisplay& display, HostConsole& console, LateAnswers& lateAnswers);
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
  LateAnswers& lateAnswers_;
  const TextScreen* screen_ = nullptr;
  bool freshLineStarted_ = false;
};

}  // namespace ostrivane
