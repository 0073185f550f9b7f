#pragma once
#include <string_view>

namespace ostrivane {

// What the screen model hands to the host: bytes for standard output (when
// it is redirected) and the bell. The host decides how and when they go out.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  virtual void WriteStandardOutput(std::string_view bytes) = 0;  // a failed write is ignored
  virtual void RingBell() = 0;
};

}  // namespace ostrivane
