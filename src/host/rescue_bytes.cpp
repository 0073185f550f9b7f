#include "host/rescue_bytes.h"

#include <utility>

#include "terminal/start_up_queries.h"

namespace ostrivane {

std::string RescueSequence(bool lineMode, bool synchronizedOutput, std::string_view rendererRescue,
                           std::string_view keyboardPop) {
  if (lineMode) return {};
  std::string bytes;
  if (synchronizedOutput) bytes += kEndSynchronizedUpdate;
  bytes += rendererRescue;
  bytes += keyboardPop;
  return bytes;
}

void RescueBytes::Publish(std::string bytes) {
  const std::size_t next = 1 - inUse_;
  buffers_[next] = std::move(bytes);
  device_.SetRescueBytes(buffers_[next]);
  inUse_ = next;
}

}  // namespace ostrivane
