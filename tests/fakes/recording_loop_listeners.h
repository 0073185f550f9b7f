#pragma once
// What the input loop hands the keyboard and the display, as a test sees
// it. Header only: a test that uses it links the host layer itself.

#include <functional>
#include <vector>

#include "host/input_loop.h"

namespace ostrivane::testing {

class RecordingLoopKeyEvents final : public LoopKeyEvents {
 public:
  void Break() override { ++breaks; }
  Typed TakeTypedWhileOutputWaits() override {
    ++typedWakes;
    if (onTyped) onTyped();
    return typed;
  }

  int breaks = 0;
  int typedWakes = 0;
  Typed typed = Typed::Keys;     // what the keyboard says the bytes mean
  std::function<void()> onTyped;  // reads the bytes, so that the wait does not spin on them
};

class RecordingLoopDisplay final : public LoopDisplay {
 public:
  void TerminalChanged(const TerminalChange& change) override { changes.push_back(change); }
  std::vector<TerminalChange> changes;
};

}  // namespace ostrivane::testing
