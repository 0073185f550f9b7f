// The real program in a hostile place: links and FIFOs where its files
// should be, a link swapped in while it runs, closed standard handles,
// tight resource limits and a reader that never reads. Each run must end
// soon and in order, and nothing may be written where a link points.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fault_run.h"
#include "files/screen_image.h"
#include "run/ending.h"

namespace ostrivane::faults {
namespace {

namespace fs = std::filesystem;

constexpr auto kAMoment = 5s;
const std::string kAccessError = "Path/File access error";

// The answers from a file, standard output to the transcript.
struct FileRun {
  RunDirectory directory;
  std::optional<ExitStatus> status;

  void Start(ChildSetup extra = {}) {
    WriteWholeFile(directory / "answers.txt", Keystrokes());
    Descriptor answers = OpenForReading(directory / "answers.txt");
    Descriptor transcript = CreateForWriting(directory / "transcript.txt");
    ChildSetup setup = extra;
    setup.standardInput = answers.get();
    setup.standardOutput = transcript.get();
    Child child(directory, setup);
    status = child.WaitForExit(kAMoment);
  }
  std::string Transcript() const { return ReadWholeFile(directory / "transcript.txt"); }
  std::string Describe() const {
    return (status ? status->Describe() : "still running") + "\ntranscript:\n" + Transcript() +
           ErrorOutputOf(directory);
  }
};

mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// --- Links and FIFOs in the application file's place -----------------------------

struct Impostor {
  std::string name;
  std::function<void(const RunDirectory&)> plant;
};

void PrintTo(const Impostor& impostor, std::ostream* out) { *out << impostor.name; }

void PlantVictim(const RunDirectory& directory) {
  WriteWholeFile(directory / "VICTIM.TXT", OldApplication());
  fs::permissions(directory / "VICTIM.TXT", fs::perms(0644));
}

class ApplicationFileImpostor : public ::testing::TestWithParam<Impostor> {};

TEST_P(ApplicationFileImpostor, IsRefusedWithAReportBeforeAnyQuestion) {
  FileRun run;
  PlantVictim(run.directory);
  GetParam().plant(run.directory);
  const mode_t planted = ModeOf(run.directory / "BBSAPP.TXT");
  run.Start();
  ASSERT_TRUE(run.status) << "still running " << kAMoment.count() << " s on";
  EXPECT_TRUE(run.status->exitedWith(1)) << run.Describe();
  EXPECT_NE(run.Transcript().find(kAccessError), std::string::npos) << run.Describe();
  EXPECT_EQ(run.Transcript().find(Prompt(0)), std::string::npos) << "a question was asked";
  EXPECT_EQ(ReadWholeFile(run.directory / "VICTIM.TXT"), OldApplication());
  EXPECT_EQ(ModeOf(run.directory / "VICTIM.TXT") & 07777, 0644u);
  EXPECT_EQ(ModeOf(run.directory / "BBSAPP.TXT"), planted) << "the impostor itself was replaced";
}

INSTANTIATE_TEST_SUITE_P(
    Impostors, ApplicationFileImpostor,
    ::testing::Values(Impostor{"SymbolicLink",
                               [](const RunDirectory& d) { fs::create_symlink(d / "VICTIM.TXT", d / "BBSAPP.TXT"); }},
                      Impostor{"HardLink",
                               [](const RunDirectory& d) { fs::create_hard_link(d / "VICTIM.TXT", d / "BBSAPP.TXT"); }},
                      Impostor{"Fifo", [](const RunDirectory& d) { ::mkfifo((d / "BBSAPP.TXT").c_str(), 0600); }}),
    [](const ::testing::TestParamInfo<Impostor>& info) { return info.param.name; });

// A FIFO that someone reads: the open does not wait for it and takes no byte.
TEST(ApplicationFileFifo, WithAReaderGetsNothing) {
  FileRun run;
  ASSERT_EQ(::mkfifo((run.directory / "BBSAPP.TXT").c_str(), 0600), 0);
  Descriptor reader(::open((run.directory / "BBSAPP.TXT").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  run.Start();
  ASSERT_TRUE(run.status) << "still running " << kAMoment.count() << " s on";
  EXPECT_TRUE(run.status->exitedWith(1)) << run.Describe();
  EXPECT_NE(run.Transcript().find(kAccessError), std::string::npos) << run.Describe();
  char byte = 0;
  EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "a byte went into the FIFO";
}

// --- The application file's owner and mode -----------------------------------------

// Made by another user and writable by all: its owner would read the
// AREAFIX password. Refused before any question, the file left as it was.
TEST(ApplicationFileOwner, AnotherUsersFileIsRefusedAndLeftAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "no other user to own the file (chown needs root)";
  FileRun run;
  const fs::path file = run.directory / "BBSAPP.TXT";
  WriteWholeFile(file, OldApplication());
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  fs::permissions(file, fs::perms(0666));
  run.Start();
  ASSERT_TRUE(run.status) << "still running " << kAMoment.count() << " s on";
  EXPECT_TRUE(run.status->exitedWith(1)) << run.Describe();
  EXPECT_NE(run.Transcript().find(kAccessError), std::string::npos) << run.Describe();
  EXPECT_EQ(run.Transcript().find(Prompt(0)), std::string::npos) << "a question was asked";
  EXPECT_EQ(ReadWholeFile(file), OldApplication());
  EXPECT_EQ(ModeOf(file) & 07777, 0666u);
}

TEST(ApplicationFileOwner, TheSysopsOwnFileEndsReadableByTheSysopOnly) {
  FileRun run;
  const fs::path file = run.directory / "BBSAPP.TXT";
  WriteWholeFile(file, OldApplication());
  fs::permissions(file, fs::perms(0644));
  run.Start();
  ASSERT_TRUE(run.status) << "still running " << kAMoment.count() << " s on";
  EXPECT_TRUE(run.status->exitedWithZero()) << run.Describe();
  EXPECT_EQ(run.directory.Application(), FullApplication()) << run.Describe();
  EXPECT_EQ(ModeOf(file) & 07777, 0600u);
}

// The file is checked once, on its descriptor, and never looked up by name
// again: a link that takes its place after the open leads nowhere.
TEST(ApplicationFileSwap, ALinkSwappedInAfterTheOpenIsNeverWrittenThrough) {
  RunDirectory directory;
  PlantVictim(directory);
  WriteWholeFile(directory / "BBSAPP.TXT", OldApplication() + OldApplication());
  Pipe input = MakePipe();
  Descriptor transcript = CreateForWriting(directory / "transcript.txt");
  Child child(directory, WithHandles(input.read.get(), transcript.get()));
  input.read.Close();
  ASSERT_TRUE(input.write.WriteAll("x"));
  // The file is open from the Y/N question on; nothing is written out yet.
  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(directory / "transcript.txt").ends_with(kYesNoTranscriptLine); }));
  fs::rename(directory / "BBSAPP.TXT", directory / "OPENED.TXT");
  fs::create_symlink(directory / "VICTIM.TXT", directory / "BBSAPP.TXT");
  ASSERT_TRUE(input.write.WriteAll(Keystrokes().substr(1)));
  input.write.Close();
  const std::optional<ExitStatus> status = child.WaitForExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exitedWithZero()) << status->Describe() << ErrorOutputOf(directory);
  EXPECT_EQ(ReadWholeFile(directory / "VICTIM.TXT"), OldApplication());
  EXPECT_EQ(ReadWholeFile(directory / "OPENED.TXT"), FullApplication());
  EXPECT_TRUE(fs::is_symlink(directory / "BBSAPP.TXT"));
}

