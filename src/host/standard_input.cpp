#include "host/standard_input.h"

#include <cerrno>
#include <utility>

#include "base/run_ending.h"
#include "host/terminal_device.h"

namespace ostrivane {

StandardInput::StandardInput(int fd, std::function<void()> beforeRead,
                             std::function<void(const PendingSignals&)> otherSignals, ReadCall read)
    : fd_(fd), beforeRead_(std::move(beforeRead)), otherSignals_(std::move(otherSignals)), read_(std::move(read)) {}

std::optional<std::uint8_t> StandardInput::ReadByte() {
  if (next_ == end_ && !Refill()) return std::nullopt;
  return buffer_[next_++];
}

// The end stays the end: a pipe whose writer is gone gives nothing more.
bool StandardInput::Refill() {
  if (exhausted_) return false;
  if (beforeRead_) beforeRead_();
  for (;;) {
    const ssize_t count = read_(fd_, buffer_.data(), buffer_.size());
    if (count > 0) {
      next_ = 0;
      end_ = static_cast<std::size_t>(count);
      return true;
    }
    if (count < 0 && errno == EINTR) {
      OnInterruptedRead();
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitUntilReadable();  // a descriptor left non-blocking by whoever shares it
    } else {
      exhausted_ = true;
      return false;
    }
  }
}

void StandardInput::OnInterruptedRead() {
  const PendingSignals pending = TakePendingSignals();
  if (pending.termination != 0) throw RunEnding::Termination(pending.termination);
  if (otherSignals_) otherSignals_(pending);
}

void StandardInput::WaitUntilReadable() {
  if (WaitForReadable(fd_, std::nullopt) == Wake::Signal) OnInterruptedRead();
}

}  // namespace ostrivane
