#include "terminal/esc_wait.h"

#include <gtest/gtest.h>

namespace ostrivane {
namespace {

using std::chrono::milliseconds;

TEST(EscWait, StartsShortAndGrowsWithTheGapsInsideSequencesUpToASecond) {
  EscWait wait;
  EXPECT_EQ(wait.Current(), milliseconds(25));
  wait.NoteGapInsideSequence(milliseconds(30));
  const milliseconds afterSlowLink = wait.Current();
  EXPECT_GT(afterSlowLink, milliseconds(30)) << "a sequence 30 ms a byte must hold together";
  EXPECT_LE(afterSlowLink, milliseconds(100));
  wait.NoteGapInsideSequence(milliseconds(10));
  EXPECT_EQ(wait.Current(), afterSlowLink) << "the largest gap counts";
  wait.NoteGapInsideSequence(milliseconds(5000));
  EXPECT_EQ(wait.Current(), EscWait::kLongest);
}

TEST(EscWait, ASlowSerialLineSetsTheFloor) {
  EscWait wait;
  wait.SetLineSpeed(300);
  EXPECT_GT(wait.Current(), milliseconds(100)) << "at 300 baud one byte takes 33 ms";
  EXPECT_LE(wait.Current(), EscWait::kLongest);
  const milliseconds at300 = wait.Current();
  wait.SetLineSpeed(2400);
  EXPECT_LT(wait.Current(), at300);
  EXPECT_GT(wait.Current(), milliseconds(25));
  for (const int fast : {9600, 38400, 0}) {
    wait.SetLineSpeed(fast);
    EXPECT_EQ(wait.Current(), milliseconds(25)) << fast << " bits a second";
  }
}

}  // namespace
}  // namespace ostrivane
