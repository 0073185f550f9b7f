#pragma once
// A whole run over the fakes, one shared log of what happened, for driving
// the frame and the questionnaire in-process.

#include <memory>
#include <string>

#include "event_log.h"
#include "run/run.h"
#include "memory_disk.h"
#include "recording_console.h"
#include "recording_host.h"
#include "scripted_input.h"
#include "scripted_keys.h"

namespace ostrivane::testing {

struct FakeRun {
  explicit FakeRun(ConsoleFacts facts, std::string standardInput = {});

  EventLog log;
  RecordingConsole console{log};
  ScriptedKeys keys{log};
  ScriptedInput input;
  MemoryDisk files{log};
  RecordingHost host{log};
  std::unique_ptr<Run> run;

  // The entry runs as a program whose module record is named moduleName.
  int Start(ProgramEntry entry) { return RunProgram(*run, Program{entry, moduleName}); }
  std::string_view moduleName = "VELMOTH ";
  // The screen's row as text, trailing blanks cut.
  std::string Row(int row) const;
  bool Logged(const std::string& event) const;
  // Position of the first such event in the log, or -1.
  int Place(const std::string& event) const;
};

inline constexpr ConsoleFacts kOnTerminal{false, false};
inline constexpr ConsoleFacts kStdoutRedirected{false, true};
inline constexpr ConsoleFacts kStdinRedirected{true, false};
inline constexpr ConsoleFacts kBothRedirected{true, true};

}  // namespace ostrivane::testing