// The board's directory and a link to another one trade places, again and
// again, while the program opens and writes BBSAPP.TXT: it was opened by a
// path rebuilt from the current directory, so a trade between that look-up
// and the open sent it through the link. Opened from the current directory
// itself, it always lands in the directory the run is in.
TEST(DirectorySwap, TradingTheBoardsDirectoryForALinkNeverSendsTheFileElsewhere) {
  RunDirectory elsewhere;
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    RunDirectory board;
    const fs::path name = board.path();
    const fs::path link = name.string() + ".link";
    fs::create_directory_symlink(elsewhere.path(), link);
    Pipe input = MakePipe();
    Descriptor transcript = CreateForWriting(board / "transcript.txt");
    Child child(board, WithHandles(input.read.get(), transcript.get()));
    ASSERT_TRUE(child.WaitUntilWaitingForInput(input.read.get())) << "the first key wait never came";
    input.read.Close();
    std::atomic<bool> stop{false};
    std::atomic<int> trades{0};
    std::thread trader([&] {
      while (!stop) {
        if (::syscall(SYS_renameat2, AT_FDCWD, name.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++trades;
      }
    });
    // The trading under way before the keys come, or a quick run may end
    // before the thread is first scheduled.
    ASSERT_TRUE(WaitFor([&] { return trades > 0; })) << "the trader never traded";
    const bool written = input.write.WriteAll(Keystrokes());
    input.write.Close();
    const std::optional<ExitStatus> status = child.WaitForExit();
    stop = true;
    trader.join();
    // The directory back under its own name, for the checks and the clean-up.
    if (trades % 2 != 0) {
      ASSERT_EQ(::syscall(SYS_renameat2, AT_FDCWD, name.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0);
    }
    fs::remove(link);
    ASSERT_TRUE(written);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exitedWithZero()) << status->Describe() << ErrorOutputOf(board);
    EXPECT_GT(trades, 0);
    EXPECT_EQ(elsewhere.Application(), std::nullopt) << "the application went through the link";
    EXPECT_EQ(board.Application(), FullApplication());
  }
}

// --- FIFOs as pictures --------------------------------------------------------------

class PictureFifo : public ::testing::TestWithParam<std::string> {};

TEST_P(PictureFifo, IsReportedAtOnceAsAnAccessError) {
  FileRun run;
  fs::remove(run.directory / GetParam());
  ASSERT_EQ(::mkfifo((run.directory / GetParam()).c_str(), 0600), 0);
  run.Start();
  ASSERT_TRUE(run.status) << "still running " << kAMoment.count() << " s on";
  EXPECT_TRUE(run.status->exitedWith(1)) << run.Describe();
  EXPECT_NE(run.Transcript().find(kAccessError), std::string::npos) << run.Describe();
  EXPECT_EQ(run.directory.Application(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureFifo, ::testing::Values("introjvq.bsv", "page2.bsv"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.find('.'));
                         });

// --- Closed standard handles ---------------------------------------------------------

struct ClosedHandles {
  std::string name;
  bool closeOutput;
};

void PrintTo(const ClosedHandles& c, std::ostream* out) { *out << c.name; }

class ClosedStandardHandles : public ::testing::TestWithParam<ClosedHandles> {};

// A closed standard input is empty input: the first key poll finds its end
// and the run ends in order, before the application file is opened, with
// the line that says the answers ran out.
TEST_P(ClosedStandardHandles, EndTheRunAtOnceWithoutAFile) {
  RunDirectory directory;
  Descriptor transcript = CreateForWriting(directory / "transcript.txt");
  ChildSetup setup = WithHandles(-1, GetParam().closeOutput ? -1 : transcript.get());
  Child child(directory, setup);
  const std::optional<ExitStatus> status = child.WaitForExit(kAMoment);
  ASSERT_TRUE(status) << "the run waits on a closed standard input";
  EXPECT_TRUE(status->exitedWith(1)) << status->Describe() << ErrorOutputOf(directory);
  EXPECT_EQ(directory.Application(), std::nullopt);
  EXPECT_EQ(ReadWholeFile(directory / "stderr.txt"), kAnswersRanOutNote);
}

INSTANTIATE_TEST_SUITE_P(Handles, ClosedStandardHandles,
                         ::testing::Values(ClosedHandles{"Input", false}, ClosedHandles{"InputAndOutput", true}),
                         [](const ::testing::TestParamInfo<ClosedHandles>& info) { return info.param.name; });

// --- Resource limits ---------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Standard input, output and error take three of the four descriptors.
TEST(ResourceLimits, FourOpenFilesEndWithAMessageNotAnAbort) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' run-time needs descriptors of its own for its checks";
  FileRun run;
  ChildSetup setup;
  setup.openFileLimit = 4;
  run.Start(setup);
  ASSERT_TRUE(run.status) << "still running " << kAMoment.count() << " s on";
  EXPECT_TRUE(run.status->exitedWith(1)) << run.Describe();
  const std::string errors = ReadWholeFile(run.directory / "stderr.txt");
  EXPECT_TRUE(errors.starts_with("ostrivane: ") && errors.find('\n') == errors.size() - 1)
      << "not one line of message: " << errors;
  EXPECT_EQ(errors.find("internal fault"), std::string::npos) << errors;
  // On standard output as the start-up errors stand: the text alone between two CR LF.
  const std::string prefix = "ostrivane: cannot start: ";
  ASSERT_TRUE(errors.starts_with(prefix)) << errors;
  const std::string text = errors.substr(prefix.size(), errors.size() - prefix.size() - 1);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(run.Transcript(), "\r\n" + text + "\r\n");
}

// One descriptor more than the start needs: the first picture cannot be
// opened, and that is reported as the run's error: as too many files, not
// as a picture that is not there.
TEST(ResourceLimits, NoDescriptorForAPictureIsReported) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' run-time needs descriptors of its own for its checks";
  FileRun run;
  ChildSetup setup;
  setup.openFileLimit = 5;
  run.Start(setup);
  ASSERT_TRUE(run.status) << "still running " << kAMoment.count() << " s on";
  EXPECT_TRUE(run.status->exitedWith(1)) << run.Describe();
  EXPECT_NE(run.Transcript().find("Too many files in module VELMOTH  at address 1F3A:0046"), std::string::npos)
      << run.Describe();
  EXPECT_EQ(run.Transcript().find("File not found"), std::string::npos) << run.Describe();
}

