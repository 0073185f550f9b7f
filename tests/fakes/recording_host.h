#pragma once
// The host session of a run, recording each thing the frame asks of it.

#include "event_log.h"
#include "run/run.h"

namespace ostrivane::testing {

class RecordingHost final : public HostSession {
 public:
  RecordingHost() = default;
  explicit RecordingHost(EventLog& log) : log_(&log) {}

  void BeginEnding() override { ++endingsBegun; }
  void FlushDisplay() override {
    ++displayFlushes;
    Log("flush display");
  }
  void FlushStandardOutput() override { Log("flush stdout"); }
  void RestoreTerminal() override {
    ++restores;
    Log("restore terminal");
  }
  void PauseBeforeKeyWait() override { Log("pause"); }  // no sleep in a test

  int displayFlushes = 0;
  int restores = 0;
  int endingsBegun = 0;

 private:
  void Log(const char* event) {
    if (log_ != nullptr) log_->push_back(event);
  }

  EventLog* log_ = nullptr;
};

}  // namespace ostrivane::testing
