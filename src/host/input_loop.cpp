#include "host/input_loop.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "base/run_ending.h"
#include "run/run.h"

namespace ostrivane {

namespace {

using Clock = std::chrono::steady_clock;

int PollTimeout(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// poll(2), restarted after EINTR: the handler's wake byte tells of the signal.
int PollRestarting(pollfd* watched, nfds_t count, std::optional<Clock::time_point> deadline) {
  for (;;) {
    const int ready = poll(watched, count, PollTimeout(deadline));
    if (ready >= 0) return ready;
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
  }
}

}  // namespace

InputLoop::InputLoop(int keyboardFd) : keyboardFd_(keyboardFd) {}

bool InputLoop::HandOut(const PendingSignals& pending) {
  const TerminalChange change{pending.resized, pending.continued, pending.stopped};
  if (change.any() && display_ != nullptr) display_->TerminalChanged(change);
  bool endsWait = false;
  if (pending.interrupt && keyEvents_ != nullptr) {
    keyEvents_->Break();
    endsWait = true;
  }
  if (pending.termination != 0) {
    if (heldTermination_ == 0) heldTermination_ = pending.termination;
    endsWait = true;
  }
  return endsWait;
}

void InputLoop::TakeSignalsNow() {
  if (HandOut(TakePendingSignals())) wakeHeld_ = true;
}

void InputLoop::EndRunOnTermination() {
  if (heldBreak_ && heldTermination_ == 0) {
    heldBreak_ = false;
    throw RunEnding::Break();
  }
  if (heldTermination_ == 0) return;
  const int signal = heldTermination_;
  heldTermination_ = 0;  // the ending has it now
  throw RunEnding::Termination(signal);
}

Wake InputLoop::WaitForInput(int fd, std::optional<std::chrono::milliseconds> limit, OnTermination onTermination) {
  const auto endOnSignal = [&] {
    if (onTermination == OnTermination::EndRun) EndRunOnTermination();
    return Wake::Signal;
  };
  if (wakeHeld_ || heldTermination_ != 0 || (heldBreak_ && onTermination == OnTermination::EndRun)) {
    wakeHeld_ = false;
    return endOnSignal();
  }
  std::optional<Clock::time_point> deadline;
  if (limit) deadline = Clock::now() + *limit;
  for (;;) {
    pollfd watched[2] = {{SignalWakeFd(), POLLIN, 0}, {fd, POLLIN, 0}};
    if (PollRestarting(watched, 2, deadline) == 0) return Wake::Timeout;
    // A signal wins over input that is ready at the same time.
    if ((watched[0].revents & POLLIN) != 0) {
      const PendingSignals pending = TakePendingSignals();
      HandOut(pending);
      if (pending.termination == 0 && (pending.resized || pending.continued) && session_ != nullptr) {
        session_->FlushDisplay();
      }
      return endOnSignal();
    }
    if ((watched[1].revents & POLLIN) != 0) return Wake::Input;
    if ((watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Wake::Closed;
  }
}

WriteOutcome InputLoop::Write(const OutputTarget& target, std::string_view bytes) {
  for (;;) {
    const WriteOutcome outcome = WriteWhatGoes(target, bytes);
    if (outcome != WriteOutcome::MustWait) return outcome;
    if (writesGivenUp()) return WriteOutcome::GivenUp;
    const Outcome waited = WaitForRoom(target.fd);
    if (waited.verdict == Verdict::Room) continue;
    Note(waited);
    return WriteOutcome::GivenUp;
  }
}

void InputLoop::Note(const Outcome& outcome) {
  if (outcome.verdict == Verdict::Refused) return;  // that descriptor's failure, or a termination already held
  writesGivenUp_ = true;
  if (ending_) return;  // the ending goes on to its end; nothing ends it again
  if (outcome.verdict == Verdict::BreakOff) heldBreak_ = true;
  if (outcome.verdict == Verdict::Terminate && heldTermination_ == 0) heldTermination_ = outcome.signal;
}

// A termination drops the write (as every later one that cannot go on at
// once) and is held for the next wait, which ends the run; Ctrl-C, the
// break or a hung-up keyboard give the write up at once, and in the ending
// so does any key.
InputLoop::Outcome InputLoop::WaitForRoom(int fd) {
  for (;;) {
    if (TerminationSignalSoFar() != 0) return {Verdict::Refused};
    pollfd watched[3] = {{fd, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0},
                          {keyEvents_ != nullptr ? keyboardFd_ : -1, POLLIN, 0}};
    const int ready = poll(watched, 3, -1);
    if (ready < 0 && errno != EINTR) return {Verdict::Refused};
    if (TerminationSignalSoFar() != 0) return {Verdict::Refused};
    if (ready <= 0) continue;
    if ((watched[0].revents & POLLOUT) != 0) return {Verdict::Room};
    if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return {Verdict::Refused};
    if (watched[1].revents != 0) {
      const PendingSignals pending = TakePendingSignals();
      // Outside the ending the break gives the write up rather than waiting
      // in the queue; in it, the key prompt takes it as its key.
      PendingSignals rest = pending;
      rest.interrupt = pending.interrupt && ending_;
      HandOut(rest);
      if (pending.termination != 0) return {Verdict::Refused};
      if (pending.interrupt) return {Verdict::BreakOff};
    }
    if (watched[2].revents != 0 && keyEvents_ != nullptr) {
      switch (keyEvents_->TakeTypedWhileOutputWaits()) {
        case LoopKeyEvents::Typed::Nothing: break;
        case LoopKeyEvents::Typed::Keys:
          if (ending_) return {Verdict::GiveWay};
          break;
        case LoopKeyEvents::Typed::BreakOff: return {Verdict::BreakOff};
        case LoopKeyEvents::Typed::HungUp: return {Verdict::Terminate, SIGHUP};
      }
    }
  }
}

}  // namespace ostrivane
