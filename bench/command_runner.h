#pragma once
// Starting the programs measured outside a terminal: directly, with what
// wait4 tells of them, or under /usr/bin/time.

#include <optional>
#include <string>
#include <vector>

#include "samples.h"

namespace ostrivane::bench {

struct Command {
  std::vector<std::string> argv;
  std::string workingDirectory;
  std::optional<std::string> stdinFile;
  std::optional<std::string> stdoutFile;  // else /dev/null
  // Without a controlling terminal, as in a pipeline or under cron: a
  // redirected run then has no /dev/tty to draw on.
  bool withoutTerminal = true;
};

// Exit status, 128 + the signal when a signal ended it. Throws when it cannot start.
int RunCommand(const Command& command);

// How the command ended and what it cost: its own CPU time (user + system,
// as wait4 reports it for the child alone) and the wall time from fork to
// its end.
struct Finished {
  int status = 0;
  double cpuMilliseconds = 0;
  double wallMilliseconds = 0;
};
Finished RunCommandMeasured(const Command& command);

// Peak resident set size (KiB, ru_maxrss) of the command's process as
// /usr/bin/time reports it.
double PeakMemoryKiB(Command command, const std::string& reportFile);
double ReadTimeReport(const std::string& reportFile);

}  // namespace ostrivane::bench
