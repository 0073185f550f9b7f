// Standard input is a terminal that goes away: its other side is closed
// before the program starts or while it waits for a key. The program must
// end in order, soon, and the file must hold what was printed.

#include <gtest/gtest.h>
#include <pty.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fault_run.h"

namespace ostrivane::faults {
namespace {

struct Terminal {
  Descriptor master;
  Descriptor slave;
};

Terminal OpenTerminal() {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  return {Descriptor(master), Descriptor(slave)};
}

std::string Describe(Progress point) {
  if (point.answered == Progress::kFirstKey) return "at the first key wait";
  if (point.answered == Progress::kYesNo) return "at the Y/N question";
  return "after " + std::to_string(point.answered) + " answers";
}

// Whether the terminal is the program's controlling terminal: then its
// closing also sends SIGHUP; else only the reads tell.
class ClosedTerminal : public ::testing::TestWithParam<bool> {
 protected:
  ChildSetup SetupFor(const Terminal& terminal, const Descriptor& transcript) const {
    ChildSetup setup = WithHandles(terminal.slave.get(), transcript.get());
    setup.takeControllingTerminal = GetParam();
    return setup;
  }
};

TEST_P(ClosedTerminal, ClosedBeforeTheStartEndsTheRunAndLeavesTheOldFile) {
  RunDirectory directory;
  WriteWholeFile(directory / "BBSAPP.TXT", OldApplication());
  Terminal terminal = OpenTerminal();
  terminal.master.Close();
  Descriptor transcript = CreateForWriting(directory / "transcript.txt");
  Child child(directory, SetupFor(terminal, transcript));
  const std::optional<ExitStatus> status = child.WaitForExit();
  ASSERT_TRUE(status) << "the program hangs on a closed terminal";
  EXPECT_TRUE(status->exitedWith(1)) << status->Describe() << ErrorOutputOf(directory);
  EXPECT_EQ(directory.Application(), OldApplication());
}

TEST_P(ClosedTerminal, ClosedWhileWaitingEndsTheRunAndKeepsTheLinesPrinted) {
  for (const Progress point : {Progress{Progress::kFirstKey}, Progress{Progress::kYesNo}, Progress{0}, Progress{4},
                               Progress{9}, Progress{kQuestionCount - 1}}) {
    SCOPED_TRACE(Describe(point));
    RunDirectory directory;
    WriteWholeFile(directory / "BBSAPP.TXT", OldApplication());
    Terminal terminal = OpenTerminal();
    Descriptor transcript = CreateForWriting(directory / "transcript.txt");
    Child child(directory, SetupFor(terminal, transcript));
    // Enter on a terminal in raw mode is CR.
    const std::string typed = TypedKeys(std::max(point.answered, 0));
    const std::size_t keys = point.answered == Progress::kFirstKey ? 0 : point.answered == Progress::kYesNo ? 1
                                                                                                          : typed.size();
    ASSERT_TRUE(child.WaitUntilWaitingForInput(terminal.slave.get())) << "the first key wait never came";
    // After its first key the program reads the second picture, then the keys.
    const std::uint64_t toRead =
        child.BytesRead() + keys + (keys > 0 ? std::filesystem::file_size(directory / "page2.bsv") : 0);
    ASSERT_TRUE(terminal.master.WriteAll(typed.substr(0, keys)));
    ASSERT_TRUE(child.WaitUntilWaitingForInput(terminal.slave.get(), toRead)) << "the typed keys were never taken";
    terminal.master.Close();
    const std::optional<ExitStatus> status = child.WaitForExit();
    ASSERT_TRUE(status) << "the program hangs on a closed terminal";
    EXPECT_TRUE(status->exitedWithZero()) << status->Describe() << ErrorOutputOf(directory);
    EXPECT_EQ(directory.Application(), ApplicationAt(point).value_or(OldApplication()));
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, ClosedTerminal, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ControllingTerminal" : "NotControlling";
                         });

}  // namespace
}  // namespace ostrivane::faults
