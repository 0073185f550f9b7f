#pragma once
// The one place the run waits and takes signals. Every sleep (for a key,
// for redirected standard input, for the terminal's late answers, for room
// to write) polls here, over the descriptor waited for, the signal pipe
// and, while a write waits, the keyboard; and what came is handed out from
// here alone: the break to the keyboard, a size change or a continue to the
// display, a termination, a hang-up or a write broken off to the next wait
// for input, as the run's ending.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/signals.h"
#include "host/terminal_device.h"

namespace ostrivane {

class HostSession;

// What ended a wait.
enum class Wake : std::uint8_t {
  Input,    // the descriptor has bytes to read
  Closed,   // the descriptor's other end is gone: a read gives what is left, then nothing
  Signal,   // a signal came and was handed out
  Timeout,  // the limit passed
};

// The terminal may show anything now: the display redraws whole, after a
// continue takes raw mode again, after a stop pushes its keyboard mode again.
struct TerminalChange {
  bool resized = false;
  bool continued = false;
  bool stopped = false;  // the rescue bytes were written before the stop
  bool any() const { return resized || continued || stopped; }
};

// What the loop hands the keyboard.
class LoopKeyEvents {
 public:
  virtual ~LoopKeyEvents() = default;
  // SIGINT: queued as the Ctrl-Break event.
  virtual void Break() = 0;
  // The keyboard has bytes while a write waits: read them (queued as ever)
  // and tell what they mean for the write.
  enum class Typed : std::uint8_t {
    Nothing,   // no key among them (a reply of the terminal, say)
    Keys,      // keys, queued
    BreakOff,  // Ctrl-C or the break among the keys
    HungUp,
  };
  virtual Typed TakeTypedWhileOutputWaits() = 0;
};

// What the loop hands the display.
class LoopDisplay {
 public:
  virtual ~LoopDisplay() = default;
  // Noted for the next flush, which redraws whole.
  virtual void TerminalChanged(const TerminalChange& change) = 0;
};

class InputLoop final {
 public:
  // keyboardFd: the keyboard terminal, -1 when there is none.
  explicit InputLoop(int keyboardFd = -1);
  ~InputLoop() = default;
  InputLoop(const InputLoop&) = delete;
  InputLoop& operator=(const InputLoop&) = delete;

  void AttachKeyEvents(LoopKeyEvents* keyEvents) { keyEvents_ = keyEvents; }
  void AttachDisplay(LoopDisplay* display) { display_ = display; }
  // Its display is flushed after a size change or a continue taken in a
  // wait, so that the screen shows again while the wait goes on.
  void AttachSession(HostSession* session) { session_ = session; }
  // The run's ending has begun: a write that waits gives way to any key, the
  // break or a signal, and a write broken off ends no wait.
  void BeginEnding() { ending_ = true; }

  enum class OnTermination : std::uint8_t {
    EndRun,  // throw RunEnding::Termination (or RunEnding::Break for a write broken off)
    Hold,    // the wait ends with Wake::Signal; the next EndRun wait throws
  };
  // Sleeps until `fd` is readable (or closed), the limit passes or a signal
  // comes; a signal is taken and handed out before the wait returns
  // Wake::Signal. `fd` may be -1: then only a signal or the limit ends it.
  // A signal taken before the wait and not yet seen by one (at a flush)
  // ends it at once.
  Wake WaitForInput(int fd, std::optional<std::chrono::milliseconds> limit,
                    OnTermination onTermination = OnTermination::EndRun);
  // Takes the signals that came, without waiting, and hands them out; a
  // termination is held for the next wait. The display calls it before a
  // flush, so that it draws at the size the terminal has now.
  void TakeSignalsNow();
  // Throws RunEnding::Termination when a termination signal was taken and
  // not yet thrown.
  void EndRunOnTermination();
  bool terminationHeld() const { return heldTermination_ != 0; }

  // All the bytes to the target, waiting here for room as often as it
  // takes none. Given up, the rest dropped, when the target refuses them,
  // and when the wait is broken off: by Ctrl-C or the break (the next wait
  // for input then ends the run with a break), a termination or a hung-up
  // keyboard (the next wait ends it with that), or, in the ending, any key.
  // From then on no write waits: what a target does not take at once is
  // dropped. Never throws.
  WriteOutcome Write(const OutputTarget& target, std::string_view bytes);
  // A write was given up on a wait broken off, or a termination came.
  bool writesGivenUp() const { return writesGivenUp_ || TerminationSignalSoFar() != 0; }

  enum class Verdict : std::uint8_t {
    Room,       // the descriptor takes bytes again
    Refused,    // the write is dropped (the descriptor failed, or the run is ending on a signal)
    BreakOff,   // Ctrl-C or Ctrl-Break
    Terminate,  // the run ends on `signal`
    GiveWay,    // the ending's write: a key came
  };
  struct Outcome {
    Verdict verdict = Verdict::Room;
    int signal = 0;
  };
  // The wait for room to write to `fd`, with the keyboard and the signal
  // pipe watched meanwhile.
  Outcome WaitForRoom(int fd);

 private:
  // What a wait for room that ended on `outcome` leaves for the run.
  void Note(const Outcome& outcome);
  // True when something was handed out that ends a wait.
  bool HandOut(const PendingSignals& pending);

  int keyboardFd_;
  LoopKeyEvents* keyEvents_ = nullptr;
  LoopDisplay* display_ = nullptr;
  HostSession* session_ = nullptr;
  int heldTermination_ = 0;
  bool heldBreak_ = false;  // a write broken off: the next wait for input ends the run
  bool wakeHeld_ = false;   // taken outside a wait: the next wait ends at once
  bool ending_ = false;
  bool writesGivenUp_ = false;
};

}  // namespace ostrivane
