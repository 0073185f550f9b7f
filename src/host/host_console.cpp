#include "host/host_console.h"

#include <algorithm>
#include <cstring>

namespace ostrivane {

HostConsole::HostConsole(TerminalDisplay& display, int standardOutputFd)
    : display_(display),
      fd_(standardOutputFd),
      target_(TargetFor(standardOutputFd)),
      sharesDisplayTerminal_(SameTerminal(standardOutputFd, display.device().displayFd())) {}

HostConsole::~HostConsole() {
  // After the run: a wait here gives way as the ending's do.
  display_.loop().BeginEnding();
  FlushStandardOutput();
}

// A full buffer goes out at once, so what is left of a long text finds room.
void HostConsole::WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t part = std::min(kBufferSize - filled_, bytes.size());
    std::memcpy(buffer_.data() + filled_, bytes.data(), part);
    filled_ += part;
    bytes.remove_prefix(part);
    if (filled_ == kBufferSize) FlushStandardOutput();
  }
}

void HostConsole::RingBell() { display_.Bell(); }

void HostConsole::FlushStandardOutput() {
  if (filled_ == 0) return;
  display_.loop().Write(target_, std::string_view(buffer_.data(), filled_));
  filled_ = 0;
  if (sharesDisplayTerminal_) display_.Invalidate();
}

}  // namespace ostrivane
