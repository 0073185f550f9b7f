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

// Redirected standard input as code page 437 bytes, read through a buffer.
class StandardInputSource {
 public:
  virtual ~StandardInputSource() = default;
  // The bytes read in and not yet taken, waiting for more when none are
  // left; empty at the end of the input. May throw RunEnding::Termination.
  virtual std::span<const std::uint8_t> Pending() = 0;
  // The first count bytes of Pending() are used up.
  virtual void Take(std::size_t count) = 0;

  // The next byte, waiting for it if need be; nothing at the end.
  std::optional<std::uint8_t> ReadByte() {
    const std::span<const std::uint8_t> pending = Pending();
    if (pending.empty()) return std::nullopt;
    const std::uint8_t byte = pending.front();
    Take(1);
    return byte;
  }
};

}  // namespace ostrivane
