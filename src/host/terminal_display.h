#pragma once
// The text screen on the terminal device: renders the cells at each flush
// and writes the bytes in one go. Without a display every call does nothing
// and the screen lives in memory only.

#include "host/signals.h"
#include "host/terminal_device.h"
#include "screen/text_screen.h"
#include "terminal/renderer.h"

namespace ostrivane {

class TerminalDisplay {
 public:
  // The profile from the display terminal's facts.
  explicit TerminalDisplay(TerminalDevice& device);
  TerminalDisplay(TerminalDevice& device, TerminalProfile profile);
  ~TerminalDisplay();
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  bool present() const { return device_.hasDisplay(); }
  // What the terminal gets; its keys are read in the same charset.
  const TerminalProfile& profile() const { return renderer_.profile(); }
  TerminalDevice& device() { return device_; }

  // Draws what changed since the last flush; writes nothing when nothing
  // did. After a size change or a stop and continue (whoever took those
  // signals) the terminal is redrawn whole, and after a continue its raw
  // mode taken again.
  void Flush(const TextScreen& screen);
  void Bell();
  // Someone wrote to the terminal behind the renderer's back.
  void Invalidate();
  // The last flush: the screen, autowrap and the colours back, the cursor
  // shown where the screen's stands; then the terminal's own settings.
  // Idempotent; later flushes do nothing.
  void End(const TextScreen& screen);
  bool ended() const { return ended_; }

 private:
  void CatchUpWithSignals();
  void TakeTerminalSize();

  TerminalDevice& device_;
  TerminalRenderer renderer_;
  const std::string rescueBytes_;  // the signal path reads it: never changed
  DisplaySignalCounts seen_;
  bool ended_ = false;
};

}  // namespace ostrivane
