#pragma once
// The text screen on the terminal device: renders the cells at each flush
// and writes the bytes in one go. Without a display every call does nothing
// and the screen lives in memory only.

#include <chrono>
#include <string>

#include "host/input_loop.h"
#include "terminal/keyboard_mode.h"
#include "host/rescue_buffer.h"
#include "terminal/start_up_round.h"
#include "host/terminal_device.h"
#include "host/terminal_key_events.h"
#include "screen/text_screen.h"
#include "terminal/line_mode.h"
#include "terminal/renderer.h"
#include "terminal/terminal_reply.h"

namespace ostrivane {

class TerminalDisplay final : public LoopDisplay, public ReplyReceiver {
 public:
  // The profile from the display terminal's facts. Every write waits for
  // room in the loop, which tells the display of size changes, stops and
  // continues; each flush first has it take the signals that came since
  // its last wait.
  TerminalDisplay(TerminalDevice& device, InputLoop& loop);
  // The start-up queries go out only where the profile allows them and the
  // keyboard is the display's terminal, since the answers arrive as typed
  // bytes.
  TerminalDisplay(TerminalDevice& device, InputLoop& loop, TerminalProfile profile);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  bool present() const { return device_.hasDisplay(); }
  // What the terminal gets; its keys are read in the same charset.
  const TerminalProfile& profile() const { return renderer_.profile(); }
  TerminalDevice& device() { return device_; }
  InputLoop& loop() { return loop_; }
  // Draws what changed since the last flush; writes nothing when nothing
  // did. After a size change or a stop and continue the terminal is redrawn
  // whole, and after a continue its raw mode taken again; after a stop,
  // which popped a pushed keyboard mode on the way out, the mode is pushed
  // again.
  void Flush(const TextScreen& screen);
  // From the loop: noted for the next flush.
  void TerminalChanged(const TerminalChange& change) override;
  // The bell rings with the next flush's bytes, in the same write; the
  // bells of one flush ring once, as a terminal cannot sound them apart.
  void Bell();
  // Someone wrote to the terminal behind the renderer's back.
  void Invalidate();
  // The last flush: the screen, autowrap and the colours back, the cursor
  // shown where the screen's stands. Idempotent; later flushes do nothing.
  // The round may still await late answers after it, and takes them.
  void CloseLastFrame(const TextScreen& screen);
  // The last frame, then the terminal's own settings.
  void Close(const TextScreen& screen);
  bool closed() const { return closed_; }
  // After the close: a line end, so that the shell's prompt starts a line of
  // its own.
  void EndLineAfterClose();

  // An answer to the start-up queries, as the keyboard found it: a kitty
  // keyboard gets disambiguated keys pushed at once, mode 2026 wraps each
  // later flush, the cursor style before the run is what the close gives
  // back.
  void TakeReply(const TerminalReply& reply) override;
  // The queries went out and the round has not ended yet.
  bool awaitingReplies() const override { return round_.awaitingAnswers(); }
  // Whether the repeat probe's answer is still to come and would change
  // what the pictures cost: the entry offers REP or ECH.
  bool awaitingRepeatProbe() const {
    return round_.awaitingRepeatProbe() &&
           (renderer_.profile().repeatOnceSeen || renderer_.profile().eraseCharactersOnceSeen);
  }
  // When the questions went out; the answers' wait counts from then.
  std::chrono::steady_clock::time_point questionsSent() const { return questionsSent_; }
  bool lineMode() const { return renderer_.profile().lineMode; }

 private:
  void CatchUpWithSignals();
  void TakeTerminalSize();
  void WriteFrame(std::string bytes);
  WriteOutcome Write(std::string_view bytes);
  void PublishRescueBytes();
  void TakeBell(std::string& bytes);

  TerminalDevice& device_;
  TerminalRenderer renderer_;
  LineModeRenderer lineRenderer_;
  StartUpRound round_;
  std::chrono::steady_clock::time_point questionsSent_{};
  KeyboardMode keyboardMode_;
  RescueBuffer rescue_;
  InputLoop& loop_;
  TerminalChange change_;  // told by the loop, not yet caught up with
  bool bellPending_ = false;
  bool closed_ = false;
};

}  // namespace ostrivane
