#include "host/terminal_display.h"

#include <string>

#include "host/terminal_facts_reader.h"
#include "terminal/cursor_shapes.h"

namespace ostrivane {

TerminalDisplay::TerminalDisplay(TerminalDevice& device)
    : TerminalDisplay(device, device.hasDisplay() ? ProfileFromFacts(ReadTerminalFacts(device.displayFd()))
                                                  : TerminalProfile{}) {}

TerminalDisplay::TerminalDisplay(TerminalDevice& device, TerminalProfile profile)
    : device_(device),
      renderer_(std::move(profile)),
      lineRenderer_(renderer_.profile().glyphs),
      askTerminal_(renderer_.profile().asksTerminal && device.hasDisplay() && device.hasKeyboard() &&
                   SameTerminal(device.displayFd(), device.keyboardFd())),
      seen_(DisplaySignalCountsSoFar()) {
  PublishRescueBytes();
  TakeTerminalSize();
  if (askTerminal_) device_.WriteAll(kStartUpQueries);
}

TerminalDisplay::~TerminalDisplay() { device_.SetRescueBytes({}); }

void TerminalDisplay::Flush(const TextScreen& screen) {
  if (!present() || ended_) return;
  CatchUpWithSignals();
  WriteFrame(lineMode() ? lineRenderer_.Render(screen) : renderer_.Render(screen));
}

void TerminalDisplay::WriteFrame(std::string bytes) {
  if (bytes.empty()) return;
  if (answers_.synchronizedOutput()) {
    bytes.insert(0, kBeginSynchronizedUpdate);
    bytes += kEndSynchronizedUpdate;
  }
  device_.WriteAll(bytes);
}

void TerminalDisplay::TakeReply(const TerminalReply& reply) {
  switch (answers_.Take(reply)) {
    case TerminalAnswers::News::KittyKeyboard:
      if (!present() || ended_ || lineMode()) return;
      device_.WriteAll(kPushDisambiguatedKeys);
      keyboardPushed_ = true;
      break;
    case TerminalAnswers::News::CursorStyle:
      if (!renderer_.profile().cursorShapes.styleAskable) return;
      if (const std::optional<std::string> style = CursorStyleSequence(*answers_.cursorStyle())) {
        renderer_.SetCursorRestore(*style);
      }
      break;
    case TerminalAnswers::News::SynchronizedOutput: break;
    case TerminalAnswers::News::RoundEnded:
    case TerminalAnswers::News::Nothing: return;
  }
  PublishRescueBytes();
}

void TerminalDisplay::PublishRescueBytes() {
  std::string bytes;
  if (!lineMode()) {
    if (answers_.synchronizedOutput()) bytes += kEndSynchronizedUpdate;
    bytes += renderer_.RescueBytes();
    if (keyboardPushed_) bytes += kPopKeyboardMode;
  }
  const std::size_t next = 1 - rescueInUse_;
  rescueBuffers_[next] = std::move(bytes);
  device_.SetRescueBytes(rescueBuffers_[next]);
  rescueInUse_ = next;
}

void TerminalDisplay::Bell() {
  if (present()) device_.WriteAll("\a");
}

void TerminalDisplay::Invalidate() { renderer_.Invalidate(); }

void TerminalDisplay::End(const TextScreen& screen) {
  if (ended_) return;
  if (!present()) {
    ended_ = true;
    device_.Restore();
    return;
  }
  if (awaitingReplies() && replyWait_) replyWait_();
  CatchUpWithSignals();
  if (lineMode()) {
    device_.WriteAll(lineRenderer_.Ending(screen));
  } else {
    std::string bytes = renderer_.Ending(screen);
    if (keyboardPushed_) bytes += kPopKeyboardMode;
    WriteFrame(std::move(bytes));
    // What the terminal could show of the last screen was a window of it:
    // the whole text again below, with the terminal's own settings back
    // but for the line ends, where the scrollback keeps it.
    if (!renderer_.ShowedAllText(screen)) {
      device_.WriteAll("\r\n\x1b[J" + ScreenAsPlainLines(screen, renderer_.profile().glyphs));
    }
  }
  ended_ = true;
  device_.Restore();
}

void TerminalDisplay::CatchUpWithSignals() {
  DisplaySignalCounts now = DisplaySignalCountsSoFar();
  if (now == seen_) return;
  if (now.continued != seen_.continued) device_.ReapplyRawMode();
  // The stop wrote the rescue bytes, and with them the keyboard mode's pop.
  if (now.stopped != seen_.stopped && keyboardPushed_) device_.WriteAll(kPushDisambiguatedKeys);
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
