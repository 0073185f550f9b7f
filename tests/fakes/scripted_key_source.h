#pragma once
// Key sources that hand out what a test queued, and count how often the
// keyboard model asked them to wait.

#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "keyboard/key_sources.h"

namespace ostrivane {

inline void PrintTo(const KeyEvent& event, std::ostream* out) {
  *out << std::hex << "{" << int{event.charCode} << "h, " << int{event.scanCode} << "h}" << std::dec;
}

namespace testing {

class ScriptedKeyEvents final : public KeyEventSource {
 public:
  // Queued: there without waiting. Arriving: one given by each wait.
  std::deque<KeyEvent> queued;
  std::deque<KeyEvent> arriving;
  int waits = 0;
  int discards = 0;

  std::optional<KeyEvent> TakeQueuedEvent() override { return Take(queued); }
  std::optional<KeyEvent> WaitForActivity() override {
    ++waits;
    return Take(arriving);
  }
  void DiscardTypeAhead() override {
    ++discards;
    queued.clear();
  }

 private:
  static std::optional<KeyEvent> Take(std::deque<KeyEvent>& events) {
    if (events.empty()) return std::nullopt;
    const KeyEvent event = events.front();
    events.pop_front();
    return event;
  }
};

class ScriptedStandardInput final : public StandardInputSource {
 public:
  explicit ScriptedStandardInput(std::string_view bytes = {}) : bytes_(bytes.begin(), bytes.end()) {}

  std::optional<std::uint8_t> ReadByte() override {
    if (bytes_.empty()) return std::nullopt;
    const auto byte = static_cast<std::uint8_t>(bytes_.front());
    bytes_.pop_front();
    return byte;
  }

 private:
  std::deque<char> bytes_;
};

}  // namespace testing
}  // namespace ostrivane
