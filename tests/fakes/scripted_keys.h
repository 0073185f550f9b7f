#pragma once
// The keyboard as the host hands it over: keys typed ahead (taken without
// waiting, dropped by a discard) and, for each wait, what arrives while the
// program sleeps.

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <variant>
#include <vector>

#include "event_log.h"
#include "keyboard/host_input.h"

namespace ostrivane {

inline void PrintTo(const KeyEvent& event, std::ostream* out) {
  *out << std::hex << "{" << int{event.charCode} << "h, " << int{event.scanCode} << "h}" << std::dec;
}

namespace testing {

// Thrown by a wait once nothing is left to arrive, where the test says so.
struct ScriptEnded : std::logic_error {
  ScriptEnded() : std::logic_error("the program waits for a key that the test never sends") {}
};

class ScriptedKeys final : public KeyEventSource {
 public:
  // Keys typed together: the wait gives the first, the rest are typed ahead.
  struct Burst {
    std::vector<KeyEvent> keys;
  };
  // The wait ends without a key, as after a size change.
  struct WakeUp {};
  // A termination signal ends the wait.
  struct Signal {
    int number;
  };
  using Arrival = std::variant<KeyEvent, Burst, WakeUp, Signal>;

  enum class AtEnd {
    Fail,            // throw ScriptEnded
    WakeUp,          // every later wait ends without a key
    HangUp,          // the terminal hangs up: RunEnding::Termination(SIGHUP)
  };

  ScriptedKeys() = default;
  explicit ScriptedKeys(AtEnd end) : atEnd(end) {}
  explicit ScriptedKeys(EventLog& log) : log_(&log) {}

  std::optional<KeyEvent> TakeQueuedEvent() override;
  std::optional<KeyEvent> WaitForActivity() override;
  void DiscardTypeAhead() override;

  std::deque<KeyEvent> typedAhead;
  std::deque<Arrival> arriving;
  AtEnd atEnd = AtEnd::Fail;
  // Called at each wait that takes an arrival, before it arrives: the
  // moment the program sleeps, for a look at what it shows.
  std::function<void()> onWait;
  // Called at every request for a key, waiting or not.
  std::function<void()> onRequest;

  int waits = 0;
  int discards = 0;

 private:
  std::optional<KeyEvent> TakeTypedAhead();

  EventLog* log_ = nullptr;
};

}  // namespace testing
}  // namespace ostrivane
