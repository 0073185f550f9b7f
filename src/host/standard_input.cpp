#include "host/standard_input.h"

#include <cerrno>
#include <utility>

namespace ostrivane {

StandardInput::StandardInput(InputLoop& loop, int fd, std::function<void()> beforeRead, ReadCall read)
    : loop_(loop), fd_(fd), beforeRead_(std::move(beforeRead)), read_(std::move(read)) {}

std::optional<std::uint8_t> StandardInput::ReadByte() {
  if (next_ == end_ && !Refill()) return std::nullopt;
  return buffer_[next_++];
}

// The end stays the end: a pipe whose writer is gone gives nothing more.
bool StandardInput::Refill() {
  if (exhausted_) return false;
  if (beforeRead_) beforeRead_();
  WaitUntilReadable();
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
  loop_.TakeSignalsNow();
  loop_.EndRunOnTermination();
}

// A signal that does not end the run was handed out by the loop; the wait
// goes on.
void StandardInput::WaitUntilReadable() {
  while (loop_.WaitForInput(fd_, std::nullopt) == Wake::Signal) {
  }
}

}  // namespace ostrivane
