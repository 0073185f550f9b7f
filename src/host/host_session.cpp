#include "host/host_session.h"

#include "host/signals.h"

namespace ostrivane {

TerminalHostSession::TerminalHostSession(TerminalDisplay& display, HostConsole& console, LateAnswers& lateAnswers)
    : display_(display), console_(console), lateAnswers_(lateAnswers) {}

void TerminalHostSession::FlushDisplay() {
  if (screen_ != nullptr) display_.Flush(*screen_);
}

void TerminalHostSession::FlushStandardOutput() { console_.FlushStandardOutput(); }

void TerminalHostSession::BeginEnding() { display_.loop().BeginEnding(); }

void TerminalHostSession::RestoreTerminal() {
  BeginEnding();
  console_.FlushStandardOutput();
  if (screen_ != nullptr) {
    display_.CloseLastFrame(*screen_);
    if (display_.awaitingReplies()) lateAnswers_.ReadLateAnswers();
    display_.Close(*screen_);
    StartAFreshLine();
  }
  display_.device().Restore();  // the keyboard's terminal too, when it is not the display's
}

}  // namespace ostrivane

namespace ostrivane {

// A run ended by a signal may stop in the middle of a typed answer; the
// shell's prompt that follows must not land on it.
void TerminalHostSession::StartAFreshLine() {
  if (freshLineStarted_ || TerminationSignalSoFar() == 0 || !display_.present()) return;
  freshLineStarted_ = true;
  if (screen_->cursorColumn() != 1) display_.EndLineAfterClose();
}

}  // namespace ostrivane
