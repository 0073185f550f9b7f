#include "host/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>

#include "host/set_up_failure.h"

namespace ostrivane {
namespace {

// Everything below is shared with the handlers, hence global and plain.
volatile sig_atomic_t interruptFlag = 0;
volatile sig_atomic_t resizedFlag = 0;
volatile sig_atomic_t continuedFlag = 0;
volatile sig_atomic_t terminationSignal = 0;
volatile sig_atomic_t firstTermination = 0;  // never reset: the run is ending from then on
volatile sig_atomic_t stoppedFlag = 0;
int wakePipe[2] = {-1, -1};  // written once, before any handler is installed

struct RescueSlot {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios saved{};
  const char* bytes = nullptr;
  std::size_t length = 0;
};
RescueSlot rescueSlots[kTerminalRescueSlots];

constexpr int kFlagSignals[] = {SIGINT, SIGWINCH, SIGCONT};
// Every signal whose default action would end the process without a word:
// each ends the run in order instead. The real-time signals join them at
// installation, their numbers being known only then.
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                                       SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGSTKFLT, SIGIO};
// The faults of the program itself, which cannot go on.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
// A stop from the keyboard, and the stops of a job in the background that
// reads from or sets the terminal.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTOU, SIGTTIN};

// The crash handler's own stack: a stack overflow leaves none to run on.
// It holds the kernel's signal frame (its size is the processor's
// MINSIGSTKSZ, about 3.4 KiB with AVX-512 and 11 KiB with AMX) and the
// handler's few calls, well under a kilobyte.
constexpr std::size_t kAlternateStackSize = 16 * 1024;
constexpr long kCrashHandlerStackNeed = 2 * 1024;
alignas(16) char alternateStack[kAlternateStackSize];

// Where the frame would not leave the handler room, it runs on the
// program's stack, which serves every crash but an overflow.
bool UseAlternateStack() {
  const long frame = sysconf(_SC_MINSIGSTKSZ);
  if (frame > 0 && frame + kCrashHandlerStackNeed > static_cast<long>(kAlternateStackSize)) return false;
  stack_t alternate{};
  alternate.ss_sp = alternateStack;
  alternate.ss_size = sizeof alternateStack;
  return sigaltstack(&alternate, nullptr) == 0;
}

template <typename Action>
void ForEachTerminationSignal(Action action) {
  for (int sig : kTerminationSignals) action(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) action(sig);
}

void WakeUp() {
  char byte = 1;
  // A full pipe already wakes the reader.
  [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
}

void OnFlagSignal(int sig) {
  int savedErrno = errno;
  switch (sig) {
    case SIGINT: interruptFlag = 1; break;
    case SIGWINCH:
      resizedFlag = 1;
      break;
    case SIGCONT:
      continuedFlag = 1;
      break;
    default:
      terminationSignal = sig;
      if (firstTermination == 0) firstTermination = sig;
      break;
  }
  WakeUp();
  errno = savedErrno;
}

void WriteFully(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// The terminals as they were before the run, with what the renderer set
// undone; the run's own restore does the same in order.
void RescueTerminals() {
  for (RescueSlot& slot : rescueSlots) {
    if (slot.active == 0) continue;
    if (slot.bytes != nullptr) WriteFully(slot.fd, slot.bytes, slot.length);
    tcsetattr(slot.fd, TCSANOW, &slot.saved);
  }
}

void OnCrashSignal(int sig) {
  RescueTerminals();
  // The handler was reset to the default action on entry; the signal stays
  // blocked until we return, and then ends the process as it would have.
  raise(sig);
}

sigset_t FlagSignalSet();

// As InstallSignalHandlers sets it, and safe inside a handler.
void SetStopAction(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = FlagSignalSet();
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// The shell gets its terminal back as it was; the continue is flagged,
// and the display's next flush takes raw mode again and redraws. For
// SIGTTOU and SIGTTIN, which come while the job is in the background, the
// settings can still be put back: the signal is blocked inside its handler,
// and a blocked SIGTTOU lets a background job set the terminal.
void OnStopSignal(int sig) {
  const int savedErrno = errno;
  RescueTerminals();
  stoppedFlag = 1;
  SetStopAction(sig, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop happens here
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  SetStopAction(sig, &OnStopSignal);
  // As after SIGCONT, raw mode back and a redraw, also when no stop came (the
  // kernel drops a stop signal to a process group that no shell watches).
  continuedFlag = 1;
  WakeUp();
  errno = savedErrno;
}

// Filled once before the first handler is installed, so that handlers can
// use it as it stands.
sigset_t flagSignals;

sigset_t BuildFlagSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kFlagSignals) sigaddset(&set, sig);
  ForEachTerminationSignal([&set](int sig) { sigaddset(&set, sig); });
  return set;
}

sigset_t FlagSignalSet() { return flagSignals; }

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = FlagSignalSet();
  action.sa_flags = flags;
  if (sigaction(sig, &action, nullptr) < 0) throw HostSetUpFailure(errno, "sigaction");
}

// Only what a resize or continue needs goes on after the handler; the rest
// must cut a blocking read short.
int FlagsFor(int sig) { return sig == SIGWINCH || sig == SIGCONT ? SA_RESTART : 0; }

void Publish(RescueSlot& slot) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot.active = 1;
}

void Withdraw(RescueSlot& slot) {
  slot.active = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

RescueSlot& SlotAt(int slot) {
  assert(slot >= 0 && slot < kTerminalRescueSlots);
  return rescueSlots[slot];
}

bool AnyFlagRaised() {
  return interruptFlag != 0 || resizedFlag != 0 || continuedFlag != 0 || stoppedFlag != 0 || terminationSignal != 0;
}

}  // namespace

void InstallSignalHandlers() {
  if (wakePipe[0] >= 0) return;
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) < 0) {
    wakePipe[0] = wakePipe[1] = -1;
    throw HostSetUpFailure(errno, "pipe2");
  }
  flagSignals = BuildFlagSignalSet();
  for (int sig : kIgnoredSignals) Install(sig, SIG_IGN, 0);
  for (int sig : kFlagSignals) Install(sig, &OnFlagSignal, FlagsFor(sig));
  ForEachTerminationSignal([](int sig) { Install(sig, &OnFlagSignal, 0); });
  const bool onAlternateStack = UseAlternateStack();
  for (int sig : kCrashSignals) Install(sig, &OnCrashSignal, SA_RESETHAND | (onAlternateStack ? SA_ONSTACK : 0));
  // A session leader's process group has no shell to stop it for: the
  // kernel drops stop signals sent to it. Giving the terminal back for a
  // stop that never comes would only let keys typed meanwhile be cooked.
  const bool stopsAreDropped = getsid(0) == getpid();
  for (int sig : kStopSignals) Install(sig, stopsAreDropped ? SIG_IGN : &OnStopSignal, SA_RESTART);
}

