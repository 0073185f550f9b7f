#pragma once
// The one place the run waits and takes signals. Every sleep (for a key,
// for redirected standard input, for the terminal's late answers, for room
// to write) polls here, over the descriptor waited for, the signal pipe
// and, while a write waits, the keyboard; and what came is handed out from
// here alone: the break to the keyboard, a size change or a continue to the
// display, a termination or hang-up to whoever waits, as the run's ending.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "host/signals.h"
#include "host/terminal_device.h"

namespace ostrivane {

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
class LoopKeyboard {
 public:
  virtual ~LoopKeyboard() = default;
  // SIGINT: queued as the Ctrl-Break event.
  virtual void Break() = 0;
  // The keyboard has bytes while a write waits: read them (queued as ever)
  // and tell what they mean for the write.
  enum class Typed : std::uint8_t { Keys, BreakOff, HungUp };
  virtual Typed TakeTypedWhileOutputWaits() = 0;
};

// What the loop hands the display.
class LoopDisplay {
 public:
  virtual ~LoopDisplay() = default;
  // Noted for the next flush, which redraws whole.
  virtual void TerminalChanged(const TerminalChange& change) = 0;
};

class InputLoop final : public OutputWait {
 public:
  // keyboardFd: the keyboard terminal, -1 when there is none.
  explicit InputLoop(int keyboardFd = -1);
  ~InputLoop() override;
  InputLoop(const InputLoop&) = delete;
  InputLoop& operator=(const InputLoop&) = delete;

  void AttachKeyboard(LoopKeyboard* keyboard) { keyboard_ = keyboard; }
  void AttachDisplay(LoopDisplay* display) { display_ = display; }
  // Runs after a size change or a continue taken in a wait, so that the
  // screen shows again while the wait goes on.
  void SetRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }
  // Every write that cannot go on at once waits here from now on.
  void WatchWrites();

  enum class OnTermination : std::uint8_t {
    EndRun,  // throw RunEnding::Termination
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

  // The wait for room to write to `fd`, with the keyboard and the signal
  // pipe watched meanwhile.
  Outcome WaitForRoom(int fd) override;

 private:
  // True when something was handed out that ends a wait.
  bool HandOut(const PendingSignals& pending);

  int keyboardFd_;
  LoopKeyboard* keyboard_ = nullptr;
  LoopDisplay* display_ = nullptr;
  std::function<void()> redraw_;
  int heldTermination_ = 0;
  bool wakeHeld_ = false;  // taken outside a wait: the next wait ends at once
  bool watchingWrites_ = false;
};

}  // namespace ostrivane
