#pragma once
// The kitty keyboard mode the display pushes onto the terminal's stack:
// pushed once when the terminal says it has the protocol, popped at the
// ending (and by the rescue bytes on a stop), pushed again after a stop.

#include <string_view>

#include "terminal/start_up_queries.h"

namespace ostrivane {

class KeyboardMode {
 public:
  // The bytes that push it; nothing when it is already pushed.
  std::string_view Push() {
    if (pushed_) return {};
    pushed_ = true;
    return kPushDisambiguatedKeys;
  }
  // The bytes that take it off at the ending; nothing when none was pushed.
  std::string_view Pop() {
    if (!pushed_) return {};
    pushed_ = false;
    return kPopKeyboardMode;
  }
  // A stop wrote the rescue bytes, and with them the pop: the bytes that
  // push it again once the run continues.
  std::string_view AfterStop() const { return pushed_ ? kPushDisambiguatedKeys : std::string_view{}; }
  // What the rescue bytes must hold to take it off.
  std::string_view RescuePop() const { return pushed_ ? kPopKeyboardMode : std::string_view{}; }
  bool pushed() const { return pushed_; }

 private:
  bool pushed_ = false;
};

}  // namespace ostrivane
