#include "scripted_input.h"

#include <algorithm>

#include "base/run_ending.h"

namespace ostrivane::testing {

bool ScriptedInput::Refill() {
  if (end_ >= bytes.size()) return false;
  end_ = std::min(bytes.size(), end_ + std::max<std::size_t>(readSize, 1));
  return true;
}

std::optional<std::uint8_t> ScriptedInput::ReadByte() {
  if (onRead) onRead();
  if (next_ == end_ && !Refill()) {
    if (signalAtEnd) throw RunEnding::Termination(*signalAtEnd);
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(bytes[next_++]);
}

}  // namespace ostrivane::testing
