#include "host/host_console.h"

#include <sys/stat.h>

namespace ostrivane {
namespace {

bool SameTerminal(int a, int b) {
  struct stat first {}, second {};
  if (a < 0 || b < 0 || !isatty(a) || !isatty(b)) return false;
  if (fstat(a, &first) < 0 || fstat(b, &second) < 0) return false;
  return first.st_rdev == second.st_rdev;
}

}  // namespace

HostConsole::HostConsole(TerminalDisplay& display, int standardOutputFd)
    : display_(display),
      fd_(standardOutputFd),
      sharesDisplayTerminal_(SameTerminal(standardOutputFd, display.device().displayFd())) {
  buffer_.reserve(kBufferSize);
}

HostConsole::~HostConsole() { FlushStandardOutput(); }

void HostConsole::WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t room = kBufferSize - buffer_.size();
    std::string_view part = bytes.substr(0, room);
    buffer_.append(part);
    bytes.remove_prefix(part.size());
    if (buffer_.size() == kBufferSize) FlushStandardOutput();
  }
}

void HostConsole::RingBell() { display_.Bell(); }

void HostConsole::FlushStandardOutput() {
  if (buffer_.empty()) return;
  WriteFully(fd_, buffer_);
  buffer_.clear();
  if (sharesDisplayTerminal_) display_.Invalidate();
}

}  // namespace ostrivane
