#pragma once
// The host's side of the keyboard: where key events and redirected standard
// input bytes come from. The keyboard model (keyboard.h) is built on these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/key_event.h"

namespace ostrivane {

class KeyEventSource {
 public:
  virtual ~KeyEventSource() = default;
  // An event that can be had without waiting, or nothing. Never sleeps.
  virtual std::optional<KeyEvent> TakeQueuedEvent() = 0;
  // Flushes the display, then sleeps until terminal input, a signal or a
  // size change arrives; gives the event that came, if any. May throw
  // RunEnding::Termination.
  virtual std::optional<KeyEvent> WaitForActivity() = 0;
  // Drops every event typed so far.
  virtual void DiscardTypeAhead() = 0;
};

class StandardInputSource {
 public:
  virtual ~StandardInputSource() = default;
  // The next byte of standard input, waiting for it if need be; nothing at
  // its end. Reads through a buffer. May throw RunEnding::Termination.
  virtual std::optional<std::uint8_t> ReadByte() = 0;
};

}  // namespace ostrivane
