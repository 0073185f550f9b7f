#include "scripted_keys.h"

#include <signal.h>

#include "base/run_ending.h"

namespace ostrivane::testing {

std::optional<KeyEvent> ScriptedKeys::TakeTypedAhead() {
  if (typedAhead.empty()) return std::nullopt;
  const KeyEvent event = typedAhead.front();
  typedAhead.pop_front();
  return event;
}

std::optional<KeyEvent> ScriptedKeys::TakeQueuedEvent() {
  if (onRequest) onRequest();
  return TakeTypedAhead();
}

std::optional<KeyEvent> ScriptedKeys::WaitForActivity() {
  if (onRequest) onRequest();
  ++waits;
  if (log_ != nullptr) log_->push_back("wait");
  if (auto typed = TakeTypedAhead()) return typed;
  if (arriving.empty()) {
    switch (atEnd) {
      case AtEnd::Fail: throw ScriptEnded();
      case AtEnd::WakeUp: return std::nullopt;
      case AtEnd::HangUp: throw RunEnding::Termination(SIGHUP);
    }
  }
  if (onWait) onWait();
  const Arrival arrival = arriving.front();
  arriving.pop_front();
  if (const auto* key = std::get_if<KeyEvent>(&arrival)) return *key;
  if (const auto* signal = std::get_if<Signal>(&arrival)) throw RunEnding::Termination(signal->number);
  if (const auto* burst = std::get_if<Burst>(&arrival)) {
    typedAhead.insert(typedAhead.end(), burst->keys.begin(), burst->keys.end());
    return TakeTypedAhead();
  }
  return std::nullopt;
}

void ScriptedKeys::DiscardTypeAhead() {
  ++discards;
  if (log_ != nullptr) log_->push_back("discard");
  typedAhead.clear();
}

}  // namespace ostrivane::testing
