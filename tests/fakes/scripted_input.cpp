#include "scripted_input.h"

#include <algorithm>

#include "base/run_ending.h"

namespace ostrivane::testing {

bool ScriptedInput::Refill() {
  if (end_ >= bytes.size()) return false;
  end_ = std::min(bytes.size(), end_ + std::max<std::size_t>(readSize, 1));
  return true;
}

std::span<const std::uint8_t> ScriptedInput::Pending() {
  if (onRead) onRead();
  if (next_ == end_ && !Refill()) {
    if (signalAtEnd) throw RunEnding::Termination(*signalAtEnd);
    return {};
  }
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()) + next_, end_ - next_};
}

}  // namespace ostrivane::testing