// The least address space, in steps of 64 KB, in which a plain run starts,
// loads its first picture and ends at the end of its (empty) input.
// A plain run on empty answers with this much address space.
struct LimitedRun {
  std::optional<ExitStatus> status;
  std::string errors;
  std::string transcript;
};

LimitedRun RunWithAddressSpace(rlim_t limit) {
  RunDirectory probe;
  WriteWholeFile(probe / "answers.txt", "");
  Descriptor answers = OpenForReading(probe / "answers.txt");
  Descriptor transcript = CreateForWriting(probe / "transcript.txt");
  ChildSetup trial = WithHandles(answers.get(), transcript.get());
  trial.addressSpaceLimit = limit;
  Child child(probe, trial);
  LimitedRun run;
  run.status = child.WaitForExit();
  run.errors = ReadWholeFile(probe / "stderr.txt");
  run.transcript = ReadWholeFile(probe / "transcript.txt");
  return run;
}

std::optional<rlim_t> LeastAddressSpaceToStart() {
  for (rlim_t limit = 2 << 20; limit <= 64 << 20; limit += 64 << 10) {
    const LimitedRun run = RunWithAddressSpace(limit);
    if (run.status && run.status->exitedWith(1) && run.errors == kAnswersRanOutNote) return limit;
  }
  return std::nullopt;
}

