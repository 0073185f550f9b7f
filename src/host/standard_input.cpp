#include "host/standard_input.h"

#include <cerrno>
#include <utility>

namespace ostrivane {

StandardInput::StandardInput(InputLoop& loop, int fd, std::function<void()> beforeRead,
                             ChooseCharset chooseCharset, ReadCall read)
    : loop_(loop),
      fd_(fd),
      beforeRead_(std::move(beforeRead)),
      chooseCharset_(std::move(chooseCharset)),
      read_(std::move(read)) {
  converted_.reserve(kBufferSize);
}

std::span<const std::uint8_t> StandardInput::Pending() {
  while (next_ == converted_.size()) {
    if (!Refill()) return {};
  }
  return std::span<const std::uint8_t>(converted_).subspan(next_);
}

// The end stays the end: a pipe whose writer is gone gives nothing more. A
// read may bring only the start of a character, and so nothing yet.
bool StandardInput::Refill() {
  if (exhausted_) return false;
  if (beforeRead_) beforeRead_();
  WaitUntilReadable();
  next_ = 0;
  converted_.clear();
  for (;;) {
    const ssize_t count = read_(fd_, buffer_.data(), buffer_.size());
    if (count > 0) {
      Convert(std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(count)));
      return true;
    }
    if (count < 0 && errno == EINTR) {
      OnInterruptedRead();
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitUntilReadable();  // a descriptor left non-blocking by whoever shares it
    } else {
      exhausted_ = true;
      if (charset_) charset_->Finish(converted_);
      return !converted_.empty();
    }
  }
}

void StandardInput::Convert(std::span<const std::uint8_t> bytes) {
  if (!charset_ && std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte >= 0x80; })) {
    charset_ = chooseCharset_ ? chooseCharset_() : AnswersCharset{};
  }
  if (charset_) {
    charset_->Convert(bytes, converted_);
  } else {
    converted_.insert(converted_.end(), bytes.begin(), bytes.end());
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