int SignalWakeFd() { return wakePipe[0]; }

void RescueTerminalsNow() { RescueTerminals(); }

PendingSignals TakePendingSignals() {
  // A handler raises its flag before it wakes the loop, and the flags are
  // cleared only with the pipe drained: none raised, the pipe is empty too.
  // So most calls, one for each key, cost no system call.
  if (!AnyFlagRaised()) return {};
  // Held off while the flags are read and cleared, so none is lost between.
  sigset_t block = FlagSignalSet(), previous;
  for (int sig : kStopSignals) sigaddset(&block, sig);  // a stop's handler sets flags too
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  char sink[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], sink, sizeof sink) > 0) {
  }
  PendingSignals pending;
  pending.interrupt = interruptFlag != 0;
  pending.resized = resizedFlag != 0;
  pending.continued = continuedFlag != 0;
  pending.stopped = stoppedFlag != 0;
  pending.termination = terminationSignal;
  interruptFlag = 0;
  resizedFlag = 0;
  continuedFlag = 0;
  stoppedFlag = 0;
  terminationSignal = 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return pending;
}

int TerminationSignalSoFar() { return firstTermination; }

void SetTerminalRescue(int slot, int fd, const ::termios& saved) {
  RescueSlot& target = SlotAt(slot);
  Withdraw(target);
  target.fd = fd;
  target.saved = saved;
  target.bytes = nullptr;
  target.length = 0;
  Publish(target);
}

void SetTerminalRescueBytes(int slot, std::string_view resetBytes) {
  RescueSlot& target = SlotAt(slot);
  if (target.fd < 0) return;
  Withdraw(target);
  target.bytes = resetBytes.data();
  target.length = resetBytes.size();
  Publish(target);
}

void ClearTerminalRescue(int slot) {
  RescueSlot& target = SlotAt(slot);
  Withdraw(target);
  target.fd = -1;
  target.bytes = nullptr;
  target.length = 0;
}

}  // namespace ostrivane
