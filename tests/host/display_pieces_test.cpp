// The rescue bytes a signal handler writes, on their own.

#include <gtest/gtest.h>

#include "host/rescue_bytes.h"
#include "terminal/start_up_queries.h"

namespace ostrivane {
namespace {

TEST(RescueSequence, EndsTheUpdateThenGivesTheTerminalBackThenPopsTheKeyboardMode) {
  EXPECT_EQ(RescueSequence(false, false, "R", ""), "R");
  EXPECT_EQ(RescueSequence(false, true, "R", kPopKeyboardMode),
            std::string(kEndSynchronizedUpdate) + "R" + std::string(kPopKeyboardMode));
  EXPECT_EQ(RescueSequence(true, true, "R", kPopKeyboardMode), "") << "plain lines change no terminal state";
}

}  // namespace
}  // namespace ostrivane
