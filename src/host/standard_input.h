#pragma once
// Redirected standard input, a file or a pipe, read through a buffer of a
// few kilobytes: never one read call per byte.

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "host/signals.h"
#include "keyboard/key_sources.h"

namespace ostrivane {

class StandardInput final : public StandardInputSource {
 public:
  static constexpr std::size_t kBufferSize = 4096;
  // The read(2) call, replaceable so that a test can count the calls.
  using ReadCall = std::function<ssize_t(int fd, void* buffer, std::size_t size)>;

  // beforeRead runs before each read that may block (to flush buffered
  // standard output, so a prompt shows before its answer is read);
  // otherSignals gets the signals that interrupted a read and do not end
  // the run.
  explicit StandardInput(int fd = STDIN_FILENO, std::function<void()> beforeRead = {},
                         std::function<void(const PendingSignals&)> otherSignals = {}, ReadCall read = ::read);

  // Throws RunEnding::Termination when SIGTERM, SIGHUP or SIGQUIT cut a read
  // short. A read error counts as the end of the input.
  std::optional<std::uint8_t> ReadByte() override;

 private:
  bool Refill();
  void OnInterruptedRead();
  void WaitUntilReadable();

  int fd_;
  std::function<void()> beforeRead_;
  std::function<void(const PendingSignals&)> otherSignals_;
  ReadCall read_;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;
};

}  // namespace ostrivane
