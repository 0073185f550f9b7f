// Signals at any point of a scripted run. A termination signal ends the run
// in order: every line printed to the application file reaches it, and
// nothing else does. SIGKILL lets nothing be flushed: the file then holds
// its old content, nothing, or the first whole 512-byte blocks of the new
// application, never anything else.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fault_run.h"

namespace ostrivane::faults {
namespace {

std::string SignalName(int signal) { return sigabbrev_np(signal); }

// The answers reach the program through a pipe that the test feeds, so it
// waits at a point the test knows.
struct FedRun {
  RunDirectory directory;
  Pipe input = MakePipe();
  std::unique_ptr<Child> child;

  FedRun() {
    WriteWholeFile(directory / "BBSAPP.TXT", OldApplication());
    Descriptor transcript = CreateForWriting(directory / "transcript.txt");
    child = std::make_unique<Child>(directory, WithHandles(input.read.get(), transcript.get()));
    input.read.Close();
  }
  std::string Transcript() const { return ReadWholeFile(directory / "transcript.txt"); }
  bool TranscriptEndsWith(const std::string& text) const {
    return WaitFor([&] { return Transcript().ends_with(text); });
  }
};

// Feeds the run up to the point and waits until the program waits there.
void FeedUpTo(FedRun& run, Progress point) {
  if (point.answered == Progress::kFirstKey) {
    ASSERT_TRUE(run.child->WaitUntilWaitingForInput(run.input.write.get())) << "the first key wait never came";
    return;
  }
  ASSERT_TRUE(run.input.write.WriteAll("x"));
  if (point.answered == Progress::kYesNo) {
    ASSERT_TRUE(run.TranscriptEndsWith(kYesNoTranscriptLine)) << run.Transcript();
    return;
  }
  ASSERT_TRUE(run.input.write.WriteAll(Keystrokes(point.answered).substr(1)));
  ASSERT_TRUE(run.TranscriptEndsWith(Prompt(point.answered))) << run.Transcript();
}

std::vector<Progress> EveryWaitingPoint() {
  std::vector<Progress> points;
  for (int answered = Progress::kFirstKey; answered < kQuestionCount; ++answered) points.push_back({answered});
  return points;
}

std::string Describe(Progress point) {
  if (point.answered == Progress::kFirstKey) return "at the first key wait";
  if (point.answered == Progress::kYesNo) return "at the Y/N question";
  return "after " + std::to_string(point.answered) + " answers";
}

// BBSAPP.TXT after an orderly end at the point: untouched before it is opened.
std::string ExpectedAfterOrderlyEnd(Progress point) { return ApplicationAt(point).value_or(OldApplication()); }

class TerminationSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignal, AtEachWaitKeepsExactlyTheLinesPrinted) {
  for (const Progress point : EveryWaitingPoint()) {
    SCOPED_TRACE(SignalName(GetParam()) + " " + Describe(point));
    FedRun run;
    ASSERT_NO_FATAL_FAILURE(FeedUpTo(run, point));
    run.child->Signal(GetParam());
    const std::optional<ExitStatus> status = run.child->WaitForExit();
    ASSERT_TRUE(status) << "still running 10 s after the signal";
    EXPECT_TRUE(status->exitedWithZero()) << status->Describe() << ErrorOutputOf(run.directory);
    EXPECT_EQ(run.directory.Application(), ExpectedAfterOrderlyEnd(point));
  }
}

// How far a run got by its transcript: the Y/N answer was taken once the
// first question shows, and each answer the transcript shows behind its
// prompt was printed to the file right after.
Progress ProgressShownIn(const std::string& transcript) {
  if (transcript.find(Prompt(0)) == std::string::npos) return {Progress::kYesNo};
  int answered = 0;
  while (answered < kQuestionCount) {
    const auto at = static_cast<std::size_t>(answered);
    const bool masked = answered == 11;
    const std::string shown = masked ? std::string(Answers()[at].size(), '*') : Answers()[at];
    if (transcript.find(Prompt(answered) + shown + "\r\n") == std::string::npos) break;
    ++answered;
  }
  return {answered};
}

struct Chunk {
  std::string bytes;
  std::chrono::microseconds pauseBefore;
};

std::chrono::microseconds TotalPause(const std::vector<Chunk>& chunks) {
  std::chrono::microseconds total{0};
  for (const Chunk& chunk : chunks) total += chunk.pauseBefore;
  return total;
}

// A moment anywhere in a run that takes about `duration`, a little past its end included.
std::chrono::microseconds RandomMomentIn(std::chrono::microseconds duration, std::mt19937& random) {
  std::uniform_int_distribution<long> moment(0, duration.count() + duration.count() / 10 + 500);
  return std::chrono::microseconds(moment(random));
}

// The keystrokes cut at random places, with random pauses between the cuts.
std::vector<Chunk> RandomChunks(const std::string& keys, std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> length(1, 160);
  std::uniform_int_distribution<int> pause(0, 2000);
  std::vector<Chunk> chunks;
  for (std::size_t at = 0; at < keys.size();) {
    const std::size_t count = std::min(length(random), keys.size() - at);
    chunks.push_back({keys.substr(at, count), std::chrono::microseconds(pause(random))});
    at += count;
  }
  return chunks;
}

// Feeds the chunks and sends the signal once `signalAfter` has passed,
// whichever comes first; the pipe closes when every chunk is in.
void FeedAndSignal(FedRun& run, const std::vector<Chunk>& chunks, int signal, std::chrono::microseconds signalAfter) {
  const auto start = std::chrono::steady_clock::now();
  const auto signalAt = start + signalAfter;
  bool signalled = false;
  auto next = start;
  for (const Chunk& chunk : chunks) {
    next += chunk.pauseBefore;
    if (!signalled && signalAt <= next) {
      std::this_thread::sleep_until(signalAt);
      run.child->Signal(signal);
      signalled = true;
    }
    std::this_thread::sleep_until(next);
    if (!run.input.write.WriteAll(chunk.bytes)) break;  // the program has gone
  }
  run.input.write.Close();
  if (!signalled) {
    std::this_thread::sleep_until(signalAt);
    run.child->Signal(signal);
  }
}

TEST_P(TerminationSignal, AtRandomPointsLeavesWholeLinesOfWhatWasPrinted) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::set<int> reached;
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(SignalName(GetParam()) + ", seed " + std::to_string(seed) + ", round " + std::to_string(round));
    FedRun run;
    // From the Y/N question on the program is sure to have its handlers.
    ASSERT_NO_FATAL_FAILURE(FeedUpTo(run, {Progress::kYesNo}));
    const std::vector<Chunk> chunks = RandomChunks(Keystrokes().substr(1), random);
    FeedAndSignal(run, chunks, GetParam(), RandomMomentIn(TotalPause(chunks), random));
    const std::optional<ExitStatus> status = run.child->WaitForExit();
    ASSERT_TRUE(status) << "still running 10 s after the signal";
    EXPECT_TRUE(status->exitedWithZero()) << status->Describe() << ErrorOutputOf(run.directory);
    const Progress shown = ProgressShownIn(run.Transcript());
    reached.insert(shown.answered);
    EXPECT_EQ(run.directory.Application(), ApplicationAt(shown)) << "transcript:\n" << run.Transcript();
  }
  ::testing::Test::RecordProperty("answers_reached", std::to_string(reached.size()));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) { return SignalName(info.param); });

