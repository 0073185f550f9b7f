#pragma once
// What the signal path writes to give the terminal back when the run cannot
// end in order, kept where a handler may read it at any moment.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "host/terminal_device.h"

namespace ostrivane {

// The bytes: out of a synchronized update, the renderer's own rescue (the
// line-drawing set left, autowrap, pen, cursor), the keys given back (the
// keyboard mode popped, the keypad mode left). Plain lines need none.
std::string RescueSequence(bool lineMode, bool synchronizedOutput, std::string_view rendererRescue,
                           std::string_view keyboardPop);

class RescueBytes {
 public:
  explicit RescueBytes(TerminalDevice& device) : device_(device) {}
  ~RescueBytes() { device_.SetRescueBytes({}); }
  RescueBytes(const RescueBytes&) = delete;
  RescueBytes& operator=(const RescueBytes&) = delete;

  // A change goes into the buffer not in use before it is handed over, so
  // a handler never reads a half-written string.
  void Publish(std::string bytes);
  std::string_view published() const { return buffers_[inUse_]; }

 private:
  TerminalDevice& device_;
  std::array<std::string, 2> buffers_;
  std::size_t inUse_ = 0;
};

}  // namespace ostrivane
