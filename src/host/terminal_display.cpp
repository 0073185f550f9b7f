#include "host/terminal_display.h"

#include <string>

#include "host/terminal_facts_reader.h"

namespace ostrivane {

TerminalDisplay::TerminalDisplay(TerminalDevice& device)
    : TerminalDisplay(device, device.hasDisplay() ? ProfileFromFacts(ReadTerminalFacts(device.displayFd()))
                                                  : TerminalProfile{}) {}

TerminalDisplay::TerminalDisplay(TerminalDevice& device, TerminalProfile profile)
    : device_(device),
      renderer_(std::move(profile)),
      rescueBytes_(renderer_.RescueBytes()),
      seen_(DisplaySignalCountsSoFar()) {
  device_.SetRescueBytes(rescueBytes_);
  TakeTerminalSize();
}

TerminalDisplay::~TerminalDisplay() { device_.SetRescueBytes({}); }

void TerminalDisplay::Flush(const TextScreen& screen) {
  if (!present() || ended_) return;
  CatchUpWithSignals();
  std::string bytes = renderer_.Render(screen);
  if (!bytes.empty()) device_.WriteAll(bytes);
}

void TerminalDisplay::Bell() {
  if (present()) device_.WriteAll("\a");
}

void TerminalDisplay::Invalidate() { renderer_.Invalidate(); }

void TerminalDisplay::End(const TextScreen& screen) {
  if (ended_) return;
  if (present()) {
    CatchUpWithSignals();
    device_.WriteAll(renderer_.Ending(screen));
  }
  ended_ = true;
  device_.Restore();
}

void TerminalDisplay::CatchUpWithSignals() {
  DisplaySignalCounts now = DisplaySignalCountsSoFar();
  if (now == seen_) return;
  if (now.continued != seen_.continued) device_.ReapplyRawMode();
  seen_ = now;
  // A new size redraws everything; after a continue the size may have
  // changed while the process stood still.
  TakeTerminalSize();
  renderer_.Invalidate();
}

void TerminalDisplay::TakeTerminalSize() {
  std::optional<TerminalSize> size = device_.Size();
  renderer_.SetTerminalSize(size ? size->rows : 0, size ? size->columns : 0);
}

}  // namespace ostrivane
