#include "host/host_console.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ostrivane {
namespace {

bool SameTerminal(int a, int b) {
  const std::optional<dev_t> first = TerminalDeviceNumber(a);
  return first && first == TerminalDeviceNumber(b);
}

// Console texts are mostly a few bytes: two copies of a fixed size that
// overlap in the middle cost less than a call into the C library.
template <std::size_t kSize>
void CopyOverlapping(char* to, const char* from, std::size_t count) {
  std::array<char, kSize> first, last;
  std::memcpy(first.data(), from, kSize);
  std::memcpy(last.data(), from + count - kSize, kSize);
  std::memcpy(to, first.data(), kSize);
  std::memcpy(to + count - kSize, last.data(), kSize);
}

void CopyText(char* to, const char* from, std::size_t count) {
  if (count > 32) {
    std::memcpy(to, from, count);
  } else if (count >= 16) {
    CopyOverlapping<16>(to, from, count);
  } else if (count >= 8) {
    CopyOverlapping<8>(to, from, count);
  } else if (count >= 4) {
    CopyOverlapping<4>(to, from, count);
  } else if (count >= 2) {
    CopyOverlapping<2>(to, from, count);
  } else if (count == 1) {
    *to = *from;
  }
}

}  // namespace

HostConsole::HostConsole(TerminalDisplay& display, int standardOutputFd)
    : display_(display),
      fd_(standardOutputFd),
      sharesDisplayTerminal_(SameTerminal(standardOutputFd, display.device().displayFd())) {}

HostConsole::~HostConsole() { FlushStandardOutput(); }

void HostConsole::WriteStandardOutput(std::string_view bytes) {
  if (bytes.size() < kBufferSize - filled_) {  // the usual case: a short text into a roomy buffer
    CopyText(buffer_.data() + filled_, bytes.data(), bytes.size());
    filled_ += bytes.size();
    return;
  }
  WriteThroughFullBuffers(bytes);
}

// Apart from the usual case, so that one stays a leaf with nothing to save.
void HostConsole::WriteThroughFullBuffers(std::string_view bytes) {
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
  WriteFully(fd_, std::string_view(buffer_.data(), filled_));
  filled_ = 0;
  if (sharesDisplayTerminal_) display_.Invalidate();
}

}  // namespace ostrivane