// A header that asks for 65,535 bytes from below the text memory: the
// loader keeps only what lands in it, and allocates nothing by the header.
TEST(ResourceLimits, ASmallAddressSpaceAndALargeHeaderGiveAReport) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit leaves";
  const std::optional<rlim_t> least = LeastAddressSpaceToStart();
  ASSERT_TRUE(least) << "the program does not start with 64 MB of address space";
  FileRun run;
  const ImageHeader header{ImageHeader::kSignature, 0xB000, 0, 0xFFFF};
  const auto bytes = EncodeImageHeader(header);
  WriteWholeFile(run.directory / "introjvq.bsv", std::string(bytes.begin(), bytes.end()) + std::string(100, 'x'));
  ChildSetup setup;
  setup.addressSpaceLimit = *least + (16 << 10);  // a little room, but none for 64 KB more
  run.Start(setup);
  ASSERT_TRUE(run.status) << "still running " << kAMoment.count() << " s on";
  EXPECT_TRUE(run.status->exitedWith(1)) << run.Describe();
  EXPECT_NE(run.Transcript().find("Bad file mode"), std::string::npos) << run.Describe();
  // Only the note that names the picture, no fault.
  const std::string errors = ReadWholeFile(run.directory / "stderr.txt");
  EXPECT_TRUE(errors.starts_with("ostrivane: could not read the picture introjvq.bsv")) << errors;
  EXPECT_EQ(errors.find("internal fault"), std::string::npos) << errors;
}

