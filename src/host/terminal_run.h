#pragma once
// The host side of one run on this terminal, owned in one place: the
// terminal device, the input loop every wait goes through, the display,
// standard output, the keyboard and redirected standard input, wired to one
// another here and nowhere else, each knowing only what it was built over. Built before the run and outliving it.

#include <unistd.h>

#include <chrono>

#include "host/host_console.h"
#include "host/host_session.h"
#include "host/input_loop.h"
#include "host/standard_input.h"
#include "host/terminal_device.h"
#include "host/terminal_display.h"
#include "host/terminal_key_events.h"
#include "screen/text_screen.h"

namespace ostrivane {

class TerminalRun final : private TerminalHostSession::LateAnswers {
 public:
  // How long the ending waits for answers to the start-up queries that have
  // not come yet, so that the shell does not read them as typed text.
  static constexpr std::chrono::milliseconds kLateReplyWait{100};
  // How long the first picture waits for the repeat probe's answer: a
  // terminal at hand answers within a millisecond, and a picture drawn
  // without REP costs a third more; a slow link just gets it without.
  static constexpr std::chrono::milliseconds kRepeatProbeWait{50};

  // answersCharset: what redirected standard input is read in, asked for
  // only when the input holds more than ASCII.
  explicit TerminalRun(StandardInput::ChooseCharset answersCharset = {},
                       TerminalChoice choice = ChooseProcessTerminals(),
                       int standardInputFd = STDIN_FILENO, int standardOutputFd = STDOUT_FILENO);
  ~TerminalRun() override;
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // What the run is built over.
  HostConsole& console() { return console_; }
  TerminalKeyEvents& keyEvents() { return keyEvents_; }
  StandardInput& standardInput() { return input_; }
  TerminalHostSession& session() { return session_; }
  // The run's screen, once the run exists: flushed before every wait.
  void ShowScreen(const TextScreen& screen) { session_.ShowScreen(screen); }
  // The display writes plain lines: keys come one a wait, and the terminal
  // sends whole lines.
  bool plainLines() const { return display_.lineMode(); }

 private:
  // At the close, after the last frame and before the terminal's settings
  // come back: read through the keyboard while the display awaits them.
  void ReadLateAnswers() override;

  TerminalDevice device_;
  InputLoop loop_;  // before all that it hands out to, and after them
  TerminalDisplay display_;
  HostConsole console_;
  TerminalHostSession session_;
  TerminalKeyEvents keyEvents_;
  StandardInput input_;
};

}  // namespace ostrivane
