#pragma once
// The process's signals, turned into flags and a file descriptor that wakes
// poll(2). The handlers touch only the flags, the pipe and, on a crash, the
// terminal rescue below.

#include <cstddef>
#include <string_view>

struct termios;

namespace ostrivane {

struct PendingSignals {
  bool interrupt = false;     // SIGINT: queued as the break event
  bool resized = false;       // SIGWINCH
  bool continued = false;     // SIGCONT: the terminal may show anything now
  int termination = 0;        // a signal that ends the run (SIGTERM, SIGHUP, SIGUSR1...), else 0
  bool stopped = false;       // SIGTSTP, SIGTTOU, SIGTTIN: the rescue bytes were written before the stop
};

// Installs the handlers once for the process: SIGPIPE and SIGXFSZ ignored;
// every signal whose default action ends the process (SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the real-time signals...) a
// termination; crash signals restore the terminal, then take their default
// action, on a stack of their own so that a stack overflow gets there too;
// SIGTSTP, SIGTTOU and SIGTTIN restore the terminal before the stop. SIGINT and the
// termination signals interrupt a blocking call (EINTR). Throws
// HostSetUpFailure (host/set_up_failure.h) when no descriptor is left for
// the wake pipe.
void InstallSignalHandlers();
// Readable whenever a signal has arrived since the last TakePendingSignals.
int SignalWakeFd();
// Empties the wake pipe and gives the flags gathered since the last call.
PendingSignals TakePendingSignals();

// The first termination signal of the process, 0 while none has come. Not
// reset by TakePendingSignals: once it is set, output that cannot be written
// at once is dropped, and a blocking open gives up.
int TerminationSignalSoFar();

// The crash path's way to put a terminal back. The terminal device gives
// each terminal it changed a slot: the settings to restore and the bytes
// that undo what the renderer set (autowrap off, hidden cursor, colours).
// The bytes must outlive the registration.
inline constexpr int kTerminalRescueSlots = 2;
void SetTerminalRescue(int slot, int fd, const ::termios& saved);
void SetTerminalRescueBytes(int slot, std::string_view resetBytes);
void ClearTerminalRescue(int slot);
// Puts every registered terminal back now; safe where nothing else is (a
// terminate handler, a signal handler).
void RescueTerminalsNow();

}  // namespace ostrivane
