#include "terminal/answer_wait.h"

#include <gtest/gtest.h>

namespace ostrivane {
namespace {

using std::chrono::milliseconds;
using Clock = AnswerWait::Clock;

// The questions went out at `sent`; a start held since the given byte
// waits until the time given, counted from the sending.
TEST(AnswerWait, AHeldStartWaitsForTheFirstAnswerThenAsLongAsItsBytesKeepComing) {
  const Clock::time_point sent = Clock::now();
  const AnswerWait wait(sent);
  struct Case {
    const char* name;
    milliseconds lastByte;  // after the sending
    milliseconds heldUntil;
  };
  const Case cases[] = {
      {"a byte at once waits for the first answer's time", milliseconds(0), AnswerWait::kFirstAnswer},
      {"a byte late in that time waits no less", milliseconds(1200), AnswerWait::kFirstAnswer},
      {"a byte after it waits a gap beyond it", milliseconds(3000), milliseconds(3000) + AnswerWait::kGapBetweenBytes},
      {"answers still coming keep the wait open", milliseconds(6100), milliseconds(6100) + AnswerWait::kGapBetweenBytes},
      {"never past the time answers are given up", milliseconds(9800), AnswerWait::kGivenUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wait.HeldUntil(sent + c.lastByte), sent + c.heldUntil);
  }
}

TEST(AnswerWait, FitsASlowLinkAndGivesUpOnATerminalThatNeverAnswers) {
  // 300 bytes a second and a second's delay each way: the questions out,
  // the answers back (a long device-attributes answer among them).
  constexpr milliseconds kSlowRoundTrip = 2 * milliseconds(1000) + milliseconds((30 + 80) * 1000 / 300);
  EXPECT_GE(AnswerWait::kFirstAnswer, kSlowRoundTrip);
  EXPECT_LE(AnswerWait::kGapBetweenBytes, milliseconds(1000)) << "no longer than the longest Esc wait";
  const Clock::time_point sent = Clock::now();
  const AnswerWait wait(sent);
  EXPECT_TRUE(wait.Open(sent + milliseconds(9999)));
  EXPECT_FALSE(wait.Open(sent + AnswerWait::kGivenUp));
}

}  // namespace
}  // namespace ostrivane
