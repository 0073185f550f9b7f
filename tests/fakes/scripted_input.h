#pragma once
// Redirected standard input from bytes a test gives, read a given number of
// bytes at a time through a buffer, as a file is, or byte by byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "keyboard/host_input.h"

namespace ostrivane::testing {

class ScriptedInput final : public StandardInputSource {
 public:
  explicit ScriptedInput(std::string text = {}) : bytes(std::move(text)) {}

  std::span<const std::uint8_t> Pending() override;
  void Take(std::size_t count) override { next_ = std::min(next_ + count, end_); }

  std::string bytes;
  // Bytes a read brings into the buffer; 0: no buffer, one byte a read.
  std::size_t readSize = 0;
  // The read after the last byte ends by this termination signal instead of
  // giving the end of the input.
  std::optional<int> signalAtEnd;
  // Called every time the pending bytes are asked for.
  std::function<void()> onRead;

 private:
  bool Refill();

  std::size_t next_ = 0;
  std::size_t end_ = 0;  // of what the reads so far brought in
};

}  // namespace ostrivane::testing
