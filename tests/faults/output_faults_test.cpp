// Writes that the host refuses. A standard output that nobody reads any
// more is no reason to lose the application; a file size limit is a full
// disk: "Disk full" is reported and the file holds what the limit let in.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fault_run.h"

namespace ostrivane::faults {
namespace {

// `ostrivane < answers | head -c 1`, as a shell runs it.
TEST(ClosedStandardOutput, PipedIntoHeadStillWritesTheWholeApplication) {
  RunDirectory directory;
  WriteWholeFile(directory / "answers.txt", Keystrokes());
  Descriptor transcript = CreateForWriting(directory / "transcript.txt");
  Descriptor nothing = OpenForReading("/dev/null");
  ChildSetup shell = WithHandles(nothing.get(), transcript.get());
  shell.command = {"/bin/bash", "-c", "\"$0\" < answers.txt | head -c 1; exit \"${PIPESTATUS[0]}\"", OSTRIVANE_PROGRAM};
  Child child(directory, shell);
  const std::optional<ExitStatus> status = child.WaitForExit();
  ASSERT_TRUE(status) << "still running after 10 s";
  EXPECT_TRUE(status->exitedWithZero()) << "the program's " << status->Describe() << ErrorOutputOf(directory);
  EXPECT_EQ(ReadWholeFile(directory / "transcript.txt"), "A");
  EXPECT_EQ(directory.Application(), FullApplication());
}

// The reader goes away before the program starts, or once it has read the
// first byte, while the program still has most of its output to write.
class ClosedStandardOutput : public ::testing::TestWithParam<bool> {};

TEST_P(ClosedStandardOutput, EveryLaterWriteFailsAndTheApplicationIsComplete) {
  const bool readFirstByte = GetParam();
  RunDirectory directory;
  Pipe input = MakePipe();
  Pipe output = MakePipe();
  Child child(directory, WithHandles(input.read.get(), output.write.get()));
  input.read.Close();
  output.write.Close();
  if (readFirstByte) {
    ASSERT_TRUE(input.write.WriteAll("x"));
    char first = 0;
    ASSERT_EQ(read(output.read.get(), &first, 1), 1);
  }
  output.read.Close();
  ASSERT_TRUE(input.write.WriteAll(Keystrokes().substr(readFirstByte ? 1 : 0)));
  input.write.Close();
  const std::optional<ExitStatus> status = child.WaitForExit();
  ASSERT_TRUE(status) << "still running after 10 s";
  EXPECT_TRUE(status->exitedWithZero()) << status->Describe() << ErrorOutputOf(directory);
  EXPECT_EQ(directory.Application(), FullApplication());
}

INSTANTIATE_TEST_SUITE_P(Readers, ClosedStandardOutput, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "AfterTheFirstByte" : "BeforeTheStart";
                         });

// Limits that stop each of the first three write-outs: at its first byte,
// one byte in, somewhere inside, and one byte short of the whole block.
std::vector<rlim_t> LimitsAtWriteOut(int writeOut, std::mt19937& random) {
  const rlim_t first = static_cast<rlim_t>(writeOut - 1) * kBlock;
  std::uniform_int_distribution<rlim_t> inside(first + 2, first + kBlock - 2);
  return {first, first + 1, inside(random), first + kBlock - 1};
}

TEST(FileSizeLimit, AtEachOfTheFirstThreeWriteOutsReportsDiskFullAndKeepsWhatFitted) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const std::string full = FullApplication();
  ASSERT_GT(full.size(), 3 * kBlock) << "the answers are too short to reach the third write-out";
  for (int writeOut = 1; writeOut <= 3; ++writeOut) {
    for (const rlim_t limit : LimitsAtWriteOut(writeOut, random)) {
      SCOPED_TRACE("write-out " + std::to_string(writeOut) + ", limit " + std::to_string(limit) + " bytes, seed " +
                   std::to_string(seed));
      RunDirectory directory;
      WriteWholeFile(directory / "answers.txt", Keystrokes());
      Descriptor answers = OpenForReading(directory / "answers.txt");
      // Standard output is a pipe: on a file the limit would cut the transcript too.
      Pipe output = MakePipe();
      ChildSetup limited = WithHandles(answers.get(), output.write.get());
      limited.fileSizeLimit = limit;
      Child child(directory, limited);
      output.write.Close();
      const std::string transcript = ReadUntilEnd(output.read.get());
      const std::optional<ExitStatus> status = child.WaitForExit();
      ASSERT_TRUE(status) << "still running after 10 s";
      EXPECT_TRUE(status->exitedWith(1)) << status->Describe() << ErrorOutputOf(directory);
      EXPECT_NE(transcript.find("Disk full"), std::string::npos) << transcript;
      EXPECT_EQ(directory.Application(), full.substr(0, limit));
    }
  }
}

}  // namespace
}  // namespace ostrivane::faults
