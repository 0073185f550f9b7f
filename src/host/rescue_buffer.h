#pragma once
// What the signal path writes to give the terminal back when the run cannot
// end in order, kept where a handler may read it at any moment.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "host/terminal_device.h"

namespace ostrivane {

class RescueBuffer {
 public:
  explicit RescueBuffer(TerminalDevice& device) : device_(device) {}
  ~RescueBuffer() { device_.SetRescueBytes({}); }
  RescueBuffer(const RescueBuffer&) = delete;
  RescueBuffer& operator=(const RescueBuffer&) = delete;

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
