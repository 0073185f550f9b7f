#include "recording_console.h"

namespace ostrivane::testing {

void RecordingConsole::WriteStandardOutput(std::string_view bytes) {
  standardOutput.append(bytes);
  ++writeCalls;
  if (log_ != nullptr) log_->push_back("stdout " + std::string(bytes));
}

void RecordingConsole::RingBell() {
  ++bells;
  if (log_ != nullptr) log_->push_back("bell");
}

}  // namespace ostrivane::testing
