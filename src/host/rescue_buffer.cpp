#include "host/rescue_buffer.h"

#include <utility>

namespace ostrivane {

void RescueBuffer::Publish(std::string bytes) {
  const std::size_t next = 1 - inUse_;
  buffers_[next] = std::move(bytes);
  device_.SetRescueBytes(buffers_[next]);
  inUse_ = next;
}

}  // namespace ostrivane
