/*
 * Keeps a held sequence's deadline between 2.5 and 10 seconds after the questions.
 */
#include "terminal/answer_wait.h"

#include <algorithm>

namespace ostrivane {

AnswerWait::Clock::time_point AnswerWait::HeldUntil(Clock::time_point lastByte) const {
  return std::min(sent_ + kGivenUp, std::max(sent_ + kFirstAnswer, lastByte + kGapBetweenBytes));
}

}  // namespace ostrivane
