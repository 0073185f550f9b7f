#include "host/host_session.h"

namespace ostrivane {

TerminalHostSession::TerminalHostSession(TerminalDisplay& display, HostConsole& console)
    : display_(display), console_(console) {}

void TerminalHostSession::FlushDisplay() {
  if (screen_ != nullptr) display_.Flush(*screen_);
}

void TerminalHostSession::FlushStandardOutput() { console_.FlushStandardOutput(); }

void TerminalHostSession::RestoreTerminal() {
  console_.FlushStandardOutput();
  if (screen_ != nullptr) display_.End(*screen_);
  display_.device().Restore();  // the keyboard's terminal too, when it is not the display's
}

}  // namespace ostrivane
