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
#include <span>
#include <vector>

#include "host/input_loop.h"
#include "keyboard/host_input.h"
#include "terminal/answers_charset.h"

namespace ostrivane {

class StandardInput final : public StandardInputSource {
 public:
  static constexpr std::size_t kBufferSize = 4096;
  // The read(2) call, replaceable so that a test can count the calls.
  using ReadCall = std::function<ssize_t(int fd, void* buffer, std::size_t size)>;
  // The charset the input is in, asked for at its first byte past ASCII:
  // ASCII reads the same in every charset, so a run whose answers are all
  // ASCII never loads the locale. Empty: code page 437.
  using ChooseCharset = std::function<AnswersCharset()>;

  // beforeRead runs before each read that may block (to flush buffered
  // standard output and the display, so a prompt shows before its answer
  // is read); then the read waits in the loop until the input is there.
  // The bytes read are taken in the charset chooseCharset gives.
  explicit StandardInput(InputLoop& loop, int fd = STDIN_FILENO, std::function<void()> beforeRead = {},
                         ChooseCharset chooseCharset = {}, ReadCall read = ::read);

  // Throws RunEnding::Termination when a termination signal ends the wait
  // or cuts a read short. A read error counts as the end of the input.
  std::span<const std::uint8_t> Pending() override;
  void Take(std::size_t count) override { next_ = std::min(next_ + count, converted_.size()); }

 private:
  bool Refill();
  void Convert(std::span<const std::uint8_t> bytes);
  void OnInterruptedRead();
  void WaitUntilReadable();

  InputLoop& loop_;
  int fd_;
  std::function<void()> beforeRead_;
  ChooseCharset chooseCharset_;
  std::optional<AnswersCharset> charset_;  // once a byte past ASCII came
  ReadCall read_;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::vector<std::uint8_t> converted_;  // the last read's bytes in code page 437
  std::size_t next_ = 0;
  bool exhausted_ = false;
};

}  // namespace ostrivane
