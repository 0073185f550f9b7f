#include "keyboard/keyboard.h"

namespace ostrivane {

Keyboard::Keyboard(KeyEventSource& events, StandardInputSource& input, const ConsoleFacts& facts)
    : facts_(facts), terminalKeys_(events), redirectedKeys_(input) {}

KeySource& Keyboard::Source() {
  if (source_ == nullptr) {
    source_ = facts_.stdinRedirected ? static_cast<KeySource*>(&redirectedKeys_) : &terminalKeys_;
  }
  return *source_;
}

}  // namespace ostrivane