// What SIGKILL may leave: the old file, nothing, or whole blocks of the new
// one; or all of the new one, when the kill came after the file was closed.
std::vector<std::string> AllowedAfterKill() {
  std::vector<std::string> allowed = {OldApplication(), ""};
  const std::string full = FullApplication();
  for (std::size_t length = kBlock; length < full.size(); length += kBlock) allowed.push_back(full.substr(0, length));
  allowed.push_back(full);
  return allowed;
}

// The blocks written out by the time `printed` bytes were printed: a block
// goes out when a byte comes to a full buffer.
std::string ExpectedAfterKill(Progress point) {
  const std::optional<std::string> printed = ApplicationAt(point);
  const std::size_t blocks = printed && !printed->empty() ? (printed->size() - 1) / kBlock : 0;
  if (blocks == 0) return OldApplication();
  return printed->substr(0, blocks * kBlock);
}

TEST(KillSignal, AtEachWaitLeavesTheBlocksWrittenOutSoFar) {
  for (const Progress point : EveryWaitingPoint()) {
    SCOPED_TRACE("SIGKILL " + Describe(point));
    FedRun run;
    ASSERT_NO_FATAL_FAILURE(FeedUpTo(run, point));
    run.child->Signal(SIGKILL);
    const std::optional<ExitStatus> status = run.child->WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->killedBy(SIGKILL)) << status->Describe();
    EXPECT_EQ(run.directory.Application(), ExpectedAfterKill(point));
  }
}

void ExpectLeftAsKillAllows(const RunDirectory& directory, const ExitStatus& status) {
  const std::optional<std::string> file = directory.Application();
  ASSERT_TRUE(file) << "the old application is gone";
  if (status.exitedWithZero()) {
    EXPECT_EQ(*file, FullApplication()) << "the run ended before the kill";
    return;
  }
  ASSERT_TRUE(status.killedBy(SIGKILL)) << status.Describe();
  const std::vector<std::string> allowed = AllowedAfterKill();
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), *file), allowed.end())
      << "BBSAPP.TXT holds " << file->size() << " bytes that are neither the old file nor whole new blocks";
}

TEST(KillSignal, AtRandomPointsOfAFedRunLeavesNothingHalfWritten) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    FedRun run;
    const std::vector<Chunk> chunks = RandomChunks(Keystrokes(), random);
    FeedAndSignal(run, chunks, SIGKILL, RandomMomentIn(TotalPause(chunks), random));
    const std::optional<ExitStatus> status = run.child->WaitForExit();
    ASSERT_TRUE(status);
    ExpectLeftAsKillAllows(run.directory, *status);
  }
}

// A run with the answers in a file, killed `killAfter` after its start
// (never, when nothing).
ExitStatus RunFromAFile(const RunDirectory& directory, std::optional<std::chrono::microseconds> killAfter) {
  WriteWholeFile(directory / "BBSAPP.TXT", OldApplication());
  WriteWholeFile(directory / "answers.txt", Keystrokes());
  Descriptor answers = OpenForReading(directory / "answers.txt");
  Descriptor transcript = CreateForWriting(directory / "transcript.txt");
  Child child(directory, WithHandles(answers.get(), transcript.get()));
  if (killAfter) {
    std::this_thread::sleep_for(*killAfter);
    child.Signal(SIGKILL);
  }
  const std::optional<ExitStatus> status = child.WaitForExit();
  if (!status) throw std::runtime_error("the run from a file still goes after 10 s");
  return *status;
}

// The answers as a file: the run goes at full speed, and the kill falls
// anywhere in it, the start-up and the ending included.
TEST(KillSignal, AtRandomPointsOfARunFromAFileLeavesNothingHalfWritten) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const auto start = std::chrono::steady_clock::now();
  {
    RunDirectory timing;
    ASSERT_TRUE(RunFromAFile(timing, std::nullopt).exitedWithZero());
  }
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    RunDirectory directory;
    ExpectLeftAsKillAllows(directory, RunFromAFile(directory, RandomMomentIn(runTime, random)));
  }
}

}  // namespace
}  // namespace ostrivane::faults
