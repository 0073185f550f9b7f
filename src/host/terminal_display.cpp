#include "host/terminal_display.h"

#include <string>

#include "base/control_bytes.h"
#include "host/terminal_facts_reader.h"

namespace ostrivane {

TerminalDisplay::TerminalDisplay(TerminalDevice& device, InputLoop& loop)
    : TerminalDisplay(device, loop,
                      device.hasDisplay() ? ProfileFromFacts(ReadTerminalFacts(device.displayFd())) : TerminalProfile{}) {}

TerminalDisplay::TerminalDisplay(TerminalDevice& device, InputLoop& loop, TerminalProfile profile)
    : device_(device),
      renderer_(std::move(profile)),
      lineRenderer_(renderer_.profile().glyphs),
      round_(renderer_.profile().asksTerminal && device.hasDisplay() && device.hasKeyboard() &&
                 SameTerminal(device.displayFd(), device.keyboardFd()),
             {renderer_.profile().asksTrueColour, renderer_.profile().asksCursorColour}),
      rescue_(device),
      loop_(loop) {
  loop_.AttachDisplay(this);
  PublishRescueBytes();
  TakeTerminalSize();
  Write(std::string(round_.Questions()) + renderer_.profile().keypadOn);
  questionsSent_ = std::chrono::steady_clock::now();
}

TerminalDisplay::~TerminalDisplay() { loop_.AttachDisplay(nullptr); }

WriteOutcome TerminalDisplay::Write(std::string_view bytes) {
  if (!present() || bytes.empty()) return WriteOutcome::Written;
  return loop_.Write(device_.output(), bytes);
}

void TerminalDisplay::TerminalChanged(const TerminalChange& change) {
  change_.resized = change_.resized || change.resized;
  change_.continued = change_.continued || change.continued;
  change_.stopped = change_.stopped || change.stopped;
}

void TerminalDisplay::Flush(const TextScreen& screen) {
  if (!present() || closed_) return;
  CatchUpWithSignals();
  const Frame frame = screen.frame();
  std::string bytes = lineMode() ? lineRenderer_.Render(frame) : renderer_.Render(frame);
  TakeBell(bytes);
  WriteFrame(std::move(bytes));
}

void TerminalDisplay::TakeBell(std::string& bytes) {
  if (bellPending_) bytes += '\a';
  bellPending_ = false;
}

void TerminalDisplay::WriteFrame(std::string bytes) {
  if (bytes.empty()) return;
  // A frame cut short (given up on a stalled terminal) leaves the terminal
  // showing what nobody knows: the next one is whole. One run of one row
  // cannot show half done, so it goes out bare.
  const bool synchronized = round_.synchronizedOutput() && !renderer_.lastChangedOneRun();
  const WriteOutcome outcome = Write(Synchronized(std::move(bytes), synchronized));
  if (outcome != WriteOutcome::Written) renderer_.Invalidate();
}

void TerminalDisplay::TakeReply(const TerminalReply& reply) {
  const StartUpRound::Decision decision = round_.Take(reply, renderer_.profile());
  const bool push = decision.pushKeyboard && present() && !closed_ && !lineMode();
  const std::string_view pushBytes = push ? keyboardMode_.Push() : std::string_view{};
  if (decision.cursorShapes) renderer_.SetCursorShapes(*decision.cursorShapes);
  if (decision.repeatCarriedOut) renderer_.TakeRepeatCarriedOut();
  if (decision.cursorColourAllowed) renderer_.AllowCursorColour();
  if (decision.trueColour) renderer_.TakeTrueColour();
  if (decision.cursorColourBefore) renderer_.TakeCursorColourBefore(*decision.cursorColourBefore);
  // The rescue learns of the push before the terminal does: a crash in
  // between pops a mode never pushed, which the terminal takes as nothing.
  if (decision.rescueChanged || !pushBytes.empty()) PublishRescueBytes();
  if (!pushBytes.empty()) Write(pushBytes);
}

void TerminalDisplay::PublishRescueBytes() {
  rescue_.Publish(renderer_.RescueBytes({keyboardMode_.RescuePop(), round_.synchronizedOutput()}));
}

void TerminalDisplay::Bell() {
  if (present() && !closed_) bellPending_ = true;
}

void TerminalDisplay::Invalidate() { renderer_.Invalidate(); }

void TerminalDisplay::Close(const TextScreen& screen) {
  CloseLastFrame(screen);
  device_.Restore();
}

void TerminalDisplay::CloseLastFrame(const TextScreen& screen) {
  if (closed_) return;
  if (!present()) {
    closed_ = true;
    return;
  }
  CatchUpWithSignals();
  const Frame frame = screen.frame();
  if (lineMode()) {
    std::string bytes = lineRenderer_.LastFrame(frame);
    TakeBell(bytes);
    Write(bytes);
  } else {
    std::string bytes = renderer_.LastFrame(frame, {keyboardMode_.Pop()});
    TakeBell(bytes);
    WriteFrame(std::move(bytes));
    // What the terminal could show of the last screen was a window of it:
    // the whole text again below, with the terminal's own settings back
    // but for the line ends, where the scrollback keeps it.
    if (!renderer_.ShowedAllText(frame)) Write(WholeTextBelow(frame, renderer_.profile().glyphs));
  }
  closed_ = true;
}

void TerminalDisplay::CatchUpWithSignals() {
  loop_.TakeSignalsNow();
  if (!change_.any()) return;
  const TerminalChange change = change_;
  change_ = {};
  if (change.continued) device_.ReapplyRawMode();
  // The stop wrote the rescue bytes, and with them the keyboard mode's pop
  // and the keypad mode's end.
  if (change.stopped) Write(std::string(keyboardMode_.AfterStop()) + renderer_.profile().keypadOn);
  // A new size redraws everything; after a continue the size may have
  // changed while the process stood still.
  TakeTerminalSize();
  renderer_.Invalidate();
}

void TerminalDisplay::EndLineAfterClose() { Write(kLineEnd); }

void TerminalDisplay::TakeTerminalSize() {
  std::optional<TerminalSize> size = device_.Size();
  renderer_.SetTerminalSize(size ? size->rows : 0, size ? size->columns : 0);
}

}  // namespace ostrivane
