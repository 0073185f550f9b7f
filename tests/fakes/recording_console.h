#pragma once
// The console as the screen model sees it, recording what it is handed.

#include <string>
#include <string_view>

#include "event_log.h"
#include "screen/console_output.h"

namespace ostrivane::testing {

class RecordingConsole final : public ConsoleOutput {
 public:
  RecordingConsole() = default;
  explicit RecordingConsole(EventLog& log) : log_(&log) {}

  void WriteStandardOutput(std::string_view bytes) override;
  void RingBell() override;

  std::string standardOutput;  // every byte handed over, in order
  int writeCalls = 0;
  int bells = 0;

 private:
  EventLog* log_ = nullptr;
};

}  // namespace ostrivane::testing
