#pragma once
// The process's signals, turned into flags and a file descriptor that wakes
// poll(2). The handlers touch only the flags and the pipe.

namespace ostrivane {

struct PendingSignals {
  bool interrupt = false;     // SIGINT: queued as the break event
  bool resized = false;       // SIGWINCH
  bool continued = false;     // SIGCONT: the terminal may show anything now
  int termination = 0;        // SIGTERM, SIGHUP or SIGQUIT, else 0
};

// Installs the handlers once for the process (SIGPIPE and SIGXFSZ ignored,
// crash signals restore the terminal, then take their default action).
void InstallSignalHandlers();
// Readable whenever a signal has arrived since the last TakePendingSignals.
int SignalWakeFd();
PendingSignals TakePendingSignals();

// The crash path's way to put the terminal back: the terminal device
// registers what to write and which settings to restore.
struct TerminalRescue;
void SetTerminalRescue(int fd, const void* savedTermios, const char* resetBytes, int resetLength);
void ClearTerminalRescue();

}  // namespace ostrivane