// Below the least address space to start, the failures come from the
// loader, then from the C++ run-time: never the library's "terminate
// called", but the one line that says the program cannot start.
TEST(ResourceLimits, TooLittleAddressSpaceToStartGivesTheCannotStartLine) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit leaves";
  const std::optional<rlim_t> least = LeastAddressSpaceToStart();
  ASSERT_TRUE(least) << "the program does not start with 64 MB of address space";
  int cannotStart = 0;
  for (rlim_t limit = 1 << 20; limit < *least; limit += 64 << 10) {
    const LimitedRun run = RunWithAddressSpace(limit);
    ASSERT_TRUE(run.status) << "still running at " << limit << " bytes";
    SCOPED_TRACE(std::to_string(limit) + " bytes: " + run.errors);
    EXPECT_EQ(run.errors.find("terminate called"), std::string::npos);
    if (!run.errors.starts_with("ostrivane: ")) continue;  // the loader's own words: the program never ran
    EXPECT_EQ(run.errors, "ostrivane: cannot start: out of memory\n");
    EXPECT_EQ(run.transcript, "\r\nout of memory\r\n");
    EXPECT_TRUE(run.status->exitedWith(1)) << run.status->Describe();
    ++cannotStart;
  }
  EXPECT_GT(cannotStart, 0) << "no limit reached the program's own start; the test shows nothing";
}

// --- A reader that never reads ---------------------------------------------------------

// In write(2), or in the program's wait for room to write: a poll(2) of
// three descriptors (the output, the signal pipe, the keyboard), where every
// wait for input polls two.
bool BlockedInWrite(pid_t pid) {
  const std::string call = ReadWholeFile("/proc/" + std::to_string(pid) + "/syscall");
  if (call.starts_with(std::to_string(SYS_write) + " ")) return true;
  std::istringstream fields(call);
  std::string number, fds, count;
  fields >> number >> fds >> count;
  return number == std::to_string(SYS_poll) && count == "0x3";
}

// `ostrivane < answers | sleep 6`: the pipe is full before the program
// writes its first byte, which it does at the Y/N question. A termination
// signal ends the blocked write and the run; the output that cannot go is
// dropped, the application file's lines are not.
TEST(BlockedWrite, ATerminationSignalEndsTheRunInOrder) {
  RunDirectory directory;
  WriteWholeFile(directory / "BBSAPP.TXT", OldApplication());
  Pipe input = MakePipe();
  Pipe output = MakePipe();
  ::fcntl(output.write.get(), F_SETFL, O_NONBLOCK);
  while (output.write.WriteAll(std::string(4096, '-'))) {
  }
  ::fcntl(output.write.get(), F_SETFL, 0);
  Child child(directory, WithHandles(input.read.get(), output.write.get()));
  input.read.Close();
  ASSERT_TRUE(input.write.WriteAll("x"));
  ASSERT_TRUE(WaitFor([&] { return BlockedInWrite(child.pid()); })) << "the program never blocked in a write";
  child.Signal(SIGTERM);
  const std::optional<ExitStatus> status = child.WaitForExit(kAMoment);
  ASSERT_TRUE(status) << "the blocked write held the run after the signal";
  EXPECT_TRUE(status->exitedWithZero()) << status->Describe() << ErrorOutputOf(directory);
  EXPECT_EQ(directory.Application(), ApplicationAt({Progress::kYesNo}));
}

}  // namespace
}  // namespace ostrivane::faults
