#pragma once
// How long the start of a sequence waits for its rest while the terminal's
// answers to the start-up questions may still be coming. A slow link (300
// bytes a second, a second's delay each way) brings the first answer late
// and its bytes far apart; none of them may be read as a key meanwhile, and
// the Esc key must not wait for ever on a terminal that never answers.

#include <chrono>

namespace ostrivane {

class AnswerWait {
 public:
  using Clock = std::chrono::steady_clock;

  // The first answer's bytes may come this long after the questions went out.
  static constexpr std::chrono::milliseconds kFirstAnswer{2500};
  // The answers' bytes keep the wait open while each comes within this of the last.
  static constexpr std::chrono::milliseconds kGapBetweenBytes{1000};
  // After this the answers are given up for: a held Esc is the key again.
  static constexpr std::chrono::milliseconds kGivenUp{10000};

  explicit AnswerWait(Clock::time_point questionsSent) : sent_(questionsSent) {}

  // Whether answers may still be coming at `now` (the round not yet closed).
  bool Open(Clock::time_point now) const { return now < sent_ + kGivenUp; }
  // Until when a start whose last byte came at lastByte waits for its next one.
  Clock::time_point HeldUntil(Clock::time_point lastByte) const;

 private:
  Clock::time_point sent_;
};

}  // namespace ostrivane
