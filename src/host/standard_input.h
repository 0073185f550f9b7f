#pragma once
// Redirected standard input, a file or a pipe, read through a buffer of a
// few kilobytes: never one read call per byte. Each read that may block is
// preceded by a wait in the input loop, which a signal can end.

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "host/input_loop.h"
#include "keyboard/host_input.h"

namespace ostrivane {

class StandardInput final : public StandardInputSource {
 public:
  static constexpr std::size_t kBufferSize = 4096;
  // The read(2) call, replaceable so that a test can count the calls.
  using ReadCall = std::function<ssize_t(int fd, void* buffer, std::size_t size)>;

  // beforeRead runs before each read that may block (to flush buffered
  // standard output and the display, so a prompt shows before its answer
  // is read); then the read waits in the loop until the input is there.
  explicit StandardInput(InputLoop& loop, int fd = STDIN_FILENO, std::function<void()> beforeRead = {},
                         ReadCall read = ::read);

  // Throws RunEnding::Termination when a termination signal ends the wait
  // or cuts a read short. A read error counts as the end of the input.
  std::optional<std::uint8_t> ReadByte() override;

 private:
  bool Refill();
  void OnInterruptedRead();
  void WaitUntilReadable();

  InputLoop& loop_;
  int fd_;
  std::function<void()> beforeRead_;
  ReadCall read_;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;
};

}  // namespace ostrivane
